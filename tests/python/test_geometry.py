"""Geometry on a Page (orvel.geometry, and the same as Page methods): the operations' properties on
random pages with numpy, the page they give written back, refusals, and threads side by side."""
import threading

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import orvel
from conftest import run_tool


def page_of(tracks):
    """A Page of tracks in the body: each a list of (x, y) on the 1/16 grid, pressure 0.5."""
    pts = np.array([p for t in tracks for p in t], np.float32).reshape(-1, 2)
    offsets = np.cumsum([0] + [len(t) for t in tracks]).astype(np.int64)
    s = len(tracks)
    written = orvel.write_arrays({
        "points": pts, "pressure_values": np.full(len(pts), 0.5, np.float32), "pressure_offsets": offsets,
        "verbs": np.zeros(0, np.uint8), "verb_offsets": np.zeros(s + 1, np.int64), "offsets": offsets,
        "tag": np.full(s, 84, np.uint8), "container": np.zeros(s, np.int32),
        "container_tag": np.array([85], np.int32), "container_parent": np.array([-1], np.int32),
        "container_transform": np.array([-1], np.int32), "container_attribute_flags": np.zeros(1, np.uint8),
        "container_attribute_int": np.zeros(1, np.int32), "container_attribute_fraction": np.zeros(1, np.float32),
        "transform_own": np.zeros((0, 6), np.float32)})
    return orvel.read_arrays(written.data)


grid = st.integers(0, 65535).map(lambda k: k / 16)
tracks = st.lists(st.lists(st.tuples(grid, grid), min_size=1, max_size=40), min_size=1, max_size=6)


def segment_distance(p, a, b):
    d = b - a
    l2 = float(d @ d)
    t = 0.0 if l2 == 0 else min(1.0, max(0.0, float((p - a) @ d) / l2))
    return float(np.hypot(*(a + t * d - p)))


@given(tracks, st.sampled_from([0.0, 1.0, 2.0, 10.0]))
def test_simplify_keeps_ends_and_stays_within_epsilon(ts, eps):
    # Each point's index as a channel names the input point a kept one is (matching by position
    # would mistake repeated points for one another).
    page = channel_page([(t, {"K": orvel.Channel(np.arange(len(t), dtype=np.int32))}) for t in ts])
    out = page.simplify(eps)
    assert len(out) == len(page)
    for i in range(len(page)):
        src, kept = page.stroke(i).points.astype(np.float64), out.stroke(i).points.astype(np.float64)
        k = values_of(out, "K", i)
        assert k[0] == 0 and k[-1] == len(src) - 1 and (src[k] == kept).all()
        for a, b in zip(k, k[1:]):
            for p in src[a + 1:b]:
                assert segment_distance(p, src[a], src[b]) <= eps + 1e-9


@given(tracks, st.integers(1, 20))
def test_resample_to_a_count_and_at_its_own_spacing(ts, count):
    page = page_of(ts)
    out = orvel.geometry.resample(page, count=count)
    assert (np.diff(out.offsets) == count).all()
    assert (out.pressure == 0.5).all()
    once = page.resample(spacing=3.0)
    twice = once.resample(spacing=3.0)
    assert np.array_equal(once.points, twice.points) and np.array_equal(once.offsets, twice.offsets)


@given(tracks, st.tuples(grid, grid), st.floats(1, 400))
def test_erase_leaves_pieces_outside(ts, centre, radius):
    page = page_of(ts)
    out, source = page.erase([centre], radius, return_source=True)
    assert len(source) == len(out) and (np.diff(source) >= 0).all()
    d = np.hypot(*(out.points.astype(np.float64) - np.array(centre)).T)
    assert (d >= radius - 1e-3).all()
    # A stroke of the input wholly clear of the eraser comes out as it was.
    for i in range(len(page)):
        p = page.stroke(i).points.astype(np.float64)
        if len(p) > 1 or np.hypot(*(p[0] - centre)) > radius + 1e-3:
            continue
        assert i not in source


