// The viewer in a real browser: a small archive made here, `pdatool serve`
// over it with a words file written here (so that no recognition runs), and
// one headless chromium that walks the tree, loads thumbnails and tiles,
// downloads the PDF and the TIFF, and finds a word.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

const require = createRequire(new URL("../../viewer/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const PDATOOL = path.join(process.env.LUMPDA_BIN_DIR, "pdatool");
const WIDTH = 640;
const HEIGHT = 800;
const WORD_BOX = [96, 120, 352, 168]; // left, top, right, bottom: the ink the words file calls "Zanzibar"

let folder, server, base, browser, page;
const problems = []; // what the page complained of: script errors, refused resources

// A PBM picture of paper with one black bar where the word is, made a
// Group 4 TIFF by libtiff's ppm2tiff and a PDA page by pdatool.
function writePage(pdaPath) {
  const rowBytes = WIDTH / 8;
  const bits = Buffer.alloc(rowBytes * HEIGHT);
  const [left, top, right, bottom] = WORD_BOX;
  for (let y = top; y < bottom; y++)
    for (let x = left; x < right; x++) bits[y * rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
  const pbm = path.join(folder, "page.pbm");
  const tiff = path.join(folder, "page.tif");
  fs.writeFileSync(pbm, Buffer.concat([Buffer.from(`P4\n${WIDTH} ${HEIGHT}\n`), bits]));
  execFileSync("ppm2tiff", ["-c", "g4", "-R", "300", pbm, tiff]);
  fs.mkdirSync(path.dirname(pdaPath), { recursive: true });
  execFileSync(PDATOOL, ["from-tiff", tiff, "-o", pdaPath]);
}

// The words file that `pdatool ocr -r archive -O text --format json` would write for letters/a.
function writeWords(textTree) {
  const file = path.join(textTree, "archive", "letters", "a.json");
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const words = (text, box) => ({ box, lines: [{ box, words: [{ text, box, confidence: 96 }] }] });
  const pageOf = (name, blocks) => ({ source: `archive/letters/a/${name}`, width: WIDTH, length: HEIGHT, dpi: 300, blocks });
  fs.writeFileSync(file, JSON.stringify({
    title: "a",
    pages: [pageOf("p1.pda", [words("Harbour", WORD_BOX)]), pageOf("p2.pda", [words("Zanzibar,", WORD_BOX)]),
            pageOf("p10.pda", [])],
  }));
}

function rawGet(pathAsSent) {
  return new Promise((resolve, reject) => {
    const url = new URL(base);
    http.get({ host: url.hostname, port: url.port, path: pathAsSent }, (response) => {
      response.resume();
      response.on("end", () => resolve(response.statusCode));
    }).on("error", reject);
  });
}

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "viewer-test-"));
  const archive = path.join(folder, "archive");
  for (const name of ["letters/a/p1", "letters/a/p2", "letters/a/p10", "letters/b/p1", "notes/n1"])
    writePage(path.join(archive, `${name}.pda`));
  fs.copyFileSync(path.join(archive, "notes/n1.pda"), path.join(folder, "secret.pda"));
  fs.symlinkSync(path.join(folder, "secret.pda"), path.join(archive, "notes", "link.pda"));
  writeWords(path.join(folder, "text"));

  server = spawn(PDATOOL, ["serve", archive, "--port", "0", "--text", path.join(folder, "text")],
                 { stdio: ["ignore", "pipe", "inherit"] });
  const [line] = await readline.createInterface({ input: server.stdout })[Symbol.asyncIterator]().next()
    .then((next) => [next.value]);
  base = line.match(/http:\/\/[0-9.]+:[0-9]+/)[0];

  const root = process.getuid() === 0; // chromium's sandbox cannot run as root
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: root ? ["--no-sandbox"] : [] });
  page = await browser.newPage({ acceptDownloads: true });
  page.on("pageerror", (error) => problems.push(`script error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) problems.push(message.text());
  });
  page.on("requestfailed", (request) => problems.push(`failed: ${request.url()}`));
  page.on("response", (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
  await page.goto(`${base}/`);
  await page.waitForSelector("body[data-ready]");
});

after(async () => {
  await browser?.close();
  server?.kill("SIGTERM");
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test("the tree lists the folders, and a folder's own folders when opened", async () => {
  const top = await page.locator("#tree > ul > li > button").allTextContents();
  assert.deepEqual(top, ["letters", "notes"]);
  await page.click("#tree button:text-is('letters')");
  await page.waitForSelector("#tree li.open ul button:text-is('b')");
  const inside = await page.locator("#tree li.open > ul > li > button").allTextContents();
  assert.deepEqual(inside, ["a", "b"]);
});

test("a document's thumbnails all load, in natural order, and its first page zooms with tiles", async () => {
  await page.click("#tree button:text-is('a')");
  await page.waitForFunction(() => {
    const images = [...document.querySelectorAll("#thumbnails img")];
    return images.length === 3 && images.every((image) => image.complete && image.naturalWidth > 0);
  });
  assert.deepEqual(await page.locator("#thumbnails span").allTextContents(), ["p1.pda", "p2.pda", "p10.pda"]);
  await page.waitForFunction(() => Number(document.body.dataset.tilesLoaded) > 0);
  const attributes = await page.locator("#attributes").textContent();
  assert.match(attributes, new RegExp(`${WIDTH} × ${HEIGHT} pixels`));
  assert.match(attributes, /300 dpi/);
  assert.match(attributes, /CCITT Group 4/);
});

test("the PDF download is a whole PDF and the TIFF download holds every page", async () => {
  for (const [label, check] of [["PDF", ["qpdf", "--check"]], ["TIFF", ["tiffinfo"]]]) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#downloads a:text-is('${label}')`)]);
    const saved = path.join(folder, download.suggestedFilename());
    await download.saveAs(saved);
    const report = execFileSync(check[0], [...check.slice(1), saved], { encoding: "utf8", stdio: "pipe" });
    if (label === "TIFF") assert.equal(report.match(/TIFF Directory/g).length, 3);
  }
});

