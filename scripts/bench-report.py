#!/usr/bin/env python3
"""Turns the benchmark suite's JSON output into docs/PERFORMANCE.md.

Usage: bench-report.py BENCH.json OUT.md [MORE.json ...]
Each figure stands beside its baseline from the same run; the median of the repetitions is used,
and the spread is the standard deviation over the repetitions relative to that median (for the
figure, its baseline, and a ratio that the benchmark computes itself). A run that carries a label (the search benchmarks label theirs with the locale they ran in) is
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
    context, runs, spreads = {}, {}, {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for b in data.get("benchmarks", []):
            aggregate = b.get("aggregate_name") if b.get("run_type") == "aggregate" else None
            if aggregate not in (None, "median", "stddev"):
                continue
            name = b.get("run_name", b["name"])
            # "BM_X/32767/min_time:1.000/real_time" -> "BM_X/32767"
            key = "/".join(p for p in name.split("/") if ":" not in p and p != "real_time"
                           and not p.startswith("iterations"))
            if b.get("label"):
                key += "@" + b["label"]
            if aggregate == "stddev":
                spreads[key] = b
                continue
            if b.get("error_occurred"):
                runs[key] = {"error": b.get("error_message", "error")}
                continue
            runs[key] = dict(b, ms=b["real_time"] * UNIT_MS[b.get("time_unit", "ns")])
    for key, r in runs.items():
        if key in spreads and "error" not in r:
            r["stddev"] = spreads[key]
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


def fmt_spread(x):
    return "-" if x is None else f"±{100 * x:.1f}%"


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

    def spread(self, key, field="real_time"):
        """The standard deviation of a run's field over the repetitions, relative to its median."""
        r = self.get(key)
        sd = r.get("stddev") if r else None
        if not sd or field not in sd or not r.get(field):
            return None
        return sd[field] / r[field]

    def spreads(self, fkey, bkey, ffield="real_time", bfield="real_time"):
        return (f"figure {fmt_spread(self.spread(fkey, ffield))}, "
                f"baseline {fmt_spread(self.spread(bkey, bfield))}")

    def row(self, figure, measured, baseline, ratio, target, met, note="", spread="-"):
        result = "-" if met is None else "met" if met else "not met"
        self.rows.append((figure, measured, baseline, ratio, spread, target, result, note))

    def missing(self, figure, target, *keys):
        self.row(figure, self.why(*keys), "-", "-", target, False)

    def ratio(self, figure, fkey, baseline, bkey, target, note=""):
        """A time against the time of a baseline run, both medians of the same suite."""
        f, b = self.get(fkey), self.get(bkey)
        if not f or not b:
            return self.missing(figure, f"≤ {target}×", fkey, bkey)
        r = f["ms"] / b["ms"]
        self.row(figure, fmt_ms(f["ms"]), f"{baseline}: {fmt_ms(b['ms'])}", f"{r:.2f}×",
                 f"≤ {target}×", r <= target, note, self.spreads(fkey, bkey))

    def growth(self, label, big_key, small_key):
        big, small = self.get(big_key), self.get(small_key)
        figure = f"Growth of {label}, 32,767 vs 10,000 entries"
        if not big or not small:
            return self.missing(figure, "≤ 3.3×", big_key, small_key)
        g = big["ms"] / small["ms"]
        self.row(figure, fmt_ms(big["ms"]), f"10,000 entries: {fmt_ms(small['ms'])}",
                 f"{g:.2f}×", "≤ 3.3× (linear: 3.28×)", g <= 3.3, "",
                 self.spreads(big_key, small_key))


def catalog_section(rep):
    rep.ratio("Reading the 32,767-entry catalog (`GEN_FillAllRecordsArray`)",
              "BM_FillAllRecordsArray/32767", "read + decode only", "BM_ReadAndDecode/32767", 3)
    rep.growth("read", "BM_FillAllRecordsArray/32767", "BM_FillAllRecordsArray/10000")
    rep.baselines.append("read + decode only: the same file read into memory with QFile and "
                         "decoded to one text (UTF-8 when valid, else Windows-1252), nothing "
                         "else; warm memory, in-process, as the read it stands beside.")