def test_bounds_hits_and_the_page_written_back(sample):
    page = orvel.read_arrays(sample)
    boxes, whole = page.bounds()
    assert boxes.shape == (len(page), 4)
    assert whole[0] == boxes[:, 0].min() and whole[3] == boxes[:, 3].max()
    tboxes, _ = page.bounds(transformed=True, widths=True)
    assert (tboxes[:, 2] - tboxes[:, 0] > boxes[:, 2] - boxes[:, 0]).all()  # the letters are scaled by 1.5
    x, y = page.points[0]
    assert 0 in page.hit_point(x, y, 0.5)
    assert 0 in page.hit_rect(x - 1, y - 1, x + 1, y + 1)
    assert list(page.hit_lasso([[-1e4, -1e4], [1e4, -1e4], [0, 1e4]], wholly=True)) == list(range(len(page)))
    smoothed = page.smooth(0.5, 2)
    assert np.array_equal(smoothed.color, page.color) and np.array_equal(smoothed.container, page.container)
    plain = page_of([[(0, 0), (5, 5), (10, 0)], [(3, 3)]])
    back = orvel.read_arrays(orvel.write_arrays(plain.simplify(0.5)).data)
    assert back == plain.simplify(0.5) and len(back) == 2


def test_bad_arguments_raise():
    page = page_of([[(0, 0), (10, 0)]])
    for call in (lambda: page.simplify(-1), lambda: page.resample(spacing=0), lambda: page.smooth(2),
                 lambda: page.erase([[0, 0]], 0), lambda: page.hit_lasso([[0, 0], [1, 1]]),
                 lambda: page.hit_rect(1, 1, 0, 0), lambda: page.erase([[0, float("nan")]], 1)):
        with pytest.raises(ValueError):
            call()
    with pytest.raises(TypeError):
        page.resample()


def test_threads_side_by_side():
    page = page_of([[(k / 16, (k * k % 977) / 16) for k in range(2000)] for _ in range(20)])
    want = page.simplify(1.0).points
    results = []

    def work():
        results.append(all(np.array_equal(page.simplify(1.0).points, want) for _ in range(5)))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [True] * 4


# ---- channels carried through the operations ----

def channel_page(strokes):
    """A Page of tracks, each (points, channels) with channels a dict of name -> Channel or None."""
    body = [orvel.Container(57, [orvel.Stroke(p, [0.5] * len(p), channels=c) for p, c in strokes])]
    return orvel.read_arrays(orvel.write(body).data)


def values_of(page, name, i):
    c = page.channels[name].stroke(i)
    return None if c is None else c.values.tolist()


MS = 1_700_000_000_000  # an origin beyond 32 bits


def straight(xs, t, tilt):
    return ([[x, 0] for x in xs], {"T": orvel.Channel(np.int32(t), "s", 0.001, origin=MS),
                                   "OTx": orvel.Channel(np.float32(tilt), "deg")})


