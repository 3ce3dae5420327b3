"""Per-point channels (time, tilt, width, any named channel) through the
Document API and the bulk page arrays, and ink of any coordinate range written
through the library's coordinate fit."""
import pickle

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import orvel
from conftest import strokes

MS_1970 = 1_700_000_000_000  # a stroke's start in milliseconds since 1970


def _time(n, start=MS_1970):
    return orvel.Channel(np.arange(n, dtype=np.int32) * 7, "s", 0.001, origin=start)


def _sample_body():
    track = orvel.Stroke([[1, 2], [3, 4], [5, 6]], [0.5, 0.25, 0.75],
                         channels={"T": _time(3), "OTx": orvel.Channel(np.float32([0.5, -0.25, 1.5]), "deg")})
    outline = orvel.Stroke([[1, 1], [2, 2]], verbs=[0, 1], channels={"B1": np.int32([0, 1])})
    bare = orvel.Points([[7, 8], [9, 10]], channels={"W": orvel.Channel([1.5, 2.5], "mm", 0.1)})
    plain = orvel.Stroke([[4, 4]], [0.5])
    return [orvel.Container(57, [track, outline, orvel.Container(58, [bare]), plain])]


def test_strokes_keep_their_channels_through_write_and_read():
    written = orvel.write(_sample_body())
    doc = orvel.read(written.data)
    track, outline, bare, plain = doc.strokes()
    assert list(track.channels) == ["T", "OTx"] and plain.channels is None
    t = track.channels["T"]
    assert (t.kind, t.units, t.scale, t.origin) == ("int32", "s", 0.001, MS_1970)
    assert t.values.tolist() == [0, 7, 14] and t.real().tolist() == pytest.approx([1.7e9, 1.7e9 + 0.007, 1.7e9 + 0.014])
    assert track.channels["OTx"].values.dtype == np.float32 and outline.channels["B1"].kind == "int32"
    assert bare.channels["W"].real().tolist() == pytest.approx([0.15, 0.25])
    # The group is transparent: the strokes stand where they were, under what their containers give.
    assert [type(n).__name__ for n in doc.body[0].children] == ["Stroke", "Stroke", "Container", "Stroke"]
    assert doc == orvel.Document(_sample_body())
    assert orvel.write(doc) == written  # the same bytes back
    again = pickle.loads(pickle.dumps(doc))
    assert again == doc and orvel.write(again) == written


def test_a_stroke_without_channels_keeps_its_bytes():
    body = [orvel.Container(57, [orvel.Stroke([[1, 2]], [0.5])])]
    with_empty = [orvel.Container(57, [orvel.Stroke([[1, 2]], [0.5], channels={})])]
    assert orvel.write(with_empty) == orvel.write(body)
    assert b"\x5c" not in orvel.write(body).data[2:]  # no container 92


@pytest.mark.parametrize("children", [
    [orvel.Stroke([[1, 2]], [0.5]), orvel.Value(224, b"not a channel record")],
    [orvel.Value(224, b"OC"), orvel.Stroke([[1, 2]], [0.5])],
    [orvel.Stroke([[1, 2]], [0.5]), orvel.Value(100, 3)],
], ids=["a byte array that does not decode", "records before the stroke", "another record"])
def test_a_container_92_of_another_shape_is_an_ordinary_container(children):
    doc = orvel.read(orvel.write([orvel.Container(92, children)]).data)
    assert isinstance(doc.body[0], orvel.Container) and doc.body[0].tag == 92
    assert next(doc.strokes()).channels is None


@pytest.mark.parametrize("channels, message", [
    ({"T": np.int32([1, 2])}, "2 values for 3 points"),
    ({"x" * 64: np.int32([1, 2, 3])}, "name"),
    ({"T": orvel.Channel([1, 2, 3], "u" * 32)}, "units"),
    ({"T": orvel.Channel([1, 2, 3], "s", 0.0)}, "scale"),
    ({"T": orvel.Channel([1.0, 2.0, 3.0], "s", 1.0, origin=5)}, "origin"),
])
def test_channels_that_would_not_read_back_are_refused_naming_the_channel(channels, message):
    stroke = orvel.Stroke([[1, 2], [3, 4], [5, 6]], [0.5] * 3)
    stroke.channels = {k: v if isinstance(v, orvel.Channel) else orvel.Channel(v) for k, v in channels.items()}
    with pytest.raises(ValueError, match=message) as e:
        orvel.write([orvel.Container(57, [stroke])])
    assert "body[0].children[0].channels[" in str(e.value)


def test_channel_values_keep_their_kind_and_range():
    assert orvel.Channel([1, 2]).kind == "int32" and orvel.Channel([1.5]).kind == "float32"
    with pytest.raises(ValueError, match="int32"):
        orvel.Channel([2 ** 31])
    with pytest.raises(TypeError):
        orvel.Channel(["a"])


def test_page_channels_are_the_documents():
    written = orvel.write(_sample_body())
    page = orvel.read_arrays(written.data)
    doc_strokes = list(orvel.read(written.data).strokes())
    assert list(page.channels) == ["T", "OTx", "B1", "W"]
    t = page.channels["T"]
    assert (t.kind, t.units, t.scale) == ("int32", "s", 0.001)
    assert t.offsets.tolist() == [0, 3, 3, 3, 3] and t.origins.tolist() == [MS_1970, 0, 0, 0]
    for i, s in enumerate(doc_strokes):
        assert page.stroke(i).channels == s.channels
    # Read, written back: the same bytes; pickled: the same page.
    assert orvel.write_arrays(page).data == written.data
    assert pickle.loads(pickle.dumps(page)) == page
    points, _ = page.to_pandas()
    assert points["T"].tolist()[:3] == pytest.approx(t.at_points(page.offsets)[:3].tolist())
    assert np.isnan(points["T"][3:]).all() and points["W"].tolist()[5:7] == pytest.approx([0.15, 0.25])