def startup_section(rep):
    key = "BM_Startup"
    s = rep.get(key)
    figure = "Start-up with the 32,767-entry catalog until shown and idle, offscreen, whole process"
    if not s:
        rep.missing(figure, "≤ 5× bare, ≤ 1.3× mapped floor", key)
        rep.missing("Peak memory (VmHWM) with the 32,767-entry catalog loaded",
                    "≤ bare + 1.5 × file", key)
        return
    rounds = "ratio: median of the rounds' ratios"
    rep.row(figure, fmt_ms(s["program_ms"]), f"bare Qt window: {fmt_ms(s['bare_ms'])}",
            f"{s['program_per_bare']:.2f}×", "≤ 5×", s["program_per_bare"] <= 5, rounds,
            f"ratio {fmt_spread(rep.spread(key, 'program_per_bare'))}")
    rep.row(figure, fmt_ms(s["program_ms"]), f"floor program, reading: {fmt_ms(s['floor_ms'])}",
            f"{s['program_per_floor']:.2f}×", "≤ 1.5×", s["program_per_floor"] <= 1.5, rounds,
            f"ratio {fmt_spread(rep.spread(key, 'program_per_floor'))}")
    if "program_per_floor_mapped" in s:
        rep.row(figure, fmt_ms(s["program_ms"]),
                f"floor program, mapping: {fmt_ms(s['floor_mapped_ms'])}",
                f"{s['program_per_floor_mapped']:.2f}×", "≤ 1.3×",
                s["program_per_floor_mapped"] <= 1.3, rounds,
                f"ratio {fmt_spread(rep.spread(key, 'program_per_floor_mapped'))}")
    if "program_per_floor_window" in s:
        rep.row(figure, fmt_ms(s["program_ms"]),
                f"floor program showing the program's main window, anonymous memory, lazy split: "
                f"{fmt_ms(s['floor_window_ms'])}",
                f"{s['program_per_floor_window']:.2f}×", "≤ 1.15×",
                s["program_per_floor_window"] <= 1.15,
                f"{rounds}; rounds from {s['program_per_floor_window_min']:.2f}× to "
                f"{s['program_per_floor_window_max']:.2f}×",
                f"ratio {fmt_spread(rep.spread(key, 'program_per_floor_window'))}")
    else:
        rep.missing(figure + " against the floor showing the program's main window", "≤ 1.15×",
                    key)
    if "program_per_floor_anonymous" in s:
        # The list-only floor shows a bare list, not the program's window: beside the target's
        # floor, for comparison.
        rep.row(figure, fmt_ms(s["program_ms"]),
                f"floor program showing a bare list, anonymous memory, lazy split: "
                f"{fmt_ms(s['floor_anonymous_ms'])}",
                f"{s['program_per_floor_anonymous']:.2f}×", "- (the target is against the floor "
                "showing the program's main window)", None,
                f"{rounds}; rounds from {s['program_per_floor_anonymous_min']:.2f}× to "
                f"{s['program_per_floor_anonymous_max']:.2f}×",
                f"ratio {fmt_spread(rep.spread(key, 'program_per_floor_anonymous'))}")
    g = s["growth_10000_to_32767"]
    rep.row("Growth of start-up, 32,767 vs 10,000 entries", fmt_ms(s["program_ms"]),
            f"10,000 entries: {fmt_ms(s['program_10000_ms'])}", f"{g:.2f}×",
            "≤ 3.3× (linear: 3.28×)", g <= 3.3, rounds,
            f"ratio {fmt_spread(rep.spread(key, 'growth_10000_to_32767'))}")
    cat, bare, prog = s["catalog_bytes"], s["bare_peak_bytes"], s["program_peak_bytes"]
    limit = bare + 1.5 * cat
    floors = f"reading floor: {fmt_mb(s['floor_peak_bytes'])} " \
             f"(bare + {(s['floor_peak_bytes'] - bare) / cat:.2f} × file)"
    if "floor_mapped_peak_bytes" in s:
        floors += f"; mapping floor: {fmt_mb(s['floor_mapped_peak_bytes'])} " \
                  f"(bare + {(s['floor_mapped_peak_bytes'] - bare) / cat:.2f} × file)"
    if "floor_anonymous_peak_bytes" in s:
        floors += f"; anonymous floor, bare list: {fmt_mb(s['floor_anonymous_peak_bytes'])} " \
                  f"(bare + {(s['floor_anonymous_peak_bytes'] - bare) / cat:.2f} × file)"
    if "floor_window_peak_bytes" in s:
        floors += f"; anonymous floor, the program's main window: " \
                  f"{fmt_mb(s['floor_window_peak_bytes'])} " \
                  f"(bare + {(s['floor_window_peak_bytes'] - bare) / cat:.2f} × file)"
    limit = bare + 1.3 * cat
    rep.row("Peak memory (VmHWM) with the 32,767-entry catalog loaded", fmt_mb(prog),
            f"bare Qt window: {fmt_mb(bare)}; {floors}",
            f"bare + {(prog - bare) / cat:.2f} × file",
            f"≤ bare + 1.3 × file ({fmt_mb(cat)}) = {fmt_mb(limit)}", prog <= limit,
            "the highest of the rounds",
            f"figure {fmt_spread(rep.spread(key, 'program_peak_bytes'))}")
    rep.baselines.append("bare Qt window: a Qt Widgets program that shows an empty window of the "
                         "main window's size and ends when its event loop is idle after the show "
                         "(bench/BareQtWindow.cpp).")
    rep.baselines.append("floor program, reading: reads the catalog file with QFile, notes where "
                         "each line starts and shows a list view whose model finds and decodes a "
                         "line's name only when the list shows it, ending as the harness does "
                         "(bench/FloorNameList.cpp). Floor program, mapping: the same program "
                         "with `--map`, which maps the file (mmap, private, read-only) instead of "
                         "reading it; with `--anonymous`, which reads the file into fresh "
                         "anonymous memory (mmap MAP_ANONYMOUS, MADV_HUGEPAGE, then read) and "
                         "splits it into lines lazily, 256 lines at a time as the list asks "
                         "(fetchMore): the floor that a catalog shrinking under the program "
                         "cannot crash, showing a bare list. Floor program showing the program's "
                         "main window (bench/FloorMainWindow.cpp, the target's floor): reads the "
                         "file into fresh anonymous memory as `--anonymous` does and splits it "
                         "lazily the same way, and shows the program's own main window, built by "
                         "the program's own code in an installation whose catalog is empty (the "
                         "same pictures, title, texts, layout, fonts and list, the list's lines "
                         "with the clear picture of an entry without a mark), the first line "
                         "selected and its entry's values in the detail boxes, as the program's "
                         "first screen shows them; it does not check the entries nor look for "
                         "installed marks. The program and the five baselines run in turn in "
                         "every round (bare, reading floor, mapping floor, anonymous floor, "
                         "window floor, program at 10,000, program at 32,767, rotating), 12 "
                         "rounds per repetition.")


