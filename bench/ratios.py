#!/usr/bin/python3
"""Builds the benchmark table from one run's Google Benchmark JSON files.

Every figure of the driver is set against its baseline from the same run, as
a ratio; absolute rates on a shared machine mean little. Usage:
    ratios.py RESULTS_FOLDER [--short] [--picture=FILE.png]
RESULTS_FOLDER holds page_io.json, documents.json, ... and strace-*.txt;
--picture draws the page ratios against page size (matplotlib).
"""
import json
import os
import platform
import sys

KIB = 1024
MIB = KIB * KIB


def load(folder, program):
    """Per benchmark name: the median of its repetitions (or its one run),
    with every repetition's entry by its round under "reps"; errors as their
    message."""
    path = os.path.join(folder, program + ".json")
    if not os.path.exists(path):
        return {}
    medians, reps, errors = {}, {}, {}
    for entry in json.load(open(path))["benchmarks"]:
        name = entry.get("run_name", entry["name"]).removesuffix("/real_time").split("/iterations:")[0]
        if entry.get("error_occurred"):
            errors[name] = {"error": entry.get("error_message", "failed")}
        elif entry.get("run_type") != "aggregate":
            reps.setdefault(name, {})[entry.get("repetition_index", 0)] = entry
        elif entry.get("aggregate_name") == "median":
            medians[name] = entry
    results = {}
    for name, rounds in reps.items():
        results[name] = dict(medians.get(name, rounds[min(rounds)]), reps=rounds)
    results.update(errors)
    return results


def size_text(size):
    size = int(size)
    if size >= MIB:
        return f"{size // MIB} MiB"
    return f"{size // KIB} KiB" if size >= KIB else f"{size} B"


def rate(entry, key):
    return None if entry is None or "error" in entry else entry.get(key)


def ratio_of(numerator, denominator, key):
    """The ratio of the medians and the spread of the ratios of the
    repetitions taken in the same round: (ratio, low, high), or None."""
    n, d = rate(numerator, key), rate(denominator, key)
    if n is None or not d:
        return None
    pairs = [(numerator["reps"][i].get(key), denominator["reps"][i].get(key))
             for i in numerator["reps"] if i in denominator["reps"]]
    each = [a / b for a, b in pairs if a and b]
    low, high = (min(each), max(each)) if len(each) > 1 else (None, None)
    return n / d, low, high


def ratio_text(ratio):
    return "n/a" if ratio is None else f"{ratio[0]:.2f}"


def spread_text(ratio):
    if ratio is None or ratio[1] is None:
        return "-"
    return f"{ratio[1]:.2f}-{ratio[2]:.2f}"


def quotient_text(numerator, denominator):
    return "n/a" if numerator is None or not denominator else f"{numerator / denominator:.2f}"


def mib_per_s(value):
    return "n/a" if value is None else f"{value / MIB:.0f}"


def skipped_note(entries):
    errors = {e["error"] for e in entries if e and "error" in e}
    return f"\n(driver cases skipped: {'; '.join(sorted(errors))})\n" if errors else ""


def calls_text(size, call):
    return "whole page" if call == size else size_text(call)


def page_cases(results, direction):
    return sorted({(int(n.split("/")[2]), int(n.split("/")[3]))
                   for n in results if n.startswith(direction + "/driver/")}, key=lambda c: (c[0], -c[1]))


def page_ratios(results, direction, size, call):
    """driver/plain and driver/libtiff for one case; the baselines read whole
    pages (libtiff's raw strip, the plain calls' file), and plain writes the
    file's bytes whatever the host's calls."""
    driver = results.get(f"{direction}/driver/{size}/{call}")
    plain = results.get(f"{direction}/plain/{size}/{size}")
    tiff = results.get(f"{direction}/libtiff/{size}/{call if direction == 'write' else size}")
    key = "bytes_per_second"
    return driver, plain, tiff, ratio_of(driver, plain, key), ratio_of(driver, tiff, key), ratio_of(plain, tiff, key)