# (operation, input strokes, per result stroke: (T values, OTx values) or None for no channels).
# Points made on a segment get the values interpolated along it, int32 rounded to the nearest,
# halves away from zero; points kept keep theirs.
CHANNEL_CASES = [
    ("resample at 5", lambda p: p.resample(spacing=5.0),
     [straight([0, 10, 20], [0, 10, 30], [0, 1, 3])],
     [([0, 5, 10, 20, 30], [0, 0.5, 1, 2, 3])]),
    ("resample rounds halves away from zero", lambda p: p.resample(spacing=5.0),
     [straight([0, 10, 20], [0, 1, -2], [0, 0.25, 0.75]), straight([0, 10], [0, -1], [1, 0])],
     [([0, 1, 1, -1, -2], [0, 0.125, 0.25, 0.5, 0.75]), ([0, -1, -1], [1, 0.5, 0])]),
    ("resample to a count", lambda p: p.resample(count=3),
     [straight([0, 4, 20], [100, 104, 300], [2, 2, 4])],
     [([100, 178, 300], [2, 2.75, 4])]),  # x 10: 104 + 6/16 of 196 = 177.5
    ("simplify keeps the points' own values", lambda p: p.simplify(0.5),
     [straight([0, 5, 10, 15], [3, 7, 11, 20], [0.5, 0.25, 0.125, 1])],
     [([3, 20], [0.5, 1])]),
    ("smooth keeps every value", lambda p: p.smooth(0.5, 3),
     [([[0, 0], [5, 5], [10, 0], [15, 5]], {"T": orvel.Channel(np.int32([9, 8, 7, 6]), "s", 0.001, origin=MS),
                                            "OTx": orvel.Channel(np.float32([1, 2, 3, 4]), "deg")})],
     [([9, 8, 7, 6], [1, 2, 3, 4])]),
    ("erase makes the points where it cuts", lambda p: p.erase([[10, 0]], 3),
     [straight([0, 4, 8, 12, 16, 20], [0, 40, 80, 120, 160, 200], [0, 4, 8, 12, 16, 20])],
     [([0, 40, 70], [0, 4, 7]), ([130, 160, 200], [13, 16, 20])]),
    ("a stroke without channels stays without", lambda p: p.resample(count=2),
     [straight([0, 10], [5, 6], [1, 2]), ([[0, 5], [10, 5]], None)],
     [([5, 6], [1, 2]), None]),
]


@pytest.mark.parametrize("what, op, strokes, want", CHANNEL_CASES, ids=[c[0] for c in CHANNEL_CASES])
def test_operations_carry_the_channels(what, op, strokes, want):
    page = channel_page(strokes)
    out = op(page)
    assert len(out) == len(want), what
    assert [(c.name, c.kind, c.units, c.scale) for c in out.channels.entries] == \
        [(c.name, c.kind, c.units, c.scale) for c in page.channels.entries]
    for i, w in enumerate(want):
        n = int(out.offsets[i + 1] - out.offsets[i])
        if w is None:
            assert values_of(out, "T", i) is None and values_of(out, "OTx", i) is None
            continue
        assert values_of(out, "T", i) == w[0] and len(w[0]) == n
        assert values_of(out, "OTx", i) == pytest.approx(w[1], abs=1e-6)
        assert out.channels["T"].origins[i] == MS and out.channels["T"].stroke(i).scale == 0.001
    # The page written and read back has the same channels (its points come back on the
    # document's grid).
    back = orvel.read_arrays(orvel.write_arrays(out).data)
    assert back.channels == out.channels and np.array_equal(back.offsets, out.offsets)


@given(tracks)
def test_simplify_and_smooth_keep_each_points_channel_values(ts):
    # Each point's index as its values: a kept point's values name the input point it is.
    strokes = [(t, {"K": orvel.Channel(np.arange(len(t), dtype=np.int32)),
                    "F": orvel.Channel(np.arange(len(t), dtype=np.float32) * 0.5)}) for t in ts]
    page = channel_page(strokes)
    out = page.simplify(1.0)
    for i in range(len(page)):
        src, kept = page.stroke(i).points, out.stroke(i).points
        k = np.array(values_of(out, "K", i))
        assert k[0] == 0 and k[-1] == len(src) - 1 and (np.diff(k) > 0).all()
        assert (src[k] == kept).all() and values_of(out, "F", i) == (k * 0.5).tolist()
    smoothed = page.smooth(0.5, 2)
    assert smoothed.channels == page.channels


# ---- the boxes grown by the widths: Python, the tool and the rule of OrvelGeometry.h ----

