#!/usr/bin/env python3
"""The Python package against the C++ library on the benchmark's ink page.

    python3 bench/python_bench.py --bench build/bench/bin/orvel_bench --module-dir build/bench/python

Saves the ink page (orvel_bench --save-ink-page), times Ink/Parse and
Ink/Write with orvel_bench before and after the Python timings (the machine
is shared: the faster run counts), and times in Python, best of --runs:

  read   orvel.read(page) and every stroke's points and pressure taken
         (Reader: the same on an orvel.Reader kept from run to run, as the C++
         benchmark keeps its parser)
  write  orvel.write(document) of the page read back, whose strokes are numpy
         arrays (Writer: on an orvel.Writer kept from run to run)
  read_arrays, write_arrays  the page as a Page of flat arrays and back
         (against Ink/BulkRead and Ink/BulkWrite; the target: at most 1.3)

and prints the ratios to the C++ times (the target: at most 2).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def cxx_times(bench, runs):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cxx.json")
        subprocess.run([bench, "--benchmark_filter=^Ink/(Parse|Write|BulkRead|BulkWrite)/", "--rounds=1", f"--benchmark_repetitions={runs}",
                        "--benchmark_display_aggregates_only=false", f"--benchmark_out={out}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            results = json.load(f)["benchmarks"]
    best = {}
    for r in results:
        if r.get("run_type") != "iteration":
            continue
        name = "/".join(r["name"].split("/")[:2])
        ms = r["real_time"] / {"ns": 1e6, "us": 1e3, "ms": 1.0}[r["time_unit"]]
        best[name] = min(best.get(name, ms), ms)
    return best


def best_of(runs, work):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best * 1e3


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", required=True, help="the orvel_bench program")
    ap.add_argument("--module-dir", required=True, help="the directory holding the built orvel package")
    ap.add_argument("--runs", type=int, default=20)
    args = ap.parse_args()
    sys.path.insert(0, args.module_dir)
    import orvel

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "ink_page.orvel")
        subprocess.run([args.bench, f"--save-ink-page={path}"], check=True)
        with open(path, "rb") as f:
            page = f.read()

    before = cxx_times(args.bench, 5)

    def read_all(read):
        def work():
            doc = read(page)
            for s in doc.strokes():
                s.points
                s.pressure
        return work

    reader, writer = orvel.Reader(), orvel.Writer()
    document = orvel.read(page)
    strokes = sum(1 for _ in document.strokes())
    arrays = orvel.read_arrays(page)
    timings = {
        "read": best_of(args.runs, read_all(orvel.read)),
        "read (Reader)": best_of(args.runs, read_all(reader.read)),
        "read, copy=False": best_of(args.runs, read_all(lambda d: orvel.read(d, copy=False))),
        "write": best_of(args.runs, lambda: orvel.write(document)),
        "write (Writer)": best_of(args.runs, lambda: writer.write(document)),
        "read_arrays": best_of(args.runs, lambda: orvel.read_arrays(page)),
        "write_arrays": best_of(args.runs, lambda: orvel.write_arrays(arrays)),
    }
    after = cxx_times(args.bench, 5)
    cxx = {k: min(before[k], after[k]) for k in before}

    print(f"\nPython package on the ink page ({strokes} strokes, {len(page)} bytes), best of {args.runs}:")
    print("| what | ms/doc | C++ ms/doc | ratio |")
    print("| --- | --- | --- | --- |")
    for name, ms in timings.items():
        base = {"read_arrays": cxx["Ink/BulkRead"], "write_arrays": cxx["Ink/BulkWrite"]}.get(
            name, cxx["Ink/Parse"] if name.startswith("read") else cxx["Ink/Write"])
        print(f"| {name} | {ms:.3f} | {base:.3f} | {ms / base:.2f} |")
    print("(C++: Ink/Parse and Ink/Write, or Ink/BulkRead and Ink/BulkWrite for the arrays, the faster of the runs "
          "before and after; target ratio <= 2, <= 1.3 for the arrays)")


if __name__ == "__main__":
    main()
