"""The README's Python examples (examples/python/) run as scripts; a dask.distributed cluster of
processes gathers pages and documents."""
import os
import subprocess
import sys

import pytest

import orvel
from conftest import SOURCE_DIR

EXAMPLES = SOURCE_DIR / "examples" / "python"


def run(script, *args, cwd):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (env.get("PYTHONPATH", ""), str(SOURCE_DIR / "tests" / "python")) if p)
    return subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, args)], cwd=cwd, env=env, check=True,
                          capture_output=True, text=True, timeout=300).stdout


def test_the_first_document_and_its_plot(tmp_path):
    pytest.importorskip("matplotlib")
    out = run("first_document.py", tmp_path / "sample.orvel", cwd=tmp_path)
    assert out.startswith("[Stroke(track")
    run("plot.py", tmp_path / "sample.orvel", tmp_path / "sample.png", cwd=tmp_path)
    assert (tmp_path / "sample.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def corpus(tmp_path, n=12):
    doc = orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text())
    (tmp_path / "corpus").mkdir()
    for k in range(n):
        orvel.write(doc).save(tmp_path / "corpus" / f"{k:03}.orvel")
    return doc, tmp_path / "corpus"


def test_a_corpus_in_threads_and_processes(tmp_path):
    pytest.importorskip("dask.bag")
    doc, folder = corpus(tmp_path)
    points = sum(len(s.points) for s in doc.strokes())
    out = run("corpus.py", folder, cwd=tmp_path).splitlines()
    assert out[0] == f"threads: {12 * points} points"
    assert out[1] == f"processes: {12 * points} points"
    assert out[2].startswith("first document: Document(")


def test_a_distributed_cluster_of_processes_gathers_pages_and_documents(tmp_path):
    distributed = pytest.importorskip("distributed")
    doc, folder = corpus(tmp_path, 4)
    files = sorted(str(p) for p in folder.glob("*.orvel"))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        pages = client.gather(client.map(orvel.read_arrays, files))
        docs = client.gather(client.map(orvel.read, files))
    want = orvel.read_arrays(files[0])
    assert all(p == want for p in pages)
    assert all(d == orvel.read(files[0]) for d in docs)


def test_the_corpus_example_reads_the_repository_corpus_by_default(tmp_path):
    pytest.importorskip("dask.bag")
    files = sorted((SOURCE_DIR / "examples" / "corpus").glob("*.orvel"))
    assert len(files) >= 5
    points = sum(len(orvel.read_arrays(f).points) for f in files)
    out = run("corpus.py", cwd=tmp_path).splitlines()
    assert out[0] == f"threads: {points} points"
    # An empty folder is told, not an IndexError.
    (tmp_path / "empty").mkdir()
    with pytest.raises(subprocess.CalledProcessError) as failed:
        run("corpus.py", tmp_path / "empty", cwd=tmp_path)
    assert "no .orvel files in" in failed.value.stderr