def registry_section(rep):
    key = "BM_Registry_AllInListInstall"
    r = rep.get(key)
    figure = ("All In List Install, 100 entries (small folders), with a 3.3 MB Wine-like "
              "system.reg")
    if not r:
        rep.missing(figure, "≤ 1.2×", key)
    else:
        rep.row(figure, fmt_ms(r["winelike_ms"]), f"minimal system.reg: {fmt_ms(r['minimal_ms'])}",
                f"{r['winelike_per_minimal']:.2f}×", "≤ 1.2×", r["winelike_per_minimal"] <= 1.2,
                "ratio: median of the rounds' ratios",
                f"ratio {fmt_spread(rep.spread(key, 'winelike_per_minimal'))}")
        if "just_written_per_minimal" in r:
            rep.row(figure + ", written just before each click", fmt_ms(r["just_written_ms"]),
                    f"minimal system.reg: {fmt_ms(r['minimal_ms'])}",
                    f"{r['just_written_per_minimal']:.2f}×", "≤ 1.2×",
                    r["just_written_per_minimal"] <= 1.2,
                    f"ratio: median of the rounds' ratios, rounds from "
                    f"{r['just_written_per_minimal_min']:.2f}× to "
                    f"{r['just_written_per_minimal_max']:.2f}×",
                    f"ratio {fmt_spread(rep.spread(key, 'just_written_per_minimal'))}")
    key = "BM_Startup_Registry"
    r = rep.get(key)
    size = fmt_mb(r["huge_store_bytes"]) if r else "the largest"
    figure = f"Start-up at 10,000 entries with a {size} Wine-like system.reg, whole process"
    if not r:
        rep.missing(figure, "≤ minimal start-up + one read of the file", key)
    elif "read_once_ms" in r:
        extra = r["huge_extra_ms"]
        rep.row(figure, fmt_ms(r["huge_ms"]),
                f"minimal system.reg: {fmt_ms(r['minimal_ms'])}; reading the store once (dd): "
                f"{fmt_ms(r['read_once_ms'])}",
                f"minimal + {r['huge_extra_per_read']:.2f} × one read",
                "≤ minimal + one read", r["huge_extra_per_read"] <= 1,
                f"median of the rounds' (program - minimal) / read, rounds from "
                f"{r['huge_extra_per_read_min']:.2f} to {r['huge_extra_per_read_max']:.2f}; "
                f"{fmt_ms(extra)} more than the minimal store",
                f"ratio {fmt_spread(rep.spread(key, 'huge_extra_per_read'))}")
        peak, bare = r["huge_peak_bytes"], r["minimal_peak_bytes"]
        rep.row(f"Peak memory (VmHWM) at start-up with a {size} system.reg", fmt_mb(peak),
                f"minimal system.reg: {fmt_mb(bare)}",
                f"bare + {r['huge_peak_extra_per_store']:.3f} × store",
                "≤ bare + 0.1 × store", r["huge_peak_extra_per_store"] <= 0.1,
                "the highest of the rounds")
        curve = "; ".join(f"{name[len('store_'):-len('_ms')]}: {fmt_ms(r[name])}, "
                          f"{fmt_mb(r[name[:-3] + '_peak_bytes'])}"
                          for name in sorted((k for k in r if k.startswith("store_")
                                              and k.endswith("_ms")),
                                             key=lambda k: r[k]))
        rep.row("Start-up by store size (time, peak)", curve, "-", "-", "curve", True)
    rep.baselines.append("minimal system.reg: a store holding only its header and the game's key; "
                         "the Wine-like stores are generated (bench/BenchInputs.cpp): keys in "
                         "groups below the usual roots, each with its time line, texts, numbers, "
                         "str(2) texts and hex values wrapped over continuation lines as Wine "
                         "writes them, the game's key in the middle, the file's time an hour "
                         "back. The Install figure runs in-process: each click (every entry "
                         "through the levels resolution, the copies, the marks) with the program "
                         "switched to the other prefix first, so that every click meets a store "
                         "not parsed yet; 10 rounds of one click with each of the three (minimal, "
                         "3.3 MB written an hour back, 3.3 MB whose time is set to the moment "
                         "before the click), the targets removed between clicks. The start-up "
                         "figure runs the harness as whole processes, the stores of 0 (minimal), "
                         "0.1, 3.3, 30 and 200 MB and one read of the 200 MB store with dd in "
                         "turn, 6 rounds per repetition, begun once the generated stores have "
                         "settled (written more than two seconds before, as a prefix's store is "
                         "when the program starts; the program reads a store of up to 256 MiB).")


