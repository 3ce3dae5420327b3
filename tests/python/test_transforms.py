"""The transform a stroke is under, with inf and NaN in every position of a
record: a record with nothing around it comes back as it is, and a composition
makes NaN only in the entries that depend on a non-finite value. The same for
Document.strokes(), read_arrays and `orvel svg`."""
import itertools
import math
import re

import numpy as np
import pytest

import orvel
from conftest import run_tool

# The record of a page seen in the wild (0 3 0 inf 60.5 -7420.54), with a
# finite value in its place, and each position made non-finite in turn.
BASE = (0.0, 3.0, 0.0, 1.0, 60.5, -7420.54)
DIAGONAL = (2.0, 0.0, 5.0, 0.0, 3.0, 7.0)  # x' = 2x + 5, y' = 3y + 7
CASES = list(itertools.product(range(6), (math.inf, -math.inf, math.nan)))


def _record(values):
    return np.array(list(values) + [0, 0, 1], "<f4").tobytes()


def _with(values, k, v):
    out = list(values)
    out[k] = v
    return tuple(float(x) for x in np.array(out, np.float32))  # as stored


def _document(*transforms):
    """A track in containers nested one per transform, the first outermost."""
    s = orvel.Serializer()
    s.start_document()
    for depth, t in enumerate(transforms):
        s.start_tag(57 + depth)
        s.write_bytes(49, _record(t))
    s.write_track([[10, 20], [30, 40]], [0.5, 0.5])
    for depth in reversed(range(len(transforms))):
        s.end_tag(57 + depth)
    s.end_document()
    return s.get_data()


def _read_transforms(data):
    (stroke,) = orvel.read(data).strokes()
    return [stroke.transform, tuple(orvel.read_arrays(data).transform[0])]


def _expect_same(got, want):
    assert np.array_equal(np.array(got), np.array(want), equal_nan=True), f"{got} != {want}"


@pytest.mark.parametrize("k, v", CASES)
def test_a_record_with_nothing_around_it_comes_back_as_it_is(k, v):
    record = _with(BASE, k, v)
    for got in _read_transforms(_document(record)):
        _expect_same(got, record)
        assert [math.copysign(1, x) for x in got] == [math.copysign(1, x) for x in record]


@pytest.mark.parametrize("k, v", CASES)
def test_a_non_finite_value_inside_another_transform_stays_in_its_entries(k, v):
    r = _with(BASE, k, v)
    # The outer map scales each row of the inner one: a non-finite value
    # stays where it is and makes no NaN elsewhere.
    want = (2 * r[0], 2 * r[1], 2 * r[2] + 5, 3 * r[3], 3 * r[4], 3 * r[5] + 7)
    for got in _read_transforms(_document(DIAGONAL, r)):
        _expect_same(got, want)


@pytest.mark.parametrize("k, v", CASES)
def test_a_non_finite_value_around_another_transform_reaches_only_what_it_multiplies(k, v):
    o = _with((1, 0, 0, 0, 1, 0), k, v)
    want = (2 * o[0], 3 * o[1], 5 * o[0] + 7 * o[1] + o[2], 2 * o[3], 3 * o[4], 5 * o[3] + 7 * o[4] + o[5])
    for got in _read_transforms(_document(o, DIAGONAL)):
        _expect_same(got, want)


@pytest.mark.parametrize("v", [math.inf, -math.inf, math.nan])
def test_svg_draws_a_stroke_whose_infinite_offset_is_multiplied_away(tool, tmp_path, v):
    # (1 0 0, 0 0 5) around (1 0 0, 0 1 v): every point lands on y = 5.
    path = tmp_path / "squashed.orvel"
    path.write_bytes(_document((1, 0, 0, 0, 0, 5), (1, 0, 0, 0, 1, v)))
    svg = run_tool(tool, "svg", str(path)).stdout.decode()
    assert re.search(r'd="M10 5 30 5"', svg), svg
