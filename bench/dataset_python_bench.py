"""to_stroke3 of a page against numpy's diff over the same flat arrays (docs/performance.md,
"Data-set import"): interleaved rounds, medians with the lowest and highest ratio.

    python bench/dataset_python_bench.py [--module-dir build/bench/python] [--rounds 15]
"""
import argparse
import json
import random
import sys
import tempfile
import time
from pathlib import Path

parser = argparse.ArgumentParser()
parser.add_argument("--module-dir", default="build/bench/python")
parser.add_argument("--rounds", type=int, default=15)
parser.add_argument("--drawings", type=int, default=20000)
args = parser.parse_args()
sys.path.insert(0, args.module_dir)
import numpy as np  # noqa: E402

import orvel  # noqa: E402

rng = random.Random(1)
with tempfile.TemporaryDirectory() as tmp:
    path = Path(tmp) / "set.ndjson"
    with open(path, "w") as f:
        for k in range(args.drawings):
            strokes = []
            for _ in range(rng.randint(4, 20)):
                m = rng.randint(10, 60)
                strokes.append([[rng.randint(0, 255) for _ in range(m)], [rng.randint(0, 255) for _ in range(m)]])
            f.write(json.dumps({"word": "cat", "key_id": str(k), "drawing": strokes}) + "\n")
    page = orvel.import_file(path)[0].page

points, offsets = page.points, page.offsets


def stroke3():
    return page.to_stroke3(flat=True)


def numpy_diff():
    return np.diff(points, axis=0)


ratios, times = [], {"to_stroke3": [], "numpy_diff": []}
for r in range(args.rounds):
    order = [("to_stroke3", stroke3), ("numpy_diff", numpy_diff)]
    random.Random(r).shuffle(order)
    got = {}
    for name, f in order:
        t = time.perf_counter()
        f()
        got[name] = time.perf_counter() - t
        times[name].append(got[name])
    ratios.append(got["to_stroke3"] / got["numpy_diff"])
ratios.sort()
print(f"{len(points)} points, {len(offsets) - 1} strokes, {args.drawings} drawings")
for name, t in times.items():
    t.sort()
    print(f"{name:12} median {t[len(t) // 2] * 1e3:7.2f} ms [{t[0] * 1e3:.2f}, {t[-1] * 1e3:.2f}]")
print(f"to_stroke3 / numpy diff: {ratios[len(ratios) // 2]:.2f} x [{ratios[0]:.2f}, {ratios[-1]:.2f}] over "
      f"{len(ratios)} rounds (goal <= 1.3 x)")