def batch_section(rep):
    key = "BM_AllInList_Growth/manual_time"
    r = rep.get(key)
    figure = "All In List Install of small entries, 1,000 against 100 (pairs in turn)"
    if not r:
        rep.missing(figure, "≤ 11×", key)
    else:
        rep.row(figure, fmt_ms(r["entries_1000_ms"]), f"100 entries: {fmt_ms(r['entries_100_ms'])}",
                f"{r['growth_100_to_1000']:.2f}×", "≤ 11× (linear: 10×)",
                r["growth_100_to_1000"] <= 11,
                f"ratio: median of the pairs, from {r['growth_100_to_1000_min']:.2f}× to "
                f"{r['growth_100_to_1000_max']:.2f}×",
                f"ratio {fmt_spread(rep.spread(key, 'growth_100_to_1000'))}")
    key = "BM_AllInList_FullLevelsFolder/manual_time"
    r = rep.get(key)
    figure = "All In List Install of 100 small entries into a levels folder of 2,000 folders"
    if not r:
        rep.missing(figure, "≤ 1.1×", key)
    else:
        rep.row(figure, fmt_ms(r["levels_2000_ms"]), f"empty levels folder: "
                f"{fmt_ms(r['levels_0_ms'])}", f"{r['levels_2000_per_0']:.2f}×", "≤ 1.1×",
                r["levels_2000_per_0"] <= 1.1,
                f"ratio: median of the rounds, from {r['levels_2000_per_0_min']:.2f}× to "
                f"{r['levels_2000_per_0_max']:.2f}×; 20,000 folders: "
                f"{fmt_ms(r['levels_20000_ms'])}, {r['levels_20000_per_0']:.2f}×",
                f"ratio {fmt_spread(rep.spread(key, 'levels_2000_per_0'))}")
    key = "BM_AllInList_PairedWithCpR/manual_time"
    r = rep.get(key)
    figure = "All In List Install of 1,000 small entries against `cp -r` of the 1,000 folders"
    if not r:
        rep.missing(figure, "≤ 3×", key)
    else:
        rep.row(figure, fmt_ms(r["ms"]), f"`cp -r`: {fmt_ms(r['cp_ms'])}",
                f"{r['per_cp']:.2f}×", "≤ 3×", r["per_cp"] <= 3,
                f"ratio: median of the pairs, from {r['per_cp_min']:.2f}× to "
                f"{r['per_cp_max']:.2f}×", f"ratio {fmt_spread(rep.spread(key, 'per_cp'))}")
    curve = []
    for n in (100, 1000, 10000, 32767):
        c = rep.get(f"BM_AllInList_Install/{n}/manual_time")
        if c:
            curve.append(f"{n:,}: {fmt_ms(c['ms'])} ({c['ms_per_entry']:.2f} ms per entry)")
    if curve:
        rep.row("All In List Install by list length (one click each)", "; ".join(curve), "-",
                "-", "curve", True)
    rep.baselines.append("All In List: the main window over one generated installation of "
                         "32,767 small entries (two files of 1 KiB each, method \"D\"), its list "
                         "holding the first 100, 1,000, 10,000 or 32,767 of them, \"All In "
                         "List\" ticked and Install clicked, in-process; the compared clicks in "
                         "turn (100 and 1,000: 3 pairs in each repetition; levels folders of 0, "
                         "2,000 and 20,000 folders of installed levels: 3 rounds in each, "
                         "rotating; the curve: one click of each length in each), the installed "
                         "entries removed between clicks (their records stay). `cp -r` of the "
                         "1,000 folders: one process copying the 1,000 package folders into an "
                         "empty folder, in turn with the click, 3 pairs in each repetition.")


def heartbeat_section(rep):
    for shape, label in (("one1GB", "one 1 GiB file"), ("empty50000", "50,000 files")):
        key = f"BM_Heartbeat_Install/{shape}/manual_time"
        r = rep.get(key)
        figure = (f"Longest gap between two turns of the event loop while installing {label}, "
                  "disk busy")
        if not r or "longest_gap_ms" not in r:
            rep.missing(figure, "≤ 250 ms", key)
            continue
        after = ""
        if "work_after_progress_ms" in r:
            after = (f"; the copy routine's wait once the progress window closed, for the "
                     f"install record on the work's thread (its index flushed to the disk at "
                     f"once, as outside a click): at most "
                     f"{fmt_ms(r['work_after_progress_ms'])}")
        rep.row(figure, fmt_ms(r["longest_gap_ms"]), f"the copy: {fmt_ms(r['ms'])}", "-",
                "≤ 250 ms", r["longest_gap_ms"] <= 250,
                f"the longest of the runs; median of the runs' longest "
                f"{fmt_ms(r['longest_gap_median_ms'])}{after}")
    rep.baselines.append("heartbeat: a timer every millisecond in the program's event loop "
                         "while FILE_CopyDirectory installs the pack as the Install click does "
                         "(progress window after its usual half second), with dd writing 2 GiB "
                         "and flushing them beside it; the gap counted from the start of the "
                         "copy to the first beat, between beats, and from the last beat to the "
                         "copy's end. The shell's operation runs its work on a thread of its "
                         "own while the window's thread turns the loop, the install record "
                         "after the copy as the last part of that work; the incomplete mark "
                         "before it runs on the window's thread. No click is open around the "
                         "copy: the complete record's index is flushed to the disk at once "
                         "(within a click, at its end).")