test("search lists the page that holds the word and outlines it on the page", async () => {
  await page.fill("#query", "zanzibar");
  await page.click("#search button");
  await page.waitForSelector("#hit-list button");
  assert.deepEqual(await page.locator("#hit-list button").allTextContents(), ["letters/a — p2.pda (1 word)"]);
  await page.click("#hit-list button");
  const box = await page.waitForSelector(".hit-box");
  await page.waitForSelector("#thumbnails li:nth-child(2) button.current");
  const outline = await box.boundingBox();
  const zoom = await page.locator("#zoom").boundingBox();
  // The word is 256 x 48 of the page's 640 x 800 pixels, the page fitted into the zoom's height or width.
  const scale = Math.min(zoom.width / WIDTH, zoom.height / HEIGHT);
  assert.ok(Math.abs(outline.width / scale - 256) < 8, `outline ${outline.width} wide at scale ${scale}`);
  assert.ok(Math.abs(outline.height / scale - 48) < 8, `outline ${outline.height} high at scale ${scale}`);
});

test("names that lead out of the archive or the viewer's files are refused", async () => {
  for (const attempt of ["/viewer/../index.html", "/viewer/%2e%2e/%2e%2e/etc/passwd", "/viewer/images/../../index.html",
                         "/download/pdf/..", "/download/tiff/%2e%2e%2Farchive", "/attributes/..%2Fsecret.pda",
                         "/attributes/notes%2Flink.pda", "/iiif/image/notes%2Flink.pda/info.json"]) {
    const status = await rawGet(attempt);
    assert.ok(status === 400 || status === 404, `${attempt}: ${status}`);
  }
});

test("the page ran with no script error and no resource refused", () => {
  assert.deepEqual(problems, []);
});