def widths_document():
    """Strokes under nested transforms and draw attributes: (document, per stroke (points, transform
    or None, width or None)) with the transforms composed and the widths resolved by hand."""
    a = [[1, 2], [5, 3], [4, 9]]
    b = [[10, 10], [12.5, 11]]
    c = [[3, 3], [8, 1]]
    d = [[0.5, 0.25], [7, 7], [2, 6]]
    e = [[100, 100], [101, 103]]
    outer = (2, 0, 10, 0, 2, 20)
    body = [
        orvel.Container(57, [
            orvel.Transform(outer), orvel.Attributes(fraction=3.0), orvel.Stroke(a, [0.5] * 3),
            orvel.Container(58, [orvel.Attributes(int=0x123456), orvel.Stroke(b, [0.5] * 2)]),  # width kept
            orvel.Container(58, [orvel.Transform((0, -1, 4, 1, 0, 0)), orvel.Attributes(fraction=1.5),
                                 orvel.Stroke(c, [0.5] * 2)]),
            orvel.Container(58, [orvel.Transform((3, 0.5, 0, 0, 1.25, 0)), orvel.Stroke(d, [0.5] * 3)]),
        ]),
        orvel.Container(57, [orvel.Stroke(e, [0.5] * 2)]),  # no width, no transform
    ]

    def then(m, n):  # m applied first, then n
        a1, b1, c1, d1, e1, f1 = m
        a2, b2, c2, d2, e2, f2 = n
        return (a2 * a1 + b2 * d1, a2 * b1 + b2 * e1, a2 * c1 + b2 * f1 + c2,
                d2 * a1 + e2 * d1, d2 * b1 + e2 * e1, d2 * c1 + e2 * f1 + f2)

    want = [(a, outer, 3.0), (b, outer, 3.0), (c, then((0, -1, 4, 1, 0, 0), outer), 1.5),
            (d, then((3, 0.5, 0, 0, 1.25, 0), outer), 3.0), (e, None, None)]
    return body, want


def box_by_the_rule(points, m, width, transformed):
    # The points' box (after the transform when transformed), grown by half the width times the
    # transform's scale, the square root of its determinant's magnitude.
    p = np.array(points, np.float64)
    scale = 1.0
    if transformed and m is not None:
        p = np.stack([m[0] * p[:, 0] + m[1] * p[:, 1] + m[2], m[3] * p[:, 0] + m[4] * p[:, 1] + m[5]], axis=1)
        scale = abs(m[0] * m[4] - m[1] * m[3]) ** 0.5
    grow = 0.0 if width is None else width / 2 * scale
    return [p[:, 0].min() - grow, p[:, 1].min() - grow, p[:, 0].max() + grow, p[:, 1].max() + grow]


@pytest.mark.parametrize("transformed", [False, True])
def test_width_boxes_agree_in_python_the_tool_and_the_rule(tool, tmp_path, transformed):
    body, strokes = widths_document()
    path = tmp_path / "widths.orvel"
    path.write_bytes(orvel.write(body).data)
    want = np.array([box_by_the_rule(p, m, w, transformed) for p, m, w in strokes])
    page = orvel.read_arrays(path)
    boxes, whole = page.bounds(transformed=transformed, widths=True)
    np.testing.assert_allclose(boxes, want, rtol=0, atol=1e-9)
    np.testing.assert_allclose(whole, [want[:, 0].min(), want[:, 1].min(), want[:, 2].max(), want[:, 3].max()],
                               rtol=0, atol=1e-9)
    # A Page made from the arrays (no reader behind it) gives the same boxes.
    again = orvel.Page(**page.arrays())
    assert np.array_equal(again.bounds(transformed=transformed, widths=True)[0], boxes)
    # The tool prints them to three decimals.
    p = run_tool(tool, "bbox", str(path), "--widths", *(["--transformed"] if transformed else []))
    assert p.returncode == 0, p.stderr
    lines = p.stdout.decode().splitlines()
    assert lines[0].split()[0] == "page" and len(lines) == 1 + len(strokes)
    printed = np.array([[float(v) for v in line.split()[2:]] for line in lines[1:]])
    np.testing.assert_allclose(printed, want, rtol=0, atol=5e-4)
    np.testing.assert_allclose([float(v) for v in lines[0].split()[1:]], whole, rtol=0, atol=5e-4)