def search_section(rep):
    for locale in ("C", "en_US"):
        rep.ratio(f"Search, 7 terms over 32,767 entries, list rebuilt (`cmdApplyFilter_Click`), "
                  f"locale {locale}",
                  f"BM_Search_cmdApplyFilter/32767@{locale}", "peer holding decoded strings",
                  f"BM_Search_CaseInsensitiveLoop/32767@{locale}", 0.5,
                  "identical results checked in the run")
    for locale in ("C", "en_US"):
        rep.growth(f"search, locale {locale}", f"BM_Search_cmdApplyFilter/32767@{locale}",
                   f"BM_Search_cmdApplyFilter/10000@{locale}")
    rep.baselines.append("peer holding decoded strings: the seven searched fields of every entry "
                         "held as QStrings of its own, decoded once before the timing; for every "
                         "entry each term's field tested with contains(term, "
                         "Qt::CaseInsensitive), stopping at the first term that fails; the "
                         "matches appended to the results, then the list rebuilt with "
                         "GEN_CopyResultToListRecords and GEN_FillNameList; in-process on the "
                         "same catalog, run under C.UTF-8 and again under en_US.UTF-8.")


def fileops_section(rep):
    # Every pack shape of the file-operation benchmarks (FileOpsBench.cpp), by the suffix of its
    # runs' names; the first shape (1,000 files, 100 MB) has none.
    labels = {"": "a 1,000-file / 100 MB pack", "/small10000": "10,000 small files",
              "/one1GB": "one 1 GB file"}
    shapes = sorted({k[len("BM_CopyPack_FILE_CopyDirectory"):] for k in rep.runs
                     if k.startswith("BM_CopyPack_FILE_CopyDirectory")} | {""})
    for shape in shapes:
        label = labels.get(shape, shape.lstrip("/"))
        rep.ratio(f"Installing {label} (`FILE_CopyDirectory`, progress window on)",
                  f"BM_CopyPack_FILE_CopyDirectory{shape}", "`cp -r`",
                  f"BM_CopyPack_CpR{shape}", 1.1)
        rep.ratio(f"Uninstalling {label} (`FILE_DeleteDirectory`)",
                  f"BM_DeletePack_FILE_DeleteDirectory{shape}", "`rm -rf`",
                  f"BM_DeletePack_RmRf{shape}", 1.1)
    # The install paired with cp -r: the two run in turn on the same pack, and the ratio is taken
    # pair by pair (per_cp, the median of the pairs), which holds on a shared machine where a load
    # that comes and goes moves the separate medians above.
    paired = sorted(k for k in rep.runs if k.startswith("BM_CopyPack_PairedWithCpR"))
    for key in paired:
        r = rep.get(key)
        rest = key[len("BM_CopyPack_PairedWithCpR"):].replace("/manual_time", "")
        way = " (files under partial names)" if rest.startswith("_PartialNames") else ""
        shape = rest[len("_PartialNames"):] if way else rest
        label = labels.get(shape, shape.lstrip("/"))
        figure = f"Installing {label}{way}, paired with `cp -r` (ratio: median of the pairs)"
        if not r or "per_cp" not in r:
            rep.missing(figure, "≤ 1.1×", key)
            continue
        sd = r.get("stddev", {}).get("per_cp")
        spread = f"ratio {fmt_spread(sd / r['per_cp'] if sd else None)}"
        rep.row(figure, fmt_ms(r["ms"]), f"`cp -r`: {fmt_ms(r['cp_ms'])}", f"{r['per_cp']:.2f}×",
                "≤ 1.1×", r["per_cp"] <= 1.1,
                f"pairs from {r['per_cp_min']:.2f}× to {r['per_cp_max']:.2f}×", spread)
    rep.baselines.append("`cp -r` / `rm -rf`: the system's commands on the same pack, as whole "
                         "processes; in the paired rows the program's copy and `cp -r` run in "
                         "turn, pair after pair.")


def archive_section(rep):
    # Packs that are archives (ArchiveBench.cpp): the install from a .tar paired with bsdtar -xf of
    # the same archive into an empty folder, the ratio taken pair by pair.
    labels = {"small10000": "an archive of 10,000 files of 1 KiB", "one1GB": "an archive of one 1 GiB file"}
    for key in sorted(k for k in rep.runs if k.startswith("BM_ArchiveInstall_PairedWithBsdtar/")):
        r = rep.get(key)
        shape = key.split("/")[1]
        figure = (f"Installing {labels.get(shape, shape)} (.tar, `FILE_CopyDirectory`, progress "
                  f"window on), paired with `bsdtar -xf` (ratio: median of the pairs)")
        if not r or "per_bsdtar" not in r:
            rep.missing(figure, "≤ 1.2×", key)
            continue
        sd = r.get("stddev", {}).get("per_bsdtar")
        spread = f"ratio {fmt_spread(sd / r['per_bsdtar'] if sd else None)}"
        rep.row(figure, fmt_ms(r["ms"]), f"`bsdtar -xf`: {fmt_ms(r['bsdtar_ms'])}",
                f"{r['per_bsdtar']:.2f}×", "≤ 1.2×", r["per_bsdtar"] <= 1.2,
                f"pairs from {r['per_bsdtar_min']:.2f}× to {r['per_bsdtar_max']:.2f}×; resident "
                f"memory above the start at most {r['rss_growth_mb']:.1f} MB", spread)
    rep.baselines.append("`bsdtar -xf`: libarchive's own command line extracting the same archive "
                         "into an empty folder, as a whole process, in turn with the program.")


SECTIONS = [catalog_section, startup_section, registry_section, batch_section, search_section,
            fileops_section, archive_section, heartbeat_section]

