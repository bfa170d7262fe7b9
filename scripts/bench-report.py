#!/usr/bin/env python3
"""Turns the benchmark suite's JSON output into docs/PERFORMANCE.md.

Usage: bench-report.py BENCH.json OUT.md [MORE.json ...]
Each figure stands beside its baseline from the same run; the median of the repetitions is used.
A run that carries a label (the search benchmarks label theirs with the locale they ran in) is
keyed as NAME@LABEL, so runs of the same benchmark from several files stand side by side.

To add figures: write a function that takes a Report and calls its row() or ratio() for each
figure, and a line for each baseline it uses; add it to SECTIONS.
"""
import datetime
import json
import os
import platform
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
SKIP = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
        "iterations", "real_time", "cpu_time", "time_unit", "ms", "family_index",
        "per_family_instance_index", "aggregate_name", "aggregate_unit", "label"}


def load(paths):
    context, runs = {}, {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            # "BM_X/32767/min_time:1.000/real_time" -> "BM_X/32767"
            key = "/".join(p for p in name.split("/") if ":" not in p and p != "real_time"
                           and not p.startswith("iterations"))
            if b.get("label"):
                key += "@" + b["label"]
            if b.get("error_occurred"):
                runs[key] = {"error": b.get("error_message", "error")}
                continue
            runs[key] = dict(b, ms=b["real_time"] * UNIT_MS[b.get("time_unit", "ns")])
    return context, runs


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def fmt_ms(v):
    return f"{v:.1f} ms" if v >= 10 else f"{v:.2f} ms"


def fmt_mb(v):
    return f"{v / 1e6:.1f} MB"


class Report:
    def __init__(self, runs):
        self.runs = runs
        self.rows = []
        self.baselines = []

    def get(self, key):
        r = self.runs.get(key)
        return None if r is None or "error" in r else r

    def why(self, *keys):
        for k in keys:
            if k in self.runs and "error" in self.runs[k]:
                return self.runs[k]["error"]
        return "not measured"

    def row(self, figure, measured, baseline, ratio, target, met, note=""):
        result = "met" if met else "not met"
        self.rows.append((figure, measured, baseline, ratio, target, result, note))

    def missing(self, figure, target, *keys):
        self.row(figure, self.why(*keys), "-", "-", target, False)

    def ratio(self, figure, fkey, baseline, bkey, target, note=""):
        """A time against the time of a baseline run, both medians of the same suite."""
        f, b = self.get(fkey), self.get(bkey)
        if not f or not b:
            return self.missing(figure, f"≤ {target}×", fkey, bkey)
        r = f["ms"] / b["ms"]
        self.row(figure, fmt_ms(f["ms"]), f"{baseline}: {fmt_ms(b['ms'])}", f"{r:.2f}×",
                 f"≤ {target}×", r <= target, note)

    def growth(self, label, big_key, small_key):
        big, small = self.get(big_key), self.get(small_key)
        figure = f"Growth of {label}, 32,767 vs 10,000 entries"
        if not big or not small:
            return self.missing(figure, "≤ 3.6×", big_key, small_key)
        g = big["ms"] / small["ms"]
        self.row(figure, fmt_ms(big["ms"]), f"10,000 entries: {fmt_ms(small['ms'])}",
                 f"{g:.2f}×", "≤ 3.6× (linear: 3.28×)", g <= 3.6)


def catalog_section(rep):
    rep.ratio("Reading the 32,767-entry catalog (`GEN_FillAllRecordsArray`)",
              "BM_FillAllRecordsArray/32767", "read + decode only", "BM_ReadAndDecode/32767", 3)
    rep.growth("read", "BM_FillAllRecordsArray/32767", "BM_FillAllRecordsArray/10000")
    rep.baselines.append("read + decode only: the same file read into memory with QFile and "
                         "decoded to one text (UTF-8 when valid, else Windows-1252), nothing "
                         "else; warm memory, in-process, as the read it stands beside.")


def startup_section(rep):
    s = rep.get("BM_Startup")
    figure = "Start-up with the 32,767-entry catalog until shown and idle, offscreen, whole process"
    if not s:
        rep.missing(figure, "≤ 5× bare, ≤ 1.5× floor", "BM_Startup")
        rep.missing("Peak memory (VmHWM) with the 32,767-entry catalog loaded",
                    "≤ bare + 2 × file", "BM_Startup")
        return
    rep.row(figure, fmt_ms(s["program_ms"]), f"bare Qt window: {fmt_ms(s['bare_ms'])}",
            f"{s['program_per_bare']:.2f}×", "≤ 5×", s["program_per_bare"] <= 5,
            "ratio: median of the rounds' ratios")
    rep.row(figure, fmt_ms(s["program_ms"]), f"floor program: {fmt_ms(s['floor_ms'])}",
            f"{s['program_per_floor']:.2f}×", "≤ 1.5×", s["program_per_floor"] <= 1.5,
            "ratio: median of the rounds' ratios")
    g = s["growth_10000_to_32767"]
    rep.row("Growth of start-up, 32,767 vs 10,000 entries", fmt_ms(s["program_ms"]),
            f"10,000 entries: {fmt_ms(s['program_10000_ms'])}", f"{g:.2f}×",
            "≤ 3.6× (linear: 3.28×)", g <= 3.6)
    cat, bare, prog = s["catalog_bytes"], s["bare_peak_bytes"], s["program_peak_bytes"]
    limit = bare + 2 * cat
    rep.row("Peak memory (VmHWM) with the 32,767-entry catalog loaded", fmt_mb(prog),
            f"bare Qt window: {fmt_mb(bare)}; floor program: {fmt_mb(s['floor_peak_bytes'])} "
            f"(bare + {(s['floor_peak_bytes'] - bare) / cat:.2f} × file)",
            f"bare + {(prog - bare) / cat:.2f} × file",
            f"≤ bare + 2 × file ({fmt_mb(cat)}) = {fmt_mb(limit)}", prog <= limit)
    rep.baselines.append("bare Qt window: a Qt Widgets program that shows an empty window of the "
                         "main window's size and ends when its event loop is idle after the show "
                         "(bench/BareQtWindow.cpp).")
    rep.baselines.append("floor program: reads the catalog file with QFile, notes where each line "
                         "starts and shows a list view whose model finds and decodes a line's "
                         "name only when the list shows it, ending as the harness does "
                         "(bench/FloorNameList.cpp). The program and the two baselines run in "
                         "turn in every round (bare, floor, program at 10,000, program at "
                         "32,767, rotating), 12 rounds per repetition.")


def search_section(rep):
    for locale in ("C", "en_US"):
        rep.ratio(f"Search, 7 terms over 32,767 entries, list rebuilt (`cmdApplyFilter_Click`), "
                  f"locale {locale}",
                  f"BM_Search_cmdApplyFilter/32767@{locale}", "case-insensitive early-stop loop",
                  f"BM_Search_CaseInsensitiveLoop/32767@{locale}", 1,
                  "identical results checked in the run")
    for locale in ("C", "en_US"):
        rep.growth(f"search, locale {locale}", f"BM_Search_cmdApplyFilter/32767@{locale}",
                   f"BM_Search_cmdApplyFilter/10000@{locale}")
    rep.baselines.append("case-insensitive early-stop loop: for every entry, each term's field "
                         "read as a QString and tested with contains(term, Qt::CaseInsensitive), "
                         "stopping at the first term that fails; the matches appended to the "
                         "results, then the list rebuilt with GEN_CopyResultToListRecords and "
                         "GEN_FillNameList; in-process on the same catalog, run under C.UTF-8 and "
                         "again under en_US.UTF-8.")


def fileops_section(rep):
    rep.ratio("Installing a 1,000-file / 100 MB pack (`FILE_CopyDirectory`, progress window on)",
              "BM_CopyPack_FILE_CopyDirectory", "`cp -r`", "BM_CopyPack_CpR", 1.2)
    rep.ratio("Uninstalling it (`FILE_DeleteDirectory`)",
              "BM_DeletePack_FILE_DeleteDirectory", "`rm -rf`", "BM_DeletePack_RmRf", 1.2)
    # The other two pack shapes of the file-operation benchmarks (FileOpsBench.cpp).
    for shape, label in (("small10000", "10,000 small files"), ("one1GB", "one 1 GB file")):
        rep.ratio(f"Installing a pack of {label} (`FILE_CopyDirectory`, progress window on)",
                  f"BM_CopyPack_FILE_CopyDirectory/{shape}", "`cp -r`",
                  f"BM_CopyPack_CpR/{shape}", 1.2)
        rep.ratio("Uninstalling it (`FILE_DeleteDirectory`)",
                  f"BM_DeletePack_FILE_DeleteDirectory/{shape}", "`rm -rf`",
                  f"BM_DeletePack_RmRf/{shape}", 1.2)
    rep.baselines.append("`cp -r` / `rm -rf`: the system's commands on the same pack, as whole "
                         "processes.")


SECTIONS = [catalog_section, startup_section, search_section, fileops_section]

# How the program meets these figures, written beside them.
NOTES = """\
How the catalog is held: the file's bytes stay in the program's own memory (read once, never a
mapping); each of an entry's nine values is its place in those bytes (16 bytes per field), decoded
when it is read, exactly as an eager read decodes it (UTF-8 when the whole file is, else
Windows-1252). Record copies between gAllRecords, gResultRecords and gListRecords copy the places
and share the bytes; a field changed in one copy becomes a string of its own. The name list is a
list view over a model of its lines, decoding only the names it shows. The buffers of the file and
of the record arrays ask the system for large pages (a hint; the floor program does not ask).
The filter matches fields of the file on their bytes, through a table of what the locale lowers
each byte's character to (built and checked against the locale at each search; where the locale
lowers a character otherwise, fields are lowered as texts), and fetches the fields of entries ahead
into the cache.
"""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[2]
    context, runs = load([sys.argv[1]] + sys.argv[3:])
    rep = Report(runs)
    for section in SECTIONS:
        section(rep)

    lines = [
        "# Performance",
        "",
        "Written by `make bench` (scripts/bench-report.py from the suite's JSON). Every figure is",
        "measured beside its baseline in the same run; times are the median of the repetitions,",
        "wall-clock. Absolute times on a shared machine are noise; the ratios are the figures.",
        "",
        f"- Machine: {os.cpu_count()} CPUs (nproc), {cpu_model()}",
        f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
        f"- Benchmark library: {context.get('library_build_type', '?')} build of Google Benchmark;"
        f" program built Release",
        "",
        "| figure | measured | baseline (same run) | ratio | target | result |",
        "|---|---|---|---|---|---|",
    ]
    for figure, measured, baseline, ratio, target, result, note in rep.rows:
        if note:
            figure = f"{figure} ({note})"
        lines.append(f"| {figure} | {measured} | {baseline} | {ratio} | {target} | {result} |")
    lines += ["", NOTES.rstrip("\n"), "", "How each baseline was made:", ""]
    lines += [f"- {b}" for b in rep.baselines]
    lines += ["", "All runs of this suite, by name (median):", "",
              "| benchmark | time | counters |", "|---|---|---|"]
    for key, r in runs.items():
        if "error" in r:
            lines.append(f"| {key} | error: {r['error']} | |")
            continue
        counters = ", ".join(f"{k}={v:.4g}" for k, v in r.items()
                             if k not in SKIP and isinstance(v, (int, float)))
        lines.append(f"| {key} | {fmt_ms(r['ms'])} | {counters} |")
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines[: 12 + len(rep.rows)]))


if __name__ == "__main__":
    main()
