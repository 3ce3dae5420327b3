#!/usr/bin/env python3
"""The Python package against the C++ library on the benchmark's ink page.

    python3 bench/python_bench.py --bench build/bench/bin/orvel_bench --module-dir build/bench/python

Saves the ink page (orvel_bench --save-ink-page) and times in Python,
against Ink/Parse and Ink/Write of orvel_bench:

  read   orvel.read(page) and every stroke's points and pressure taken
         (Reader: the same on an orvel.Reader kept from run to run, as the C++
         benchmark keeps its parser)
  write  orvel.write(document) of the page read back, whose strokes are numpy
         arrays (Writer: on an orvel.Writer kept from run to run)
  read_arrays, write_arrays  the page as a Page of flat arrays and back
         (against Ink/BulkRead and Ink/BulkWrite; the target: at most 1.3)

and prints the ratios to the C++ times, in interleaved rounds (each round
runs the C++ entry points once, then every Python one): medians over the
rounds with their spread. Then reads corpora of small documents and of 100 KB pages with
orvel.read_arrays in 1 to 6 threads, a call per document and in batches
(orvel.read_arrays_many), with the page faults per document.
"""
import argparse
import json
import os
import subprocess
import sys
import resource
import statistics
import tempfile
import threading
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


def median_of(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def faults():
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt


def corpus_of(orvel, page, strokes_per_document, points_per_stroke, documents):
    """Small documents cut from the ink page's strokes, as a corpus of characters would be."""
    strokes = list(orvel.read(page).strokes())
    out = []
    k = 0
    while len(out) < documents:
        chunk = [strokes[(k + j) % len(strokes)] for j in range(strokes_per_document)]
        k += strokes_per_document
        body = [orvel.Container(57, [orvel.Stroke(s.points[:points_per_stroke], pressure=s.pressure[:points_per_stroke])
                                     for s in chunk])]
        out.append(orvel.write(orvel.Document(body)).data)
    return out


def threaded(workers, corpus, read_part):
    """Documents per second reading the corpus split between `workers` threads, and page faults per document."""
    parts = [corpus[i::workers] for i in range(workers)]
    threads = [threading.Thread(target=read_part, args=(part,)) for part in parts]
    before = faults()
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    seconds = time.perf_counter() - start
    return len(corpus) / seconds, (faults() - before) / len(corpus)


def spread(values, fmt="{:.3f}"):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))} .. {fmt.format(max(values))})"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", required=True, help="the orvel_bench program")
    ap.add_argument("--module-dir", required=True, help="the directory holding the built orvel package")
    ap.add_argument("--runs", type=int, default=10, help="timed runs of each entry point in a round")
    ap.add_argument("--rounds", type=int, default=5, help="rounds, each timing the C++ entry points and then Python's")
    args = ap.parse_args()
    sys.path.insert(0, args.module_dir)
    import orvel

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "ink_page.orvel")
        subprocess.run([args.bench, f"--save-ink-page={path}"], check=True)
        with open(path, "rb") as f:
            page = f.read()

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
    entries = {
        "read": read_all(orvel.read),
        "read (Reader)": read_all(reader.read),
        "read, copy=False": read_all(lambda d: orvel.read(d, copy=False)),
        "write": lambda: orvel.write(document),
        "write (Writer)": lambda: writer.write(document),
        "read_arrays": lambda: orvel.read_arrays(page),
        "write_arrays": lambda: orvel.write_arrays(arrays),
    }
    base_of = {"read_arrays": "Ink/BulkRead", "write_arrays": "Ink/BulkWrite"}
    ratios = {name: [] for name in entries}
    times = {name: [] for name in entries}
    cxx_all = {}
    for _ in range(args.rounds):
        cxx = cxx_times(args.bench, 1)
        for k, v in cxx.items():
            cxx_all.setdefault(k, []).append(v)
        for name, work in entries.items():
            ms = median_of(args.runs, work)
            base = cxx[base_of.get(name, "Ink/Parse" if name.startswith("read") else "Ink/Write")]
            times[name].append(ms)
            ratios[name].append(ms / base)

    print(f"\nPython package on the ink page ({strokes} strokes, {len(page)} bytes), {args.rounds} interleaved "
          f"rounds, median of {args.runs} runs each; medians over the rounds (min .. max):")
    print("| what | ms/doc | C++ ms/doc | ratio |")
    print("| --- | --- | --- | --- |")
    for name in entries:
        base = base_of.get(name, "Ink/Parse" if name.startswith("read") else "Ink/Write")
        print(f"| {name} | {spread(times[name])} | {spread(cxx_all[base])} (`{base}`) | {spread(ratios[name], '{:.2f}')} |")
    before = faults()
    for _ in range(20):
        orvel.read_arrays(page)
    print(f"read_arrays, warm: {(faults() - before) / 20:.1f} page faults per call")

    # Corpora of small documents (20 strokes of 16 points, 200 strokes of 20 points) and of pages
    # of about 100 KB (1,000 strokes of 20 points) read in threads: a call per document, and
    # orvel.read_arrays_many on batches of 32.
    def per_call(part):
        for d in part:
            orvel.read_arrays(d)

    def held(part):
        # A call of about the same length that holds the GIL throughout: what threads that
        # never release it give (the interpreter's own switching between them).
        for d in part:
            d.count(b"\0")

    def batched(part):
        for k in range(0, len(part), 32):
            orvel.read_arrays_many(part[k:k + 32])

    for per_document, points, count in ((20, 16, 20000), (200, 20, 4000), (1000, 20, 2000)):
        corpus = corpus_of(orvel, page, per_document, points, count)
        size = statistics.median(len(d) for d in corpus)
        for label, read_part in (("read_arrays", per_call), ("read_arrays_many, 32 a call", batched),
                                 ("bytes.count, holding the GIL (reference)", held)):
            rates = {w: [] for w in (1, 2, 4, 6)}
            fault_rates = []
            threaded(1, corpus, read_part)  # warm
            for _ in range(args.rounds):
                for w in rates:
                    rate, f = threaded(w, corpus, read_part)
                    rates[w].append(rate)
                    fault_rates.append(f)
            print(f"\n{label} in threads, {count} documents of {per_document} strokes ({size:.0f} bytes), "
                  f"documents/s, median of {args.rounds} interleaved rounds (min .. max); "
                  f"page faults per document at most {max(fault_rates):.2f}:")
            print("| threads | documents/s | × one thread |")
            print("| --- | --- | --- |")
            one = statistics.median(rates[1])
            for w, r in rates.items():
                print(f"| {w} | {spread(r, '{:,.0f}')} | {statistics.median(r) / one:.2f} |")


if __name__ == "__main__":
    main()