# How the program meets these figures, written beside them.
NOTES = """\
How the catalog is held: the file's bytes stay in the program's own memory (read once, never a
mapping); each of an entry's nine values is its place in those bytes, decoded when it is read,
exactly as an eager read decodes it (UTF-8 when the whole file is, else Windows-1252). An entry's
record holds its line's place once (the file's number among the catalog files fields refer to and
the line's start, in one word) and for each value where it ends within the line (16 bits) and how
far after the value before it it starts (4 bits): 32 bytes an entry, where ten fields of 8 bytes
took 80; the reads place an entry's nine values on its record in one go (32,767 entries,
BM_FillAllRecordsArray in lone runs in turn with the tree before, 2027-01-04 05:02: 4.58-4.69 ms
against 5.06-5.23 ms). A record whose values cannot be told so (a line whose values end beyond 64 KiB or lie
more than 15 bytes apart, a value changed or set from a text) holds its ten fields as texts of
their own (8 bytes each, a place beyond 64 MiB or in a file beyond the 2,047 that can be numbered
at once decoded when made). The copies between gAllRecords, gResultRecords and gListRecords share
one block of records until one array is changed (copy on write; reading an element never copies);
a field changed in one copy becomes a string of its own. The name list is a list view over a model
that shares the list's record array (no copy of the names), decoding only the names it shows. The
buffers of the file and of the record arrays ask the system for large pages (a hint; the floor
program does not ask). The program icon is drawn when a window system first asks for it (never,
offscreen); a bitmap picture goes straight to the bitmap reader, so the other picture plug-ins are
not loaded, and is kept as the file gives it (the sample's backgrounds of 256 colours at one byte a
pixel, 0.23 MB, where 32 bits a pixel took 0.93 MB). libarchive is loaded (by its soname, its
functions looked up once) when an archive is first read, so a start maps none of it nor libxml2,
nettle, bz2 and acl, which it needs (about 0.8 MB of the start's peak).
At start-up the catalog is read ahead while the main window is built: as soon as the program folder
is held, a thread of its own opens the catalog beneath it (the same open, with every check) and
reads it into fresh memory in two halves at once, then splits it into entries there. The window's
load opens the catalog as always, at its own moment and with its own errors, and takes those entries
only when the file it opened is the one read ahead, unchanged (device, inode, size, modification and
change times the same, the last change before the read began) and the split met no error; otherwise,
and for a file with an error, it reads entry by entry as before, so that every message comes at the
same moment. What the user sees is the same; the main thread no longer reads nor splits the file.
The filter matches fields of the file on their bytes, through a table of what the locale lowers
each byte's character to (built and checked against the locale at each search; where the locale
lowers a character otherwise, fields are lowered as texts); a term's places in a field are found
16 bytes at a time where its first two bytes stand (each a letter or its capital), and the field
of the first term, which every entry is tested on, is fetched into the cache for the entries ahead
(the later terms' fields are not: few entries get that far).
The Wine registry (system.reg) is read into an index of offsets: for every key the hash of its
path and where its line lies (8 bytes a key; no names, no values; a key above a listed one has an
entry of its own only where none of the sixteen keys listed before it has it already); a key is
found by its hash and confirmed against its line in the file, which stays open, and its values are
read and parsed when it is first opened. A store of 4 MiB or more is split at key lines into
ranges of 2 MiB or more (64 at most) that threads (one for each processor, 16 at most) take in
turn, read (pread, blocks of 64 KiB) and scan at once: the lines that can matter (a '[' or '#' at a line's start, a line ending in a backslash)
are found 32 bytes at a time, a key name in the usual form is folded where it lies and hashed 16
bytes at a time in two lanes, a value over several lines is followed by counting the backslashes
that end it, and a range that turns out to begin inside a continued value is scanned again from
the state the range before ends in. Each range writes its entries into room made for them at
once and sorts them there by two counting passes: the index is the ranges' sorted runs, no entry
copied. At start-up the store is read ahead from the moment the program starts, beside the
catalog's read ahead, on threads of its own (two processors left to the window's build and the
catalog); the first key open (the first screen's marks) opens the file as always and takes those
keys only when it is the file read ahead, unchanged (device, inode, size, modification and change
times) and settled (changed more than two seconds before the read ahead began: a store that has
not settled is not read ahead); otherwise it reads the file itself, every error at its own
moment. The store is read again only when the file's identity (device, inode, size, modification
time in nanoseconds) changes, or while its modification time is within two seconds of its read,
and then at most once in a click.
Within a click the levels folder is listed at most once for the case-free name match: its names
are indexed by the matching rule's key and kept right as the click makes and removes entry
folders (a change by others, seen in the folder's time, lists it again).
An operation of the shell called on the window's thread runs its work on a thread of its own; the
window's thread turns the event loop at least every 10 ms meanwhile, as the shell's windows turn it
(the user's input waiting until the progress window shows, the other windows disabled once it
does), and makes every call of the windows itself: once the progress window is on the screen the
work waits while an item is shown (at most ten times a second), always while a question or an error
message is answered, and reads the user's cancel as a flag at every item; the work runs on threads
kept from one operation to the next. A write the kernel holds back or a create waiting on the
journal so stalls only the work. The install record after the copy (made from the copy's own
account of what it wrote: its file list and the journal's line) is the last part of the operation's
work, on the work's thread, what it tells the user handed to the window's thread while the work
waits; the incomplete mark before the copy (which reads the entry's old record, when it has one)
still runs on the window's thread. The records' files are changed by one store at a time (a lock
held around their reading and writing alone, never while the user is told of a problem), so a mark
made on the window's thread meanwhile waits for that file work at most. Each of the two threads looks for
what it waits for during 300 µs before it sleeps on it (the window's thread for the work's end, an
idle work thread for its next operation): a small entry's operation is often done by then, and a
thread woken from sleep comes later. An operation that begins within 10 ms of the window thread's
last turn of the loop for an operation (a click's next entry, begun a fraction of a millisecond
after the last one ended) turns it when those 10 ms are up, not at once. Run alone, in turn with
the build before, All In List of
1,000 small entries went from 343-344 ms to 269-283 ms (the window's thread looking) and then from
271-292 ms to 234-257 ms (the work thread looking too), 2027-01-04 03:15-03:20; in the whole
`make bench` run that followed the click took 295 ms, as in the run before these changes (297 ms),
so the gain shows in pairs of lone runs but not in the suite's own figure;
large operations lose nothing by the hand-over (10,000 small files against `cp -r`: 1.16-1.18×
where the tree before was at 1.25-1.26× in the same pairs).
Where the time goes (perf, 2027-01-04, thirty runs of each, the machine shared with three other
engineers' builds and tests). Start-up with 32,767 entries, CPU time of all threads: the kernel
55% (zeroing the memory the file is read into, 19%; the read's copy, 5%), the dynamic loader 13%,
the program's own catalog split 9% (now on the reading thread, beside the window's building), Qt
Gui, Core and Widgets 10%, fonts (fontconfig, FreeType, HarfBuzz, expat) 7%, libc 4%. The floor
that shows the same window takes 74% of the program's CPU time: it does all of that but the split
of the entries (it splits the lines the list shows) and the zeroing of the records' memory. On
the clock, from Main: the window's building up to the catalog's read about 10 ms, the read ahead
about as long (so the split, about 4 ms, is what the window's load still waits for), the list's
filling and the show about 2.5 ms more; before Main, the process's start, the dynamic loading of
Qt and QApplication's set-up, which the floor shares. Lone runs of BM_Startup once the records
took 32 bytes and libarchive was loaded only for archives (2027-01-04 04:55, load average 1.6,
three repetitions each, in turn with the tree before): the program 22.9 and 20.9 ms against the
window floor's 22.6 and 22.3 ms, 0.97× and 0.95× (rounds from 0.63× to 2.46×), peak 61.5 MB; the
tree before 26.5 ms against 24.1 ms, 1.07×, peak 64.5 MB. The split of the 32,767 entries takes
4.1-4.3 ms on the reading thread, and the window's load waits 0-3.4 ms for it at the catalog's
open; splitting the file's two halves at once on two threads did not shorten it (3.9-5.2 ms), so
it stays in one piece. Peak memory with 32,767 entries (smaps at
the idle exit, where the peak is reached, 2027-01-04 04:50; KiB): above the bare window (21,824)
the program (59,876) holds the file (28,534, 1.0 ×), the records 1,024 (0.036 ×: 32,768 records
of 32 bytes; 80 bytes before, 0.09 ×), Qt's libraries' pages beyond the bare window's 3,260, the
fonts (FreeType, HarfBuzz, fontconfig, the font file) 2,084, its own code 924, the heap 940 (the
list's layout of 32,767 lines 256, fontconfig, the widgets), other libraries 592 and other anonymous
memory 694 (the pictures 0.27 MB among it): bare + 1.33 × the file. The floor that shows the same
window (58,716) is at bare + 1.29 ×, so the bound of 1.3 × leaves the program 0.007 × the file
(about 200 KiB, 6 bytes an entry) for what it holds beyond the floor, which splits only the lines
it shows and holds no record at all; the program holds a record for each of the 32,767 entries
(1,024 KiB) and its heap is 132 KiB above the floor's. Before these changes the program was at
bare + 1.44 × and the floor at bare + 1.34 ×: the records went from 80 to 32 bytes (1.5 MiB), the
backgrounds of 256 colours from 32 bits a pixel to 8 (0.7 MB, program and floor), and libarchive
with libxml2, nettle, bz2 and acl are no longer mapped at start (0.8 MB, program and floor).
All In List of small entries (perf, 2027-01-04 04:38, 1,000 entries, six runs of three clicks,
the machine shared with three other engineers' work): the click's time is the window's thread's,
which looks rather than sleeps while it waits. Of it, waiting for the operation's work on the
engine's thread (the partial folder made, the files copied, the folder renamed into place, the
measure and the containment's opens, the record built from the copy's own account) 70%, the
incomplete mark before the copy 7.5%, the entry's resolution 11% (the game and levels folders
opened beneath their roots 6%, the registry 2.5%, the configuration 1.5%), the entry's details
shown as the list selects it 5% (mostly the name box's text laid out and measured for its
tooltip), the checks 2.5%, the copy routine's look for an archive beside the pack 1%, the rest 2%.
Before, the details took 12-13% of the click's CPU time: each multi-line box laid its text out two
or three times an entry (to select the old text, to put the cursor back, to scroll to it) and each
single-line box shaped its value twice; now a multi-line box's text is replaced in one edit that
leaves its cursor at the start, laid out only when the box is painted (at most once a turn of the
loop), and a single-line box's value is set and measured only when it differs from what the box
shows. The window's thread makes about 44 system calls an entry (85 before this step and the
records' move onto the engine's thread): the resolution 19 (the registry's file 7, the
configuration's 2, the folders opened and closed 10), the checks 5, the incomplete mark 5, the look
for an archive 4, the hand-over about 10. The configuration's file is looked at once by its name
for each read (translated, opened, looked at and closed before), the drive's folder is opened
without a look first, the levels folder opened as its name is written without a look first, the
entry's folder looked at once by each check from the held folder itself. In pairs with the build
before (2027-01-04 04:37, load 5-6): 199-201 ms a click against 235-237 ms; before the records'
move too (04:20-04:32, load 3-6): 217-253 ms against 262-320 ms.
The copy alone makes about 50 system calls an entry on the engine's thread where `cp -r` makes 16 (the partial
folder and its rename, the containment's opens beneath the held folders, the checks of each item).
The configuration is parsed again only when its file's state (device, inode, size, times) changed;
a file changed within 2 s of its read is kept only within its click. A file system without
a journal, as this machine's, scans past every inode freed in the last seconds for each new one.
The registry's index pass over the 200 MB store (perf, in-process, 2027-01-04, the machine
shared): about 95 ms of CPU time on one processor (120 ms before its own work was lowered), some
eleven times the one read it is measured against; of that, the read from the page cache 16%,
finding the lines that matter (the vector scan 8%, each such line's end 15%), the key lines (the
name's check and fold, the entry) 14%, the hashes 8%, the keys above listed ones (the check
against the keys listed last) 14%, values over several lines 3%, the runs' sort 3%, the loop over
the lines 6%. Spread over 15 threads the pass takes 13-15 ms on the clock in-process (one dd
read: 8-9 ms at the time); at start-up its 13 threads share the machine with the window's build
from the program's start, and a process's first pass also pays for its fresh memory and threads:
it ends 16-20 ms after the start of Main, where the minimal store's first key open comes 7-9 ms
after it, so the first key open waits for the rest. Peak memory above the minimal store: the
index 8.4 MB (0.042 × the store: 1,051,402 entries for 859,788 keys; the store's roots take
turns, so keys above listed ones need entries of their own) and the ranges' read buffers 1 MiB;
the index is never copied.
The file operations list each folder once, through the walk's own descriptor, in the order of its
items on the disk, with no fstatat where the listing's type says enough. A first install fills the
folder it makes under a partial name, each file written directly at its own name inside it, and
renames the folder into place whole; a file written into an existing folder is made unnamed
(O_TMPFILE) and linked into place when complete.
An archive's install reads the archive file in pieces of 256 KiB through libarchive and writes each
block libarchive hands out straight at its offset in the file (no buffer of the program's own, so
its memory is a constant whatever the archive's or a file's size; holes stay holes), each folder of
the entries opened once while its files follow one another, and fills a first install's folder
under a partial name as a copy does.
An install's record is made from the copy's own account of what it wrote
(BM_RecordInstall_FromAccount): each folder the copy made or went into and each file and link it
wrote, a file's size and time as an fstat of the descriptor it wrote through reads them (the time
as the file system keeps it), a link's from one fstatat; the installed folder is not walked again,
and a replacement's account holds the pack's items alone, as the walk kept of what it found, so the
pack is not walked either. Where the account is not whole (an item given another name, a folder
made under the entry's name during a first install and copied into again), or its folder is not
the one that stands under the entry's name afterwards, the record is made by the walk as before
(BM_RecordInstall: an fstatat per item). Either way the file list is written and the levels
folder's index written and flushed to the disk (one fsync); the incomplete mark before the copy is
written without waiting for the disk.
Within a click the entries share one store for the levels folder: the index is read once, each
entry's change is one line appended to the folder's journal (the incomplete mark before the copy
with its partial folder, the installed state after it), the lists are written into one spare file
that the replaced list is exchanged into (no file made or freed for an entry that had a list), and
the journal is folded into the index, flushed to the disk once, when the click ends; every reader
reads the index and the journal together, so a click killed at any moment leaves every entry whose
copy had begun incomplete, its partial folder its own. The
fsync's cost depends on what else the machine is writing (ext4 commits its journal), which widens
the spread of BM_CopyPack_PairedWithCpR on a loaded machine. Verify (BM_Verify_PairedWithDiff_*)
walks the pack and the installed folder together and compares files of equal size in 1 MiB blocks.
BM_Startup_Records starts the program at 32,767 folder entries with 1,000 installed and recorded,
paired with the same start-up without records (the first screen's installed folders compared with
their packs and recorded afresh).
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
        "The spread is the standard deviation over the repetitions, relative to the median.",
        "",
        f"- Machine: {os.cpu_count()} CPUs (nproc), {cpu_model()}",
        f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
        f"- Benchmark library: {context.get('library_build_type', '?')} build of Google Benchmark;"
        f" program built Release",
        "",
        "| figure | measured | baseline (same run) | ratio | spread | target | result |",
        "|---|---|---|---|---|---|---|",
    ]
    for figure, measured, baseline, ratio, spread, target, result, note in rep.rows:
        if note:
            figure = f"{figure} ({note})"
        lines.append(f"| {figure} | {measured} | {baseline} | {ratio} | {spread} | {target} "
                     f"| {result} |")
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
