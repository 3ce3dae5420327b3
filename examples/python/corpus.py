"""A corpus of documents read in parallel, as flat arrays: in threads (orvel.read_arrays runs
without the GIL) and with dask.bag on processes, which return whole pages and documents."""
import glob
import pathlib
import sys
from concurrent.futures import ThreadPoolExecutor

import dask
import dask.bag as db

import orvel


# By default the example corpus of the repository (scripts/make-corpus).
CORPUS = pathlib.Path(__file__).resolve().parents[1] / "corpus"


def main(folder):
    files = sorted(glob.glob(str(pathlib.Path(folder) / "*.orvel")))
    if not files:
        sys.exit(f"corpus.py: no .orvel files in {folder}")
    with ThreadPoolExecutor(max_workers=6) as pool:
        pages = list(pool.map(orvel.read_arrays, files))
    print("threads:", sum(len(p.points) for p in pages), "points")

    bag = db.from_sequence(files, npartitions=8)
    points = bag.map(orvel.read_arrays).map(lambda p: len(p.points)).sum().compute(scheduler="processes")
    print("processes:", points, "points")
    # Pages and documents travel back from the processes (they pickle).
    with dask.config.set(scheduler="processes"):
        first = bag.map(orvel.read).take(1)[0]
    print("first document:", first)


if __name__ == "__main__":  # the processes import this file again
    main(sys.argv[1] if len(sys.argv) > 1 else CORPUS)