def test_write_arrays_takes_channels_of_a_dict_of_arrays():
    page = orvel.read_arrays(orvel.write(_sample_body()).data)
    arrays = page.arrays()
    arrays["channels"] = {"T": orvel.PageChannel("T", "int32", "s", 0.001, [5, 6, 7], [0, 3, 3, 3, 3], None)}
    back = orvel.read_arrays(orvel.write_arrays(arrays).data)
    assert list(back.channels) == ["T"] and back.channels["T"].values.tolist() == [5, 6, 7]
    arrays["channels"] = [orvel.PageChannel("T", "int32", "s", 0.001, [5, 6], [0, 2, 2, 2, 2], None)]
    with pytest.raises(ValueError):
        orvel.write_arrays(arrays)  # two values for a stroke of three points
    arrays["channels"] = [orvel.PageChannel("T\0x", "int32", "s", 0.001, [5, 6, 7], [0, 3, 3, 3, 3], None)]
    with pytest.raises(ValueError, match="NUL"):
        orvel.write_arrays(arrays)


@st.composite
def channel_strokes(draw):
    s = draw(strokes())
    n = len(s.points)
    names = draw(st.lists(st.sampled_from(["T", "OTx", "OTy", "OA", "OE", "W", "B1", "pen id"]), unique=True,
                          max_size=3))
    channels = {}
    for name in names:
        if draw(st.booleans()):
            values = np.array(draw(st.lists(st.integers(-2 ** 31, 2 ** 31 - 1), min_size=n, max_size=n)), np.int32)
            origin = draw(st.integers(-2 ** 63, 2 ** 63 - 1))
        else:
            values = np.array(draw(st.lists(st.floats(width=32), min_size=n, max_size=n)), np.float32)
            origin = 0
        scale = draw(st.floats(1e-9, 1e9))
        channels[name] = orvel.Channel(values, draw(st.sampled_from(["", "s", "deg", "mm"])), scale, origin)
    s.channels = channels or None
    return s


@given(st.lists(channel_strokes(), min_size=1, max_size=5))
def test_random_channels_come_back_through_both_readers(items):
    written = orvel.write([orvel.Container(57, items)])
    doc = orvel.read(written.data)
    assert list(doc.strokes()) == items
    page = orvel.read_arrays(written.data)
    assert [page.stroke(i).channels for i in range(len(page))] == [s.channels for s in items]
    again = orvel.write_arrays(page).data
    # The page's channels are in the order first met, and the writer gives each group its records
    # in that order: the same bytes where every stroke has its channels in that order, and always
    # the same strokes and channels.
    def keys(s):  # what makes a channel of the page: its name, kind, units and scale
        return [(n, c.values.dtype.str, c.units, c.scale) for n, c in (s.channels or {}).items()]
    order = []
    for s in items:
        order += [k for k in keys(s) if k not in order]
    if all(keys(s) == [k for k in order if k in keys(s)] for s in items):
        assert again == written.data
    back = orvel.read_arrays(again)
    assert [back.stroke(i).channels for i in range(len(back))] == [s.channels for s in items]


# Ink of any coordinate range ------------------------------------------------------

spans = st.sampled_from([1.0, 1e-3, 640.0, 20000.0, 1e6])
offsets = st.sampled_from([0.0, -1.0, 0.5, -12345.5, 1e5])


@given(st.data())
def test_fitted_pages_give_every_point_back_within_the_step(data):
    span, offset = data.draw(spans), data.draw(offsets)
    counts = data.draw(st.lists(st.integers(1, 6), min_size=1, max_size=4))
    n = sum(counts)
    unit = data.draw(st.lists(st.floats(0, 1), min_size=2 * n, max_size=2 * n))
    xy = np.array(unit, np.float64).reshape(-1, 2) * span + offset
    bounds = np.concatenate([[0], np.cumsum(counts)]).astype(np.int64)
    body = [orvel.Container(57, [orvel.Stroke(np.zeros((c, 2)), [0.5] * c) for c in counts])]
    arrays = orvel.read_arrays(orvel.write(body).data).arrays()
    arrays["points"] = xy
    written = orvel.write_arrays(arrays, fit=True)
    fit = written.fit
    assert fit == orvel.fit(xy) and fit.step == fit.scale / 16 and fit.scale == 2.0 ** fit.exponent
    page = orvel.read_arrays(written.data)
    assert page.offsets.tolist() == bounds.tolist()
    assert all(tuple(row) == fit.transform for row in page.transform)
    back = orvel.Stroke(page.points, page.pressure, transform=fit.transform).transformed_points()
    assert np.abs(back - xy).max() <= fit.step / 2
    assert np.abs(fit.to_source(page.points) - back).max() == 0


def test_fit_refuses_what_has_no_map():
    with pytest.raises(ValueError, match="finite"):
        orvel.fit([[0, 0], [np.nan, 1]])
    with pytest.raises(ValueError, match="finite"):
        orvel.fit([[0, np.inf]])
    assert orvel.fit(np.zeros((0, 2))).transform == (1.0, 0.0, 0.0, 0.0, 1.0, 0.0)
    coarse = orvel.fit([[0, 0], [1, 1]], resolution=0.01)
    assert coarse.step <= 0.01 and coarse.step >= orvel.fit([[0, 0], [1, 1]]).step