def throughput_table(results, direction):
    lines = [f"### Page {direction}, MiB/s", "",
             "| page | host calls | driver | plain calls | driver/plain | libtiff | driver/libtiff | spread |"
             " plain/libtiff |", "|---|---|---|---|---|---|---|---|---|"]
    drivers = []
    for size, call in page_cases(results, direction):
        driver, plain, tiff, r_plain, r_tiff, r_ceiling = page_ratios(results, direction, size, call)
        drivers.append(driver)
        d, p, t = (rate(e, "bytes_per_second") for e in (driver, plain, tiff))
        lines.append(f"| {size_text(size)} | {calls_text(size, call)} | {mib_per_s(d)} | {mib_per_s(p)} | "
                     f"{ratio_text(r_plain)} | {mib_per_s(t)} | {ratio_text(r_tiff)} | {spread_text(r_tiff)} | "
                     f"{ratio_text(r_ceiling)} |")
    lines.append("\nplain calls: the file's bytes moved with read(2) or write(2) in 64 KiB pieces straight on a"
                 " descriptor, with no format work; plain/libtiff is the most a driver that moves the file through"
                 " a 64 KiB buffer can reach. spread: lowest and highest driver/libtiff of the rounds.")
    if direction == "read":
        lines.append("libtiff reads its strip whole with one TIFFReadRawStrip into a page-sized buffer, from a"
                     " mapping of the file, whatever the driver's host calls.")
    return "\n".join(lines) + "\n" + skipped_note(drivers)


def documents_ratios(results):
    count = next((n.split("/")[2] for n in results if n.startswith("documents/driver/")), None)
    get = lambda v: results.get(f"documents/{v}/{count}")
    key = "items_per_second"
    variants = ("driver", "plain", "streams", "libtiff", "libtiff-read")
    return count, {v: get(v) for v in variants}, {v: ratio_of(get("driver"), get(v), key) for v in variants[1:]}


def documents_table(results):
    count, entries, ratios = documents_ratios(results)
    if count is None:
        return ""
    text = lambda e: "n/a" if rate(e, "items_per_second") is None else f"{rate(e, 'items_per_second'):.0f}"
    lines = ["### Documents per second (open, scan, page open, read ~50 KiB, close)", "",
             "| documents | driver | libtiff (mapped) | driver/libtiff | spread | libtiff (read(2)) | driver/that |"
             " spread | plain calls | driver/plain | stream table | driver/streams |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|",
             f"| {count} | {text(entries['driver'])} | {text(entries['libtiff'])} | {ratio_text(ratios['libtiff'])} | "
             f"{spread_text(ratios['libtiff'])} | {text(entries['libtiff-read'])} | "
             f"{ratio_text(ratios['libtiff-read'])} | {spread_text(ratios['libtiff-read'])} | "
             f"{text(entries['plain'])} | {ratio_text(ratios['plain'])} | {text(entries['streams'])} | "
             f"{ratio_text(ratios['streams'])} |"]
    lines.append("\nplain calls: open, read(2) of the whole file in 64 KiB pieces, close. stream table: the same"
                 " through the default stream table, opened as the driver opens a document (its open's fstat and"
                 " share claims, its close); driver/streams is what the engine costs.")
    return "\n".join(lines) + "\n" + skipped_note([entries["driver"]])


def mem_streams_table(results):
    lines = ["### mem:// streams against local files, through the driver, MiB/s", "",
             "| op | page | host buffer | mem:// | local file | mem/local |", "|---|---|---|---|---|---|"]
    cases = sorted({(n.split("/")[1], int(n.split("/")[3]), int(n.split("/")[4]))
                    for n in results if n.startswith("streams/")})
    skipped = []
    for op, size, buffer in cases:
        mem, local = (results.get(f"streams/{op}/{kind}/{size}/{buffer}") for kind in ("mem", "local"))
        skipped += [mem, local]
        m, l = rate(mem, "bytes_per_second"), rate(local, "bytes_per_second")
        lines.append(f"| {op} | {size_text(size)} | {size_text(buffer)} | {mib_per_s(m)} | {mib_per_s(l)} | "
                     f"{quotient_text(m, l)} |")
    return "\n".join(lines) + "\n" + skipped_note(skipped)


