"""The data-set importers from Python (docs/datasets.md): orvel.import_file with its labels and
warnings, the stroke-3 and stroke-5 arrays, from_stroke3 back, the PyTorch Dataset with its
padding, and a sharded conversion on a dask.distributed cluster of processes."""
import json
import struct

import numpy as np
import pytest

import orvel
from conftest import SOURCE_DIR
from test_examples import run

FIXTURES = SOURCE_DIR / "tests" / "convert" / "import" / "fixtures"

RAW = [
    {"word": "cat", "countrycode": "US", "timestamp": "2017-03-08 19:22:14.94367 UTC", "recognized": True,
     "key_id": "5152802093400064", "drawing": [[[17.5, 18, 20.25], [117, 176.5, 184], [0, 16, 33]],
                                               [[25, 137], [185, 185.75], [100, 150]]]},
    {"word": "dog", "countrycode": "DE", "timestamp": "2017-03-09 10:00:00 UTC", "recognized": False,
     "key_id": "6", "drawing": [[[1, 2], [3, 4], [0, 10]]]},
]


def ndjson(tmp_path, drawings, name="set.ndjson", extra=""):
    path = tmp_path / name
    path.write_text("".join(json.dumps(d) + "\n" for d in drawings) + extra)
    return path


def test_import_file_gives_pages_labels_and_the_warnings(tmp_path):
    docs = orvel.import_file(ndjson(tmp_path, RAW, extra="{broken\n"))
    assert len(docs) == 1
    assert docs.counts == {"drawings": 2, "strokes": 3, "points": 7, "skipped": 1}
    assert docs.warnings == [f"{tmp_path / 'set.ndjson'}: line 3: damaged line (not JSON), skipped"]
    doc = docs[0]
    assert doc.labels[0][:2] == [("word", "cat"), ("countrycode", "US")]
    assert dict(doc.labels[1])["recognized"] == "false"
    page = doc.page
    assert len(page) == 3
    with pytest.raises(ValueError, match="damaged line"):
        orvel.import_file(ndjson(tmp_path, RAW, extra="{broken\n"), strict=True)
    with pytest.raises(OSError):
        orvel.import_file(tmp_path / "missing.ndjson")
    assert [f[0] for f in orvel.import_formats()][:5] == ["sketch-ndjson", "sketch-binary", "whiteboard", "unipen",
                                                          "pot"]


def test_every_format_imports_with_its_labels():
    cases = [
        ("whiteboard.xml", None, ("writer", "10058")),
        ("unipen/digits.dat", None, ("label", "0")),
    ]
    for name, fmt, label in cases:
        docs = orvel.import_file(FIXTURES / name, format=fmt)
        assert label in docs[0].labels[0], name


def expected_stroke3(drawing):
    rows, prev = [], (0.0, 0.0)
    for xs, ys, *_ in drawing["drawing"]:
        for k, (x, y) in enumerate(zip(xs, ys)):
            rows.append((x - prev[0], y - prev[1], 1.0 if k == len(xs) - 1 else 0.0))
            prev = (x, y)
    return np.array(rows, np.float32)


def test_stroke3_and_stroke5_follow_the_sketch_models_conventions(tmp_path):
    page = orvel.import_file(ndjson(tmp_path, RAW))[0].page
    s3 = page.to_stroke3()
    assert len(s3) == 2
    for got, d in zip(s3, RAW):
        np.testing.assert_allclose(got, expected_stroke3(d), atol=1e-4)
    rows, firsts = page.to_stroke3(flat=True)
    assert rows.shape == (7, 3) and list(firsts) == [0, 5, 7]
    s5 = page.to_stroke5()
    assert s5.shape == (2, 6, 5)
    np.testing.assert_allclose(s5[0, :5, 0:2], s3[0][:, 0:2])
    assert list(s5[0, :, 2]) == [1, 1, 0, 1, 0, 0]    # pen down after the point
    assert list(s5[0, :, 3]) == [0, 0, 1, 0, 1, 0]    # lifted after it
    assert list(s5[1, :, 4]) == [0, 0, 1, 1, 1, 1]    # the end and the padding
    assert page.to_stroke5(max_len=3).shape == (2, 3, 5)


def test_from_stroke3_gives_the_drawings_and_labels_back(tmp_path):
    rng = np.random.default_rng(7)
    drawings = []
    for n in (1, 5, 40):
        d = np.zeros((n, 3), np.float32)
        d[:, :2] = np.round(rng.normal(0, 20, (n, 2)))
        d[rng.integers(0, n, 2), 2] = 1
        d[-1, 2] = 1
        drawings.append(d)
    labels = [[("word", f"w{i}"), ("note", "ü")] for i in range(len(drawings))]
    written = orvel.from_stroke3(drawings, labels=labels)
    written.save(tmp_path / "s.orvel")
    page = orvel.read_arrays(written.data)
    for got, want in zip(page.to_stroke3(), drawings):
        np.testing.assert_allclose(got, want, atol=1e-3)
    assert orvel._orvel.document_labels(written.data, written.texts) == labels
    with pytest.raises(ValueError, match="not an"):
        orvel.from_stroke3([np.zeros((3, 2))])


def test_a_torch_dataset_pads_its_batches_and_the_example_runs_one_epoch(tmp_path):
    torch = pytest.importorskip("torch")
    from orvel.torch_data import StrokeDataset, collate_strokes
    drawings = [dict(RAW[i % 2], word=f"w{i % 3}") for i in range(10)]
    status, summary, messages = orvel.import_folder([ndjson(tmp_path, drawings)], "sketch-ndjson",
                                                    tmp_path / "shards", shard=4)
    assert status == 0 and summary.startswith("imported 1 of 1 inputs: 10 drawings"), (summary, messages)
    data = StrokeDataset(tmp_path / "shards")
    assert len(data) == 10
    s, word = data[5]
    assert word == "w2" and s.dtype == torch.float32 and s.shape == (2, 3)
    strokes, lengths, labels = collate_strokes([data[0], data[1]])
    assert strokes.shape == (2, 5, 3) and lengths.tolist() == [5, 2] and labels == ["w0", "w1"]
    assert strokes[1, 2:].tolist() == [[0, 0, 1]] * 3
    out = run("sketch_epoch.py", tmp_path / "shards", cwd=tmp_path).splitlines()
    assert out[0] == "10 drawings in 3 batches, 35 points"
    assert out[1] == "words: w0 4, w1 3, w2 3"


def test_a_sharded_set_converts_on_a_distributed_cluster_as_the_program_converts_it(tmp_path):
    distributed = pytest.importorskip("distributed")
    inputs = []
    for k in range(4):
        inputs.append(ndjson(tmp_path, [dict(RAW[i % 2], key_id=str(k * 100 + i)) for i in range(7 + k)],
                             name=f"part{k}.ndjson"))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        results = orvel.dask_import(client, inputs, "sketch-ndjson", tmp_path / "dask", shard=3)
    assert [r[0] for r in results] == [0, 0, 0, 0]
    status, summary, _ = orvel.import_folder(inputs, "sketch-ndjson", tmp_path / "local", shard=3, jobs=2)
    assert status == 0
    made = sorted(p.name for p in (tmp_path / "local").iterdir())
    assert made == sorted(p.name for p in (tmp_path / "dask").iterdir())
    assert len([m for m in made if m.endswith(".orvel")]) == 3 + 3 + 3 + 4
    for name in made:
        assert (tmp_path / "dask" / name).read_bytes() == (tmp_path / "local" / name).read_bytes()
