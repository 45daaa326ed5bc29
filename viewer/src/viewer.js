// The archive viewer: the tree of folders from the IIIF collections, a
// document's pages as thumbnails from its manifest, the chosen page in deep
// zoom through its image service, its attributes, the document's downloads
// and search in the recognised words, every hit's words outlined on its page.
// Everything comes from the server that sent this page; names are shown as
// text, never as markup.
"use strict";

const THUMBNAIL_SIZE = "!160,200";

const state = {
  zoom: null,        // the OpenSeadragon viewer
  manifest: null,    // the document shown: its URL and canvases
  canvas: -1,        // the page shown
  marks: [],         // word boxes to outline on the page once it opens
  tilesLoaded: 0,
};

function element(tag, attributes = {}, text = "") {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  if (text) made.textContent = text;
  return made;
}

function labelOf(label) {
  if (!label) return "";
  const values = label.none || label.en || Object.values(label)[0];
  return values ? values.join(" ") : "";
}

function showProblem(text) {
  const problem = document.getElementById("problem");
  problem.textContent = text;
  problem.hidden = !text;
}

async function fetchJson(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${(await response.text()).trim()}`);
  return response.json();
}

// The page's image service, from its canvas's painting annotation.
function serviceOf(canvas) {
  const body = canvas.items[0].items[0].body;
  return body.service[0].id || body.service[0]["@id"];
}

// ---------------------------------------------------------------- tree

function treeItem(item) {
  const li = element("li");
  const kind = item.type === "Collection" ? "collection" : "manifest";
  const button = element("button", { type: "button", class: kind, "data-id": item.id }, labelOf(item.label));
  li.append(button);
  if (kind === "collection") {
    button.setAttribute("aria-expanded", "false");
    button.addEventListener("click", () => toggleCollection(li, button, item.id));
  } else {
    button.addEventListener("click", () => openManifest(item.id).catch((e) => showProblem(e.message)));
  }
  return li;
}

async function listCollection(url, into) {
  const collection = await fetchJson(url);
  const list = element("ul");
  for (const item of collection.items) list.append(treeItem(item));
  into.append(list);
  return collection;
}

async function toggleCollection(li, button, url) {
  const open = li.classList.toggle("open");
  button.setAttribute("aria-expanded", String(open));
  const list = li.querySelector(":scope > ul");
  if (list) list.hidden = !open;
  else if (open) await listCollection(url, li).catch((e) => showProblem(e.message));
}

function markCurrentDocument(url) {
  for (const button of document.querySelectorAll("nav button.manifest"))
    button.classList.toggle("current", button.dataset.id === url);
}

// ---------------------------------------------------------------- document

async function openManifest(url, canvasId = null) {
  if (!state.manifest || state.manifest.url !== url) {
    const manifest = await fetchJson(url);
    state.manifest = { url, canvases: manifest.items };
    document.getElementById("document-title").textContent = labelOf(manifest.label);
    showDownloads(manifest.rendering || []);
    showThumbnails(manifest.items);
    markCurrentDocument(url);
  }
  const canvases = state.manifest.canvases;
  const index = canvasId ? canvases.findIndex((c) => c.id === canvasId) : 0;
  if (index >= 0 && canvases.length) openPage(index);
}

function showDownloads(renderings) {
  const downloads = document.getElementById("downloads");
  downloads.replaceChildren();
  for (const rendering of renderings)
    downloads.append(element("a", { href: rendering.id, download: "", type: rendering.format }, labelOf(rendering.label)));
}

function showThumbnails(canvases) {
  const list = document.getElementById("thumbnails");
  list.replaceChildren();
  canvases.forEach((canvas, index) => {
    const button = element("button", { type: "button", title: labelOf(canvas.label) });
    button.append(element("img", { src: `${serviceOf(canvas)}/full/${THUMBNAIL_SIZE}/0/default.png`,
                                   alt: labelOf(canvas.label), loading: "lazy" }));
    button.addEventListener("click", () => openPage(index));
    const li = element("li");
    li.append(button, element("span", {}, labelOf(canvas.label)));
    list.append(li);
  });
}

// ---------------------------------------------------------------- page

function openPage(index) {
  state.canvas = index;
  document.querySelectorAll("#thumbnails button").forEach((b, i) => b.classList.toggle("current", i === index));
  const service = serviceOf(state.manifest.canvases[index]);
  if (state.zoom) state.zoom.open(`${service}/info.json`);
  showAttributes(service).catch((e) => showProblem(e.message));
}

function outlineMarks() {
  const zoom = state.zoom;
  zoom.clearOverlays();
  for (const [left, top, right, bottom] of state.marks) {
    const rectangle = zoom.viewport.imageToViewportRectangle(left, top, right - left, bottom - top);
    zoom.addOverlay({ element: element("div", { class: "hit-box" }), location: rectangle });
  }
}

function inches(pixels, dpi) {
  const inch = pixels / dpi;
  return `${inch.toFixed(2)} in (${(inch * 25.4).toFixed(0)} mm)`;
}

async function showAttributes(service) {
  const id = service.slice(service.lastIndexOf("/") + 1);
  const a = await fetchJson(`/attributes/${id}`);
  const rows = [
    ["Page", a.page],
    ["Size", `${a.width} × ${a.length} pixels`],
    ["Paper", `${inches(a.width, a.dpi)} × ${inches(a.length, a.dpi)}`],
    ["Resolution", `${Number(a.dpi.toFixed(3))} dpi (1200 / ${a.divisor})`],
    ["Compression", a.compressionName],
    ["Position", `${a.xPosition}, ${a.yPosition} pixels`],
    ["Data", `${a.dataBytes} bytes`],
  ];
  const list = document.getElementById("attributes");
  list.replaceChildren();
  for (const [name, value] of rows) list.append(element("dt", {}, name), element("dd", {}, value));
}

// ---------------------------------------------------------------- search

async function search(query) {
  const found = await fetchJson(`/search?q=${encodeURIComponent(query)}`);
  const list = document.getElementById("hit-list");
  list.replaceChildren();
  document.getElementById("hits").hidden = false;
  document.querySelector("main").classList.add("searching");
  const count = found.hits.length;
  document.getElementById("hits-title").textContent =
    count === 0 ? "No hits" : `${count}${found.more ? "+" : ""} page${count === 1 ? "" : "s"}`;
  for (const hit of found.hits) {
    const words = hit.words.length;
    const button = element("button", { type: "button" },
                           `${hit.document} — ${hit.page} (${words} word${words === 1 ? "" : "s"})`);
    button.addEventListener("click", () => {
      state.marks = hit.words.map((w) => w.box);
      openManifest(hit.manifest, hit.canvas).catch((e) => showProblem(e.message));
    });
    const li = element("li");
    li.append(button);
    list.append(li);
  }
}

async function offerSearch() {
  const response = await fetch("/search?q=");
  if (!response.ok) return;
  const form = document.getElementById("search");
  form.hidden = false;
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    search(document.getElementById("query").value).catch((e) => showProblem(e.message));
  });
}

// ---------------------------------------------------------------- start

function startZoom() {
  if (typeof OpenSeadragon !== "function") return showProblem("OpenSeadragon is not installed: pages show as thumbnails only");
  state.zoom = OpenSeadragon({
    element: document.getElementById("zoom"),
    prefixUrl: "/viewer/images/",
    drawer: "canvas", // bilevel pages need no WebGL, which a machine without a GPU only emulates
    showNavigator: true,
    showRotationControl: true,
    maxZoomPixelRatio: 4,
  });
  state.zoom.addHandler("open", () => {
    outlineMarks();
    state.marks = [];
  });
  state.zoom.addHandler("tile-loaded", () => {
    state.tilesLoaded += 1;
    document.body.dataset.tilesLoaded = String(state.tilesLoaded);
  });
}

async function start() {
  startZoom();
  const top = await listCollection("/iiif/collection.json", document.getElementById("tree"));
  const title = labelOf(top.label);
  document.getElementById("title").textContent = title;
  document.title = title;
  await offerSearch();
  document.body.dataset.ready = "true";
}

start().catch((e) => showProblem(e.message));