def urls_table(results):
    lines = ["### Page read by http: URL from a server on 127.0.0.1, through the driver, MiB/s", "",
             "| page | local file | URL, in the cache | cached/local | URL, downloaded at open | downloaded/local |",
             "|---|---|---|---|---|---|"]
    sizes = sorted({int(n.split("/")[3]) for n in results if n.startswith("urls/read/")})
    skipped = []
    for size in sizes:
        local, cached, download = (results.get(f"urls/read/{kind}/{size}")
                                   for kind in ("local", "http-cached", "http-download"))
        skipped += [local, cached, download]
        l, c, d = (rate(e, "bytes_per_second") for e in (local, cached, download))
        lines.append(f"| {size_text(size)} | {mib_per_s(l)} | {mib_per_s(c)} | {quotient_text(c, l)} | "
                     f"{mib_per_s(d)} | {quotient_text(d, l)} |")
    lines.append("\nA document in the cache opens without network traffic and is read from the cached copy;"
                 " downloaded: the cache is emptied before each read, so the open fetches the whole document.")
    return "\n".join(lines) + "\n" + skipped_note(skipped)


def pdatool_table(results):
    lines = ["### pdatool batch conversion, pages per second", "",
             "| command | pages | -j 1 | jobs N | -j N | speed-up -j N / -j 1 |", "|---|---|---|---|---|---|"]
    runs = {}
    for name, entry in results.items():
        if name.startswith("pdatool/start/"):
            continue
        _, command, pages, jobs = name.split("/")
        runs.setdefault((command, pages), {})[int(jobs.removeprefix("jobs:"))] = entry
    skipped = []
    for (command, pages), by_jobs in sorted(runs.items()):
        most = max(by_jobs)
        single, parallel = by_jobs.get(1), by_jobs[most]
        skipped += [single, parallel]
        one, many = rate(single, "items_per_second"), rate(parallel, "items_per_second")
        text = lambda v: "n/a" if v is None else f"{v:.0f}"
        lines.append(f"| {command} | {pages} | {text(one)} | {most} | {text(many)} | {quotient_text(many, one)} |")
    lines.append("\nfrom-tiff: one TIFF per page to one PDA file per page; to-tiff: one PDA file per page to one"
                 " TIFF of all the pages. Each figure is whole runs of the program, start-up included.")
    return "\n".join(lines) + "\n" + skipped_note(skipped)


def start_table(results):
    """pdatool info of one page against tiffinfo of the same page: runs per second, whole runs."""
    info, tiffinfo = results.get("pdatool/start/info"), results.get("pdatool/start/tiffinfo")
    if info is None and tiffinfo is None:
        return ""
    key = "items_per_second"
    ratio = ratio_of(info, tiffinfo, key)
    text = lambda v: "n/a" if v is None else f"{v:.0f}"
    lines = ["### pdatool's start, runs per second (medians)", "",
             "| figure | pdatool | baseline | ratio | spread |", "|---|---|---|---|---|",
             f"| pdatool info of one page vs tiffinfo of it as a TIFF | {text(rate(info, key))} | "
             f"{text(rate(tiffinfo, key))} | {ratio_text(ratio)} | {spread_text(ratio)} |",
             "\nBoth load libtiff; pdatool loads the driver and the application library too, and the"
             " recognition and the server only for the commands that use them."]
    return "\n".join(lines) + "\n" + skipped_note([info, tiffinfo])


