"""orvel.read_arrays, Page and orvel.write_arrays: the library's bulk page interface from Python."""
import copy
import pickle
import threading

import numpy as np
import pytest
from hypothesis import given

import orvel
from conftest import SOURCE_DIR, documents


def sample_written():
    return orvel.write(orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text()))


def same_as_strokes(page, doc):
    """The page holds Document.strokes() of the same document, with what each is under."""
    strokes = list(doc.strokes())
    assert len(page) == len(strokes)
    for i, s in enumerate(strokes):
        got = page.stroke(i)
        assert got == s
        assert type(got) is type(s) and page.tag[i] == s.tag
        assert got.attributes == s.attributes
        assert np.array_equal(page.points[page.offsets[i]:page.offsets[i + 1]], s.points)
        if s.tag == orvel.TAG_TRACK and len(s.pressure) == len(s.points):
            assert np.array_equal(page.pressure[page.offsets[i]:page.offsets[i + 1]], s.pressure)
        else:
            assert np.isnan(page.pressure[page.offsets[i]:page.offsets[i + 1]]).all()
        a = s.attributes
        assert page.color[i] == (a.int & 0xFFFFFF if a is not None and a.int is not None else -1)
        assert page.alpha[i] == ((a.int & 0xFFFFFFFF) >> 24 if a is not None and a.int is not None else -1)
        want_width = a.fraction if a is not None and a.fraction is not None else np.nan
        assert np.array_equal(page.width[i], np.float32(want_width), equal_nan=True)
        assert got.transform == s.transform
        if s.transform is None:
            assert np.isnan(page.transform[i]).all()
        else:
            assert tuple(page.transform[i]) == s.transform


def test_the_sample_reads_as_its_strokes():
    w = sample_written()
    page = orvel.read_arrays(w.data, w.images, w.texts)
    assert page.points.dtype == np.float32 and page.points.shape == (int(page.offsets[-1]), 2)
    assert page.offsets.dtype == np.int64 and page.offsets[0] == 0
    assert page.tag.dtype == np.uint8 and page.transform.shape == (len(page), 6)
    assert page.container_tag[0] == orvel.ROOT_TAG and page.container_parent[0] == -1
    same_as_strokes(page, orvel.read(w.data, w.images, w.texts))


@pytest.mark.parametrize("body", [
    [orvel.Transform((0, 0, 0, 0, 0, 0)), orvel.Points([(0, 0)])],
    [orvel.Container(57, [orvel.Attributes(0x7F00FF00, 2.5), orvel.Points([(1, 2), (3, 4)], tag=67)])],
    [orvel.Container(57, [orvel.Transform((2, 0, 1, 0, 2, 1)), orvel.Attributes(None, 1.0),
                          orvel.Points([(5, 6)]), orvel.Stroke([(1, 1)], pressure=[0.5])])],
])
def test_bare_points_carry_what_they_are_under(body):
    w = orvel.write(orvel.Document(body))
    same_as_strokes(orvel.read_arrays(w.data, w.images, w.texts), orvel.read(w.data, w.images, w.texts))


@given(documents)
def test_random_documents_read_as_their_strokes(doc):
    w = orvel.write(doc)
    same_as_strokes(orvel.read_arrays(w.data, w.images, w.texts), orvel.read(w.data, w.images, w.texts))


@given(documents)
def test_pages_written_read_back_the_same(doc):
    w = orvel.write(doc)
    page = orvel.read_arrays(w.data, w.images, w.texts)
    try:
        again = orvel.write_arrays(page)
    except ValueError as e:  # containers the writer does not write (candidates, sources)
        assert "container" in str(e)
        return
    back = orvel.read_arrays(again.data)
    for name in ("points", "pressure", "verbs", "offsets", "tag", "color", "alpha", "width", "transform"):
        assert np.array_equal(getattr(back, name), getattr(page, name), equal_nan=True), name


def test_pickling_and_copying_keep_the_page():
    w = sample_written()
    page = orvel.read_arrays(w.data, w.images, w.texts)
    assert pickle.loads(pickle.dumps(page)) == page
    assert copy.deepcopy(page) == page


def test_to_pandas_gives_a_points_table_and_a_strokes_table():
    pd = pytest.importorskip("pandas")
    w = sample_written()
    page = orvel.read_arrays(w.data, w.images, w.texts)
    points, strokes = page.to_pandas()
    assert isinstance(points, pd.DataFrame) and len(points) == len(page.points)
    assert list(points.columns) == ["stroke", "x", "y", "pressure"]
    assert (points.groupby("stroke").size().to_numpy() == np.diff(page.offsets)).all()
    assert len(strokes) == len(page) and list(strokes["points"]) == list(np.diff(page.offsets))


