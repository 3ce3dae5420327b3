"""orvel.read, orvel.write, the node tree and the JSON form, on the sample and on
random documents, against the orvel tool."""

import re

import numpy as np
import pytest
from hypothesis import given

import orvel
from conftest import SOURCE_DIR, as_read, documents, run_tool


def test_sample_strokes_carry_their_attributes_and_transform(sample):
    doc = orvel.read(sample)
    strokes = list(doc.strokes())
    assert [s.kind for s in strokes] == ["track"] * 4 + ["outline"] * 2
    assert strokes[0].points.shape == (11, 2) and strokes[0].points.dtype == np.float32
    assert strokes[0].pressure.dtype == np.float32 and strokes[4].verbs.dtype == np.uint8
    assert strokes[0].points[0].tolist() == [20.0, 42.0]
    assert strokes[0].attributes == orvel.Attributes(1719439, 2.5)
    assert strokes[4].attributes == orvel.Attributes(13382451)
    assert all(s.transform == (1.5, 0.0, 20.0, 0.0, 1.5, 30.0) for s in strokes)
    assert strokes[0].transformed_points()[0].tolist() == [1.5 * 20 + 20, 1.5 * 42 + 30]
    images, texts = doc.images(), doc.texts()
    assert len(images) == 1 and images[0].data.startswith(b"\x89PNG")
    assert [t.text for t in texts] == ["ink"]


def test_traces_without_pressure_are_strokes(tool, tmp_path):
    # from-inkml writes a trace with X and Y only as a bare points record (50).
    fixture = SOURCE_DIR / "tests" / "tools" / "fixtures" / "inkml" / "pressureless.inkml"
    path = tmp_path / "pressureless.orvel"
    made = run_tool(tool, "from-inkml", str(fixture), "-o", str(path))
    assert made.returncode == 0, made.stderr
    traces = [[[float(v) for v in p.split()] for p in t.split(",")]
              for t in re.findall(r"<trace[^>]*>([^<]*)</trace>", fixture.read_text())]
    for copy in (True, False):
        doc = orvel.read(path, copy=copy)
        strokes = list(doc.strokes())
        assert len(strokes) == len(traces)
        assert all(isinstance(s, orvel.Points) and isinstance(s, orvel.Stroke) for s in strokes)
        assert [(s.kind, s.tag, s.pressure, s.verbs) for s in strokes] == [("points", 50, None, None)] * len(traces)
        # With the transform that from-inkml chose, the points are the trace's own values.
        assert all(s.transform is not None for s in strokes)
        for s, t in zip(strokes, traces):
            assert s.points.dtype == np.float32 and s.points.shape == (len(t), 2)
            assert np.allclose(s.transformed_points(), t, atol=1e-3)
        assert orvel.write(doc).data == path.read_bytes()


def test_points_nodes_are_strokes_under_their_attributes_and_transform():
    line = orvel.Points([[1, 2], [3, 4]], attributes=orvel.Attributes(9), transform=(1, 0, 0, 0, 1, 0))
    assert line.kind == "points" and line.pressure is None and line.verbs is None
    assert line == orvel.Points([[1, 2], [3, 4]]) != orvel.Stroke([[1, 2], [3, 4]], [0.5, 0.5])
    body = [
        orvel.Points([[9, 9]], tag=67),
        orvel.Container(57, [
            orvel.Transform((2, 0, 10, 0, 2, 20)),
            orvel.Stroke([[1, 1], [2, 2]], [0.5, 0.5]),
            orvel.Attributes(255, 1.5),
            line,
            orvel.Container(58, [orvel.Points([[5, 6]]), orvel.Stroke([[1, 1], [2, 2], [3, 3]], verbs=[0, 1, 4])]),
        ]),
    ]
    doc = orvel.read(orvel.write(body).data)
    assert doc == orvel.Document(body)
    strokes = list(doc.strokes())
    assert [(s.kind, s.tag, len(s.points)) for s in strokes] == [
        ("points", 67, 1), ("track", 84, 2), ("points", 50, 2), ("points", 50, 1), ("outline", 83, 3)]
    assert strokes[0].transform is None and strokes[0].attributes is None
    assert all(s.transform == (2.0, 0.0, 10.0, 0.0, 2.0, 20.0) for s in strokes[1:])
    assert all(s.attributes == orvel.Attributes(255, 1.5) for s in strokes[1:])
    assert strokes[2].transformed_points().tolist() == [[12.0, 24.0], [16.0, 28.0]]
    assert list(doc.body[1].strokes()) == strokes[1:]
    assert "Points(tag=50, 2 points, attributes=" in repr(strokes[2])