def archive_table(results):
    """to-pdf against tiff2pdf over the same pages, and a tree with one job and with N: the ratio of the
    medians and the spread of the ratios of the interleaved rounds."""
    if not results:
        return ""
    text = lambda v: "n/a" if v is None else f"{v:.0f}"
    key = "items_per_second"
    lines = ["### Archives: PDFs of PDA pages, pages per second (medians)", "",
             "| figure | measured | baseline | ratio | spread |", "|---|---|---|---|---|"]
    sizes = sorted({int(n.split("/")[3]) for n in results if n.split("/")[1] == "to-pdf" and len(n.split("/")) > 3})
    for size in sizes:
        pdf = {n.split("/")[1]: e for n, e in results.items()
               if n.split("/")[1] in ("to-pdf", "tiff2pdf", "plain-calls") and n.split("/")[3:4] == [str(size)]}
        ours, theirs, plain = pdf.get("to-pdf"), pdf.get("tiff2pdf"), pdf.get("plain-calls")
        pages = next((n.split("/")[2] for n in results if "/to-pdf/" in n), "?")
        what = f"{pages} PDA files of {size // 1024} KiB pages into one"
        rows = [(f"to-pdf, {what} PDF, vs tiff2pdf of one {pages}-page G4 TIFF", ours, theirs)]
        if plain:
            rows += [(f"plain calls, {what} file, flushed, vs tiff2pdf", plain, theirs),
                     (f"to-pdf vs the plain calls, {size // 1024} KiB pages", ours, plain)]
        for figure, first, second in rows:
            ratio = ratio_of(first, second, key)
            lines.append(f"| {figure} | {text(rate(first, key))} | {text(rate(second, key))} | "
                         f"{ratio_text(ratio)} | {spread_text(ratio)} |")
    tree = {int(n.split("jobs:")[1]): e for n, e in results.items() if "/tree/" in n}
    if tree:
        most = max(tree)
        ratio = ratio_of(tree[most], tree.get(1), key)
        tree_pages = next(n.split("/")[2] for n in results if "/tree/" in n)
        lines.append(f"| to-pdf -r, a tree of {tree_pages} pages, one PDF a folder, -j {most} vs -j 1 | "
                     f"{text(rate(tree[most], key))} | {text(rate(tree.get(1), key))} | {ratio_text(ratio)} | "
                     f"{spread_text(ratio)} |")
    lines.append("\nBoth pass the CCITT bytes through; pdatool also hashes every page byte for the file identifier"
                 " (on a second thread) and flushes the PDF to the disk before it takes its name, which tiff2pdf"
                 " does not. The plain calls read each file whole with read(2), write it to one file and flush that"
                 " once: what reading the same files and writing their bytes as durably costs by itself.")
    return "\n".join(lines) + "\n" + skipped_note(list(results.values()))


def pdf_table(results):
    """The peak resident set of to-pdf for the largest folder against the smallest, and what the pages
    between add to it, each."""
    peaks = {int(n.split("/")[2]): e for n, e in results.items() if n.startswith("pdf/peak/")}
    if not peaks:
        return ""
    few, many = min(peaks), max(peaks)
    low, high = rate(peaks[few], "peak_rss_kib"), rate(peaks[many], "peak_rss_kib")
    lines = ["### PDFs of many pages: peak resident set of to-pdf", "",
             "| figure | value |", "|---|---|"]
    if low is None or high is None:
        return "\n".join(lines) + "\n" + skipped_note(list(peaks.values()))
    lines.append(f"| peak, {few} pages | {low:.0f} KiB |")
    lines.append(f"| peak, {many} pages | {high:.0f} KiB ({quotient_text(high, low)} of {few}) |")
    lines.append(f"| added by each page beyond {few} | {(high - low) * KIB / (many - few):.0f} bytes |")
    lines.append("\nThe pages are 1 KiB each, so that what is held for a page shows; the figure covers the whole"
                 " run (the plan of the folder's names included), not the PDF writer alone.")
    off, on = results.get("pdf/verify/off"), results.get("pdf/verify/on")
    key = "items_per_second"
    if rate(off, key) and rate(on, key):
        lines += ["", "| to-pdf of fax pages | pages per second |", "|---|---|",
                  f"| bytes only (pages of {rate(off, 'page_bytes') / KIB:.0f} KiB) | {rate(off, key):.0f} |",
                  f"| --verify: each page decoded a row at a time | {rate(on, key):.0f} "
                  f"({quotient_text(rate(off, key), rate(on, key))} times as long) |"]
    return "\n".join(lines) + "\n"


