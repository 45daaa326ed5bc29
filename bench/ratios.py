#!/usr/bin/env python3
"""Builds the benchmark table from one run's Google Benchmark JSON files.

Every figure of the driver is set against its baseline from the same run, as
a ratio; absolute rates on a shared machine mean little. Usage:
    ratios.py RESULTS_FOLDER [--short]
RESULTS_FOLDER holds page_io.json, documents.json, ... and strace-*.txt.
"""
import json
import os
import platform
import sys

KIB = 1024
# The targets the driver is held to, for pages of 64 KiB and up.
FLOOR_TARGET = 0.90
LIBTIFF_TARGET = 1.0


def load(folder, program):
    """Median (or single) result per benchmark name; errors as their message."""
    path = os.path.join(folder, program + ".json")
    if not os.path.exists(path):
        return {}
    results = {}
    for entry in json.load(open(path))["benchmarks"]:
        name = entry.get("run_name", entry["name"]).removesuffix("/real_time")
        name = name.split("/iterations:")[0]
        if entry.get("error_occurred"):
            results[name] = {"error": entry.get("error_message", "failed")}
        elif entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                results[name] = entry
        elif name not in results:
            results[name] = entry
    return results


def size_text(size):
    size = int(size)
    if size >= KIB * KIB:
        return f"{size // (KIB * KIB)} MiB"
    return f"{size // KIB} KiB" if size >= KIB else f"{size} B"


def rate(entry, key):
    return None if entry is None or "error" in entry else entry.get(key)


def ratio_text(numerator, denominator):
    if numerator is None or denominator in (None, 0):
        return "n/a"
    return f"{numerator / denominator:.2f}"


def mib_per_s(value):
    return "n/a" if value is None else f"{value / (KIB * KIB):.0f}"


def verdict(size, value, ok):
    """Whether one ratio meets its target; pages below 64 KiB have none."""
    if int(size) < 64 * KIB:
        return "-"
    if value is None:
        return "not measured"
    return "met" if ok(value) else "MISSED"


def skipped_note(entries):
    errors = {e["error"] for e in entries if e and "error" in e}
    return f"\n(driver cases skipped: {'; '.join(sorted(errors))})\n" if errors else ""


def throughput_table(results, direction):
    lines = [f"### Page {direction}, MiB/s (driver / baseline ratios)", "",
             "| page | host buffer | driver | floor (a) | driver/floor | >= 0.90 | libtiff (b) | driver/libtiff | > 1 |"
             " floor/libtiff | stream table | streams/floor |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    cases = sorted({tuple(n.split("/")[2:4]) for n in results if n.startswith(direction + "/driver/")},
                   key=lambda c: (int(c[0]), int(c[1])))
    drivers = []
    for size, buffer in cases:
        driver = results.get(f"{direction}/driver/{size}/{buffer}")
        drivers.append(driver)
        floor = results.get(f"{direction}/floor/{size}/{buffer}")
        tiff_buffer = buffer if direction == "write" else "strip"
        tiff = results.get(f"{direction}/libtiff/{size}/{tiff_buffer}")
        streams = results.get(f"{direction}/streams/{size}/{buffer}")
        d, f, t, s = (rate(e, "bytes_per_second") for e in (driver, floor, tiff, streams))
        r_floor = None if None in (d, f) else d / f
        r_tiff = None if None in (d, t) else d / t
        lines.append(f"| {size_text(size)} | {size_text(buffer)} | {mib_per_s(d)} | {mib_per_s(f)} | "
                     f"{ratio_text(d, f)} | {verdict(size, r_floor, lambda v: v >= FLOOR_TARGET)} | "
                     f"{mib_per_s(t)} | {ratio_text(d, t)} | {verdict(size, r_tiff, lambda v: v > LIBTIFF_TARGET)} | "
                     f"{ratio_text(f, t)} | {mib_per_s(s)} | {ratio_text(s, f)} |")
    lines.append("\nfloor (a): the format's read(2), write(2) and lseek(2) calls straight on the descriptor; a read"
                 " takes the page header record one byte per call and the open's two seeks, then three reads a chunk.")
    lines.append("stream table: the floor's calls made through the default stream table, without the engine.")
    lines.append("floor/libtiff is the most that any driver making the format's calls (no buffer in the"
                 " stream layer) can reach against libtiff.")
    if direction == "read":
        lines.append("libtiff reads its strip whole with one TIFFReadRawStrip into a page-sized buffer,"
                     " from a mapping of the file.")
    return "\n".join(lines) + "\n" + skipped_note(drivers)


def documents_table(results):
    lines = ["### Documents per second (open, scan, page open, read ~50 KiB, close)", "",
             "| documents | driver | floor (a) | libtiff | driver/floor | driver/libtiff | target | floor/libtiff |"
             " libtiff without mmap | driver/that | stream table | streams/floor |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    counts = sorted({n.split("/")[2] for n in results if n.startswith("documents/driver/")})
    drivers = []
    for count in counts:
        driver = results.get(f"documents/driver/{count}")
        drivers.append(driver)
        d, f, t, tr, s = (rate(results.get(f"documents/{v}/{count}"), "items_per_second")
                          for v in ("driver", "floor", "libtiff", "libtiff-read", "streams"))
        met = "not measured" if None in (d, t) else ("met" if d > t else "MISSED")
        text = lambda v: "n/a" if v is None else f"{v:.0f}"
        lines.append(f"| {count} | {text(d)} | {text(f)} | {text(t)} | {ratio_text(d, f)} | {ratio_text(d, t)} | {met} | "
                     f"{ratio_text(f, t)} | {text(tr)} | {ratio_text(d, tr)} | {text(s)} | {ratio_text(s, f)} |")
    return "\n".join(lines) + "\n" + skipped_note(drivers)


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
                     f"{ratio_text(m, l)} |")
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
        lines.append(f"| {size_text(size)} | {mib_per_s(l)} | {mib_per_s(c)} | {ratio_text(c, l)} | "
                     f"{mib_per_s(d)} | {ratio_text(d, l)} |")
    lines.append("\nA document in the cache opens without network traffic and is read from the cached copy;"
                 " downloaded: the cache is emptied before each read, so the open fetches the whole document.")
    return "\n".join(lines) + "\n" + skipped_note(skipped)


