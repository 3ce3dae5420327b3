"""The parse runs without the GIL: documents read on several threads (and in a
dask.bag, as the README shows) give the same trees as one after the other."""
import threading

import numpy as np
import pytest

import orvel


def pages(count):
    rng = np.random.default_rng(3)
    out = []
    for _ in range(count):
        body = [orvel.Container(57, [orvel.Stroke(rng.integers(0, 65536, (30, 2)) / 16,
                                                  rng.integers(0, 256, 30) / 256) for _ in range(200)])]
        out.append(orvel.write(body).data)
    return out


def test_reads_on_threads_agree():
    docs = pages(8)
    expected = [orvel.read(d) for d in docs]
    results = [None] * 32
    reader_of = threading.local()

    def work(i):
        if not hasattr(reader_of, "r"):
            reader_of.r = orvel.Reader()
        results[i] = reader_of.r.read(docs[i % 8]) if i % 2 else orvel.read(docs[i % 8], copy=i % 3 != 0)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(32)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(results[i] == expected[i % 8] for i in range(32))


def test_dask_bag_over_a_folder(tmp_path):
    db = pytest.importorskip("dask.bag")
    for i, data in enumerate(pages(4)):
        (tmp_path / f"page{i}.orvel").write_bytes(data)
    files = sorted(str(p) for p in tmp_path.glob("*.orvel"))
    points = (db.from_sequence(files, npartitions=4)
              .map(orvel.read)
              .map(lambda doc: sum(len(s.points) for s in doc.strokes()))
              .compute(scheduler="threads"))
    assert points == [200 * 30] * 4