def recognition_table(results):
    """Pages per second of recognition on one thread and on two, each with its own engine."""
    one, two = results.get("recognition/threads/real_time/threads:1"), results.get("recognition/threads/real_time/threads:2")
    if one is None and two is None:
        return ""
    text = lambda e: "n/a" if rate(e, "items_per_second") is None else f"{rate(e, 'items_per_second'):.2f}"
    words = rate(one, "words_per_page")
    return "\n".join([
        f"### Text recognition, a 300 dpi page of {words:.0f} words, pages per second" if words
        else "### Text recognition, pages per second", "",
        "| 1 thread | 2 threads | 2 threads / 1 thread (goal >= 1.6) |", "|---|---|---|",
        f"| {text(one)} | {text(two)} | {quotient_text(rate(two, 'items_per_second'), rate(one, 'items_per_second'))} |",
        "", "Each thread keeps its own engine, its parallel loops held to the thread."]) + "\n"


def calls_table(results):
    lines = ["### Stream calls per page (counting stream table)", "",
             "| op | page | host calls | chunks | reads | writes | seeks | opens | closes |",
             "|---|---|---|---|---|---|---|---|---|"]
    entries = []
    for name, entry in results.items():
        _, op, size, call = name.split("/")
        entries.append((op, int(size), -int(call), entry))
    for op, size, call, entry in sorted(entries):
        call = -call
        if "error" in entry:
            lines.append(f"| {op} | {size_text(size)} | {calls_text(size, call)} | skipped: {entry['error']} ||||||")
            continue
        c = {k: int(entry[k]) for k in ("chunks", "reads", "writes", "seeks", "opens", "closes")}
        lines.append(f"| {op} | {size_text(size)} | {calls_text(size, call)} | {c['chunks']} | {c['reads']} | "
                     f"{c['writes']} | {c['seeks']} | {c['opens']} | {c['closes']} |")
    lines.append("\nA read costs one Read per 64 KiB of the document (a local file's Read goes on to the end of"
                 " a shorter file: one more read(2)); a write one Write per page write call, or per 64 KiB of its chunks,"
                 " besides the page header record that page open writes and the marks and the record that page"
                 " close writes. A seek is made only where the stream must move back: to rewrite the record.")
    return "\n".join(lines) + "\n"


def memory_table(results):
    lines = ["### Heap (counting malloc)", "", "| case | page | peak heap above start (bytes) | vs 4 KiB page |",
             "|---|---|---|---|"]
    for op in ("write", "read"):
        sizes = sorted(int(n.split("/")[2]) for n in results if n.startswith(f"heap/{op}/"))
        base = rate(results.get(f"heap/{op}/{sizes[0]}"), "peak_heap_bytes") if sizes else None
        for size in sizes:
            entry = results[f"heap/{op}/{size}"]
            if "error" in entry:
                lines.append(f"| page {op} | {size_text(size)} | skipped: {entry['error']} | |")
                continue
            peak = entry["peak_heap_bytes"]
            lines.append(f"| page {op} | {size_text(size)} | {peak:.0f} | {quotient_text(peak, base)} |")
    held_rows = {
        "heap/cycles/": lambda n, e: (f"{n} open/close cycles", f"growth {e['heap_growth_bytes']:.0f} bytes, "
                                      f"{e['descriptor_growth']:.0f} descriptors"),
        "heap/mem-delete/": lambda n, e: (f"{n} mem:// write/delete cycles", f"stored {e['stored_bytes']:.0f} bytes, "
                                          f"growth {e['heap_growth_bytes']:.0f} bytes"),
        "heap/mem-unload": lambda n, e: ("memory module unloaded holding 2 MiB", f"held {e['held_bytes']:.0f} bytes "
                                         f"(empty streams: {e['held_baseline_bytes']:.0f})"),
    }
    for name, entry in sorted(results.items()):
        for prefix, row in held_rows.items():
            if name.startswith(prefix):
                case, figures = row(name[len(prefix):], entry) if "error" not in entry else (name, None)
                lines.append(f"| {case} | | {figures or 'skipped: ' + entry['error']} | |")
    return "\n".join(lines) + "\n"


def strace_counts(path):
    """Calls per system call name from an strace -c summary."""
    counts = {}
    for line in open(path):
        fields = line.split()
        # % time, seconds, usecs/call, calls, [errors,] name
        if len(fields) >= 5 and fields[3].isdigit() and not line.startswith("100.00"):
            counts[fields[-1]] = int(fields[3])
    return counts


