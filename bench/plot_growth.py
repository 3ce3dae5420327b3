#!/usr/bin/env python3
"""Plots the growth families' write cost per unit against the document size.

    bench/plot_growth.py OUT.png [LABEL=]FILE.csv ...

Each FILE.csv is what `orvel_bench --growth_csv=FILE` writes (family, units,
round, ns per unit); with several files (for example a run before and one
after a change, labelled before=... after=...) their lines share the plot.
The line is the median over the rounds, the band the lowest to the highest
round. Without matplotlib the plot is skipped with a note.
"""
import csv
import statistics
import sys
from collections import defaultdict


def read_samples(path):
    samples = defaultdict(lambda: defaultdict(list))
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            samples[row["family"]][int(row["units"])].append(float(row["ns_per_unit"]))
    return samples


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("plot_growth: matplotlib missing (scripts/install-deps bench), no plot")
        return 0
    out, inputs = argv[1], argv[2:]
    runs = []
    for item in inputs:
        label, _, path = item.rpartition("=")
        runs.append((label, read_samples(path)))
    families = sorted({family for _, samples in runs for family in samples})
    fig, axes = plt.subplots(1, len(families), figsize=(4.2 * len(families), 3.6), squeeze=False)
    for axis, family in zip(axes[0], families):
        for label, samples in runs:
            by_size = samples.get(family)
            if not by_size:
                continue
            sizes = sorted(by_size)
            median = [statistics.median(by_size[s]) for s in sizes]
            low = [min(by_size[s]) for s in sizes]
            high = [max(by_size[s]) for s in sizes]
            (line,) = axis.plot(sizes, median, marker="o", label=label or None)
            axis.fill_between(sizes, low, high, color=line.get_color(), alpha=0.2)
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_title(family)
        axis.set_xlabel("units in the document")
        axis.set_ylabel("ns per unit written")
        axis.grid(True, which="both", alpha=0.3)
        if any(label for label, _ in runs):
            axis.legend()
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    print(f"plot_growth: wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