def pdatool_table(results):
    lines = ["### pdatool batch conversion, pages per second", "",
             "| command | pages | -j 1 | jobs N | -j N | speed-up -j N / -j 1 |", "|---|---|---|---|---|---|"]
    runs = {}
    for name, entry in results.items():
        _, command, pages, jobs = name.split("/")
        runs.setdefault((command, pages), {})[int(jobs.removeprefix("jobs:"))] = entry
    skipped = []
    for (command, pages), by_jobs in sorted(runs.items()):
        most = max(by_jobs)
        single, parallel = by_jobs.get(1), by_jobs[most]
        skipped += [single, parallel]
        one, many = rate(single, "items_per_second"), rate(parallel, "items_per_second")
        text = lambda v: "n/a" if v is None else f"{v:.0f}"
        lines.append(f"| {command} | {pages} | {text(one)} | {most} | {text(many)} | {ratio_text(many, one)} |")
    lines.append("\nfrom-tiff: one TIFF per page to one PDA file per page; to-tiff: one PDA file per page to one"
                 " TIFF of all the pages. Each figure is whole runs of the program, start-up included.")
    return "\n".join(lines) + "\n" + skipped_note(skipped)


def calls_table(results):
    lines = ["### Stream calls per page (counting stream table)", "",
             "| op | page | host buffer | chunks | reads | writes | seeks | opens | closes | per chunk | outside the chunks |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    entries = []
    for name, entry in results.items():
        _, op, size, buffer = name.split("/")
        entries.append((op, int(size), int(buffer), entry))
    for op, size, buffer, entry in sorted(entries):
        if "error" in entry:
            lines.append(f"| {op} | {size_text(size)} | {size_text(buffer)} | skipped: {entry['error']} |||||||")
            continue
        c = {k: int(entry[k]) for k in ("chunks", "reads", "writes", "seeks", "opens", "closes")}
        moved = c["reads"] if op == "read" else c["writes"]
        per_chunk = 3 if op == "read" else 2
        lines.append(f"| {op} | {size_text(size)} | {size_text(buffer)} | {c['chunks']} | {c['reads']} | "
                     f"{c['writes']} | {c['seeks']} | {c['opens']} | {c['closes']} | "
                     f"{'read' if op == 'read' else 'write'}s {moved / max(c['chunks'], 1):.2f} | "
                     f"{moved - per_chunk * c['chunks']} {op}s, {c['seeks']} seeks |")
    lines.append("\nA chunk costs three reads (one byte, three bytes, payload) and two writes (length, payload);"
                 " the seeks stay the same whatever the number of chunks.")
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
            lines.append(f"| page {op} | {size_text(size)} | {peak:.0f} | {ratio_text(peak, base)} |")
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


def strace_table(folder):
    names = sorted(f for f in os.listdir(folder) if f.startswith("strace-") and "-none-" not in f)
    if not names:
        return ""
    lines = ["### System calls per page (strace -c, the program's start-up subtracted)", "",
             "| op | variant | page | host buffer | read | write | lseek | other |", "|---|---|---|---|---|---|---|---|"]
    for name in names:
        _, op, variant, size, buffer = name.removesuffix(".txt").split("-")
        counts = strace_counts(os.path.join(folder, name))
        startup = strace_counts(os.path.join(folder, f"strace-{op}-none-{size}-{buffer}.txt"))
        extra = {k: counts.get(k, 0) - startup.get(k, 0) for k in set(counts) | set(startup)}
        main = {k: extra.pop(k, 0) for k in ("read", "write", "lseek")}
        other = ", ".join(f"{k} {v}" for k, v in sorted(extra.items()) if v)
        lines.append(f"| {op} | {variant} | {size_text(size)} | {size_text(buffer)} | {main['read']} | "
                     f"{main['write']} | {main['lseek']} | {other or '-'} |")
    return "\n".join(lines) + "\n"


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
    page_io = load(folder, "page_io")
    how = ("SHORT MODE: single runs at small sizes, not measurements" if short
           else "figures are medians of repetitions run interleaved")
    parts = [f"Machine: {machine()}; files on the local disk through the page cache; {how}.", "",
             throughput_table(page_io, "write"), throughput_table(page_io, "read"),
             documents_table(load(folder, "documents")),
             mem_streams_table(load(folder, "mem_streams")), urls_table(load(folder, "urls")),
             pdatool_table(load(folder, "pdatool")), calls_table(load(folder, "syscalls")),
             strace_table(folder), memory_table(load(folder, "memory"))]
    print("\n".join(part for part in parts if part))


if __name__ == "__main__":
    main()