def strace_rows(folder):
    """(op, variant, size, call, counts less the program's start-up) per strace run."""
    names = sorted(f for f in os.listdir(folder) if f.startswith("strace-") and "-none-" not in f)
    rows = []
    for name in names:
        _, op, variant, size, call = name.removesuffix(".txt").split("-")
        counts = strace_counts(os.path.join(folder, name))
        startup = strace_counts(os.path.join(folder, f"strace-{op}-none-{size}-{call}.txt"))
        extra = {k: counts.get(k, 0) - startup.get(k, 0) for k in set(counts) | set(startup)}
        rows.append((op, variant, int(size), int(call), {k: v for k, v in extra.items() if v}))
    return rows


HEAP_CALLS = ("brk", "mmap", "munmap")


def transfer_calls(extra):
    return sum(v for k, v in extra.items() if k not in HEAP_CALLS)


def strace_table(folder):
    rows = strace_rows(folder)
    if not rows:
        return ""
    lines = ["### System calls per page (strace -c, the program's start-up subtracted)", "",
             "| op | variant | page | host calls | all | read | write | lseek | other |",
             "|---|---|---|---|---|---|---|---|---|"]
    for op, variant, size, call, extra in rows:
        main = {k: extra.get(k, 0) for k in ("read", "write", "lseek")}
        other = ", ".join(f"{k} {v}" for k, v in sorted(extra.items()) if k not in main)
        lines.append(f"| {op} | {variant} | {size_text(size)} | {calls_text(size, call)} | {transfer_calls(extra)} | "
                     f"{main['read']} | {main['write']} | {main['lseek']} | {other or '-'} |")
    lines.append("\nall: every call but those of the heap (brk, mmap, munmap: the program's own, a negative count"
                 " where the start-up made more).")
    return "\n".join(lines) + "\n"


def goals_table(folder, page_io, documents, memory, short):
    """The figures the driver is held to, each with its goal and verdict."""
    rows = []

    def add(figure, value, spread, goal_text, met):
        verdict = "-" if short or value is None else ("met" if met else "MISSED")
        rows.append(f"| {figure} | {value if value is not None else 'n/a'} | {spread} | {goal_text} | {verdict} |")

    _, _, doc = documents_ratios(documents)
    for variant, label, goal in (("libtiff", "libtiff with its mapping", 2.0), ("libtiff-read", "libtiff by read(2)", None)):
        r = doc[variant]
        add(f"documents per second vs {label}", ratio_text(r) if r else None, spread_text(r),
            f">= {goal}" if goal else "-", r is not None and (goal is None or r[0] >= goal))
    key = "bytes_per_second"
    for size in (51200, MIB):
        for direction in ("read", "write"):
            driver, _, tiff, r_plain, _, _ = page_ratios(page_io, direction, size, size)
            tiff_read = page_io.get(f"read/libtiff-read/{size}/{size}") if direction == "read" else None
            faster = max((e for e in (tiff, tiff_read) if e), key=lambda e: rate(e, key) or 0, default=None)
            r = ratio_of(driver, faster, key)
            mode = "" if direction == "write" else " (its faster mode)"
            add(f"{size_text(size)} page {direction} vs libtiff{mode}", ratio_text(r) if r else None,
                spread_text(r), ">= 1.0", r is not None and r[0] >= 1.0)
            plain_goal = 0.6 if direction == "read" else 0.85
            add(f"{size_text(size)} page {direction} vs the plain calls", ratio_text(r_plain) if r_plain else None,
                spread_text(r_plain), f">= {plain_goal}", r_plain is not None and r_plain[0] >= plain_goal)
    r = page_ratios(page_io, "read", 64 * MIB, 64 * MIB)[4]
    add("64 MiB page read vs libtiff (mapped)", ratio_text(r) if r else None, spread_text(r), ">= 1.0",
        r is not None and r[0] >= 1.0)
    for op, variant, size, call, extra in strace_rows(folder):
        if variant == "driver" and size == 51200:
            total = transfer_calls(extra)
            add(f"system calls, one 50 KiB page {op}", total, "-", "<= 8", total <= 8)
    peaks = [rate(e, "peak_heap_bytes") for n, e in memory.items() if n.startswith("heap/read/") or
             n.startswith("heap/write/")]
    peaks = [p for p in peaks if p is not None]
    if peaks:
        add("heap per open document (largest, any page size)", f"{max(peaks) / KIB:.1f} KiB",
            f"{min(peaks) / KIB:.1f}-{max(peaks) / KIB:.1f} KiB", "<= 70 KiB, flat", max(peaks) <= 70 * KIB)
    hostile = next((e for n, e in documents.items() if n.startswith("hostile/driver/")), None)
    seconds = rate(hostile, "real_time")
    if seconds is not None:
        seconds /= {"ms": 1e3, "us": 1e6, "ns": 1e9}.get(hostile.get("time_unit", "ns"), 1e9)
        add("open of a hostile 16 MiB file of minimal skipped records", f"{seconds:.3f} s", "-", "< 1 s",
            seconds < 1.0)
    return "\n".join(["### Goals", "", "| figure | driver | spread of the rounds | goal | verdict |",
                      "|---|---|---|---|---|", *rows]) + "\n"