def test_sample_writes_back_byte_for_byte(sample):
    doc = orvel.read(sample)
    written = orvel.write(doc)
    assert written.data == sample.read_bytes()
    assert written.images == (sample.parent / "sample.orvel.images").read_bytes()
    assert written.texts == (sample.parent / "sample.orvel.texts").read_bytes()
    assert orvel.Writer().write(doc) == written


def test_pools_given_as_bytes_or_found_beside_the_file(sample):
    data = sample.read_bytes()
    images = (sample.parent / "sample.orvel.images").read_bytes()
    texts = (sample.parent / "sample.orvel.texts").read_bytes()
    assert orvel.read(data, images, texts) == orvel.read(sample) == orvel.read(str(sample))
    assert orvel.read(bytearray(data), memoryview(images), np.frombuffer(texts, np.uint16)) == orvel.read(sample)
    # Without the pools the sources do not read.
    with pytest.raises(orvel.DocumentError):
        orvel.read(data)


def test_json_form_agrees_with_the_tool(sample, tool):
    doc = orvel.read(sample)
    printed = run_tool(tool, "to-json", str(sample)).stdout.decode()
    assert doc.to_json() == printed
    assert orvel.from_json(printed) == doc
    assert orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text()) == doc


def test_saved_documents_read_in_the_tool(tmp_path, sample, tool):
    path = tmp_path / "copy.orvel"
    orvel.write(orvel.read(sample)).save(path)
    assert path.read_bytes() == sample.read_bytes()
    assert run_tool(tool, "to-json", str(path)).stdout == run_tool(tool, "to-json", str(sample)).stdout


@given(documents)
def test_random_documents_read_back_the_same(doc):
    written = orvel.write(doc)
    back = orvel.read(written.data, written.images, written.texts)
    expected = as_read(doc)
    assert back == expected
    # And write again to the same bytes (those of the document as read: an
    # integer and a fractional attribute record in a row come back as one).
    assert orvel.write(back) == orvel.write(expected)


@given(documents)
def test_random_documents_agree_with_the_tool(tool, tmp_path_factory, doc):
    work = tmp_path_factory.mktemp("random")
    path = work / "doc.orvel"
    written = orvel.write(doc)
    written.save(path)
    text = doc.to_json()
    printed = run_tool(tool, "to-json", str(path))
    assert printed.returncode == 0, printed.stderr
    assert printed.stdout.decode() == text
    (work / "doc.json").write_text(text)
    made = run_tool(tool, "from-json", str(work / "doc.json"), "-o", str(work / "back.orvel"))
    assert made.returncode == 0, made.stderr
    assert (work / "back.orvel").read_bytes() == written.data
    assert orvel.from_json(text) == as_read(doc)


def _with(node, **fields):
    for k, v in fields.items():
        setattr(node, k, v)
    return node


