"""Documents, nodes and pages that workers can return (pickling, deep copies), and the
arguments and documents the package refuses."""
import copy
import pickle

import numpy as np
import pytest
from hypothesis import given

import orvel
from conftest import SOURCE_DIR, documents


def sample():
    return orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text())


@given(documents)
def test_documents_pickle_and_copy(doc):
    for again in (pickle.loads(pickle.dumps(doc)), copy.deepcopy(doc)):
        assert again == doc
        assert orvel.write(again) == orvel.write(doc)


def test_every_node_kind_pickles_with_what_it_is_under():
    doc = sample()
    nodes = list(doc.walk())
    kinds = {type(n) for n in nodes}
    assert {orvel.Container, orvel.Image, orvel.Text} <= kinds
    for n in nodes + list(doc.strokes()) + [orvel.Event(orvel.VALUE, 100, orvel.VALUE_INT, 3)]:
        for again in (pickle.loads(pickle.dumps(n)), copy.deepcopy(n)):
            assert type(again) is type(n) and again == n
            if isinstance(n, orvel.Stroke):
                assert again.attributes == n.attributes and again.transform == n.transform
    read = orvel.read(*orvel.write(doc), copy=False)
    stroke = next(read.strokes())
    assert pickle.loads(pickle.dumps(stroke)) == stroke  # read-only views pickle as their values


def test_written_pools_are_bytes_even_when_empty():
    w = orvel.write(orvel.Document([orvel.Value(100, 1)]))
    assert w.images == b"" and w.texts == b""
    assert orvel.Writer().write(orvel.Document([])).images == b""


@pytest.mark.parametrize("call", [
    lambda: orvel.read(None),
    lambda: orvel.Reader().read(None),
    lambda: orvel.read_arrays(None),
])
def test_none_where_a_document_is_needed_is_a_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_write_bytes_refuses_none():
    s = orvel.Serializer()
    s.start_document()
    with pytest.raises(TypeError):
        s.write_bytes(130, None)


def test_an_odd_text_pool_beside_a_path_is_a_damaged_document(tmp_path):
    path = tmp_path / "doc.orvel"
    orvel.write(sample()).save(path)
    with open(str(path) + ".texts", "ab") as f:
        f.write(b"\x00")
    for read in (orvel.read, orvel.read_arrays):
        with pytest.raises(orvel.DocumentError) as e:
            read(path)
        assert "16-bit units" in e.value.message and e.value.offset is None


def test_a_track_needs_one_pressure_value_per_point():
    track = orvel.Stroke(np.zeros((3, 2)), pressure=[0.5])
    with pytest.raises(ValueError, match=r"body\[0\]\.children\[0\]\.pressure: 1 values for 3 points"):
        orvel.write([orvel.Container(57, [track])])


def test_attributes_name_colour_transparency_and_width():
    a = orvel.Attributes(int=0x801A3C8F - (1 << 32), fraction=2.5)
    assert (a.color, a.alpha, a.width) == (0x1A3C8F, 0x80, 2.5)
    assert (orvel.Attributes().color, orvel.Attributes().alpha, orvel.Attributes().width) == (None, None, None)
    s = next(sample().strokes())
    assert s.attributes.color == 0x1A3C8F and s.attributes.width == 2.5