def draw(page_io, picture):
    """driver/libtiff and driver/plain against page size, read and write."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, panels = plt.subplots(1, 2, figsize=(11, 4.2), sharey=True)
    for panel, direction in zip(panels, ("read", "write")):
        cases = page_cases(page_io, direction)
        for calls, style in (("whole", "-"), ("2 KiB", "--")):
            chosen = [(size, call) for size, call in cases if (call == size) == (calls == "whole")]
            for against, index, colour in (("libtiff", 4, "tab:blue"), ("plain calls", 3, "tab:orange")):
                points = [(size, page_ratios(page_io, direction, size, call)[index]) for size, call in chosen]
                points = [(size, r) for size, r in points if r is not None]
                if not points:
                    continue
                xs = [size / KIB for size, _ in points]
                panel.plot(xs, [r[0] for _, r in points], style, color=colour, marker="o",
                           label=f"driver / {against}, {'whole page per call' if calls == 'whole' else '2 KiB calls'}")
                lows = [r[1] if r[1] is not None else r[0] for _, r in points]
                highs = [r[2] if r[2] is not None else r[0] for _, r in points]
                panel.fill_between(xs, lows, highs, color=colour, alpha=0.12)
        panel.axhline(1.0, color="grey", linewidth=0.8)
        panel.set_xscale("log")
        panel.set_xticks([4, 50, 1024, 65536], ["4 KiB", "50 KiB", "1 MiB", "64 MiB"])
        panel.set_title(f"page {direction}")
        panel.set_xlabel("page size")
        panel.grid(True, which="major", alpha=0.3)
    panels[0].set_ylabel("throughput ratio (shaded: spread of the rounds)")
    panels[1].legend(fontsize=8, loc="best")
    figure.tight_layout()
    figure.savefig(picture, dpi=110)


def machine():
    model = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs ({model}), Linux {platform.release()}"


def main():
    folder = sys.argv[1]
    short = "--short" in sys.argv[2:]
    picture = next((a.removeprefix("--picture=") for a in sys.argv[2:] if a.startswith("--picture=")), None)
    page_io, documents, memory = load(folder, "page_io"), load(folder, "documents"), load(folder, "memory")
    how = ("SHORT MODE: single runs at small sizes, not measurements" if short
           else "figures are medians of rounds run interleaved; spread: the lowest and highest ratio of the rounds")
    parts = [f"Machine: {machine()}; files on the local disk through the page cache; {how}.", "",
             goals_table(folder, page_io, documents, memory, short),
             throughput_table(page_io, "write"), throughput_table(page_io, "read"),
             documents_table(documents),
             mem_streams_table(load(folder, "mem_streams")), urls_table(load(folder, "urls")),
             pdatool_table(load(folder, "pdatool")), start_table(load(folder, "pdatool")), archive_table(load(folder, "archive")),
             pdf_table(load(folder, "pdf")), recognition_table(load(folder, "recognition")),
             calls_table(load(folder, "syscalls")),
             strace_table(folder), memory_table(memory)]
    print("\n".join(part for part in parts if part))
    if picture:
        draw(page_io, picture)


if __name__ == "__main__":
    main()