BAD_NODES = [
    # (node at the top level, exception, words of the message)
    (orvel.Value(300, 1), ValueError, "outside 0 to 255"),
    (orvel.Value(100, 1.5), TypeError, "must be an int"),
    (orvel.Value(100, 2**32), ValueError, "outside"),
    (orvel.Value(112, "x"), TypeError, "real number"),
    (orvel.Value(112, 1e39), ValueError, "float range"),
    (orvel.Value(200, 5), TypeError, "must be bytes"),
    (orvel.Value(57, 1), ValueError, "does not take a value"),
    (orvel.Container(100, []), ValueError, "does not take children"),
    (_with(orvel.Container(57), children=5), TypeError, "children must be a sequence"),
    (orvel.Container(72, []), ValueError, "candidate (72) at the top level"),
    (orvel.Stroke([[1, 2]], verbs=[1]), ValueError, "outline at the top level"),
    (orvel.Stroke([[1, 2]], [2.0]), ValueError, "pressure[0]: 2 is outside 0 to 1"),
    (orvel.Stroke([[4096, 2]], [0.5]), ValueError, "points[0]: 4096 is outside"),
    (orvel.Stroke([[1, np.nan]], [0.5]), ValueError, "nan is outside"),
    (orvel.Stroke(np.zeros((0, 2)), [0.5]), ValueError, "at least one point"),
    (orvel.Points([[1, 2]], tag=84), ValueError, "bare points (50 or 67)"),
    (orvel.Points([[4096, 2]]), ValueError, "points[0]: 4096 is outside"),
    (orvel.Points(np.zeros((0, 2))), ValueError, "at least one point"),
    (orvel.Rect((1, 2, 3)), ValueError, "needs 4 numbers"),
    (orvel.Rect((1, 2, 3, 5000)), ValueError, "outside its range"),
    (orvel.Text(""), ValueError, "empty text"),
    (_with(orvel.Image(b""), data="abc"), TypeError, "must be bytes"),
    ("not a node", TypeError, "not a document node"),
]


@pytest.mark.parametrize("node,error,words", BAD_NODES, ids=[repr(n[0]) for n in BAD_NODES])
def test_bad_nodes_are_refused_with_their_path(node, error, words):
    with pytest.raises(error) as e:
        orvel.write([orvel.Value(100, 1), node])
    assert "body[1]" in str(e.value) and words in str(e.value)


def test_bad_nodes_deep_inside_name_their_path():
    bad = orvel.Stroke([[1, 2]], [0.5])
    bad.verbs = None
    bad.pressure = np.array(["x"])
    doc = [orvel.Container(57, [orvel.Value(100, 1), orvel.Container(58, [bad])])]
    with pytest.raises(TypeError, match=r"body\[0\]\.children\[1\]\.children\[0\]\.pressure"):
        orvel.write(doc)
    with pytest.raises(ValueError, match="without a value"):
        orvel.write([orvel.Container(57, [orvel.Attributes()])])


def test_arguments_of_read_are_checked():
    for args, error in [(("not a file ever",), OSError), ((12,), TypeError), ((b"\0\0", "images"), TypeError),
                        ((b"\0\0", None, b"odd"), orvel.DocumentError)]:
        with pytest.raises(error):
            orvel.read(*args)
    with pytest.raises(ValueError, match="not the JSON form"):
        orvel.from_json('{"body": [{"tag": 57, "int": 1}]}')


def test_deep_nesting_reads_writes_and_converts():
    # Each container's end copies its payload into its parent's, so writing costs
    # depth squared: a few seconds here, a minute under ASan.
    depth = 100000
    doc = orvel.Container(57, [orvel.Stroke([[1, 1]], [0.5])])
    for _ in range(depth - 1):
        doc = orvel.Container(57, [doc])
    written = orvel.write([doc])
    back = orvel.read(written.data)
    assert len(list(back.strokes())) == 1
    # The JSON form writes the document again and walks it with the tool's code.
    assert back.to_json().count('"children"') == depth
    # One level more does not read back: it is refused, as is a container that holds itself.
    with pytest.raises(ValueError, match="nest deeper"):
        orvel.write([orvel.Container(57, [doc])])
    loop = orvel.Container(57, [])
    loop.children.append(loop)
    with pytest.raises(ValueError, match="holds itself"):
        orvel.write([loop])
    with pytest.raises(ValueError, match="holds itself"):
        list(orvel.Document([loop]).strokes())
    loop.children.clear()