@pytest.mark.parametrize("data, message, offset", [
    (b"\x01\x00", "version check error", 0),
    (b"\x00\x03\x39\x01\x00", "TAG:0x39, child tag=0 without node", 4),
    (b"\x00\x04\x39\x05\x60\x01", "TAG:0x39, s_dwSize:0x5, total:0x2", 4),
])
def test_damaged_documents_raise_document_error(data, message, offset):
    with pytest.raises(orvel.DocumentError) as e:
        orvel.read_arrays(data)
    assert e.value.message == message and e.value.offset == offset and e.value.in_image_pool is False


@pytest.mark.parametrize("bad", [None, 5, "text"])
def test_arguments_that_are_not_bytes_raise_type_error(bad):
    with pytest.raises(TypeError):
        orvel.read_arrays(bad if bad != "text" else 3.5)


def test_write_arrays_refuses_what_would_not_read_back():
    w = sample_written()
    page = orvel.read_arrays(w.data, w.images, w.texts)
    arrays = {k: np.array(v) for k, v in page._arrays().items()}
    arrays["container_tag"][arrays["container_tag"] == 69] = 57  # the sources' containers as plain ones
    arrays["container_tag"][arrays["container_tag"] == 70] = 58
    arrays["container_tag"][arrays["container_tag"] == 72] = 59
    assert orvel.read_arrays(orvel.write_arrays(arrays).data).points.shape == page.points.shape
    arrays["tag"][0] = 51
    with pytest.raises(ValueError, match="stroke 0: tag 51"):
        orvel.write_arrays(arrays)


def large_page():
    """A page of about 160 KB: long enough that its read runs without the GIL."""
    rng = np.random.default_rng(7)
    strokes = [orvel.Stroke(rng.uniform(0, 4000, (20, 2)), pressure=rng.uniform(0, 1, 20)) for _ in range(1500)]
    w = orvel.write(orvel.Document([orvel.Container(57, strokes)]))
    assert len(w.data) > 128 << 10
    return w


def test_threads_read_side_by_side():
    # Small documents are read holding the GIL, large ones without it; both side by side.
    sources = [(w.data, w.images, w.texts) for w in (sample_written(), large_page())]
    wants = [orvel.read_arrays(*s) for s in sources]
    results = []

    def work(k):
        for _ in range(100):
            results.append(orvel.read_arrays(*sources[k % 2]) == wants[k % 2])
        results.extend(p == wants[j % 2] for j, p in enumerate(orvel.read_arrays_many(sources * 3)))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 4 * 106 and all(results)


def test_pages_keep_their_arrays_while_later_reads_reuse_the_readers():
    # The arrays are views into a reader's storage: a page (or an array taken from it) that lives
    # on keeps that storage from the reads after it.
    first = orvel.write(orvel.Document([orvel.Container(57, [orvel.Stroke([(1, 2), (3, 4)], pressure=[0.25, 0.5])])]))
    other = sample_written()
    kept = orvel.read_arrays(first.data)
    points = orvel.read_arrays(first.data).points  # its page gone at once
    pressure = orvel.read_arrays(first.data).pressure
    for _ in range(50):
        orvel.read_arrays(other.data, other.images, other.texts).points[:] = -1.0
    for p, z in ((kept.points, kept.pressure), (points, pressure)):
        assert p.tolist() == [[1, 2], [3, 4]] and z.tolist() == [0.25, 0.5]
    assert kept.offsets.tolist() == [0, 2] and kept.color.tolist() == [-1]
    assert np.isnan(kept.transform).all() and kept.transform.shape == (1, 6)
    # A page made from arrays is the same as the one read, field by field.
    assert orvel.Page(**kept._arrays()) == kept
    assert pickle.loads(pickle.dumps(kept)) == kept


def test_read_arrays_many_reads_each_document_as_read_arrays_does():
    w = sample_written()
    small = orvel.write(orvel.Document([orvel.Container(57, [orvel.Points([(5, 6)])])]))
    pages = orvel.read_arrays_many([small.data, (w.data, w.images, w.texts), bytearray(small.data)])
    assert pages == [orvel.read_arrays(small.data), orvel.read_arrays(w.data, w.images, w.texts),
                     orvel.read_arrays(small.data)]
    assert orvel.read_arrays_many([]) == []
    big = large_page()  # a batch long enough to be read without the GIL
    assert orvel.read_arrays_many([small.data, big.data]) == [orvel.read_arrays(small.data), orvel.read_arrays(big.data)]
    with pytest.raises(orvel.DocumentError, match="version check error") as caught:
        orvel.read_arrays_many([small.data, b"\x01\x00"])
    assert caught.value.index == 1 and caught.value.offset == 0
    with pytest.raises(TypeError):
        orvel.read_arrays_many([small.data, None])


def test_every_array_has_the_dtype_its_annotation_names():
    import typing
    w = sample_written()
    page = orvel.read_arrays(w.data, w.images, w.texts)
    hints = typing.get_type_hints(orvel.Page)
    for name in page._arrays():
        (dtype,) = typing.get_args(typing.get_args(hints[name])[1])
        assert getattr(page, name).dtype == dtype, name
