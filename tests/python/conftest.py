"""Shared pieces of the Python package's tests: the orvel tool, the sample
document, and the Hypothesis strategy of random documents."""
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from hypothesis import HealthCheck, settings
from hypothesis import strategies as st

import orvel

SOURCE_DIR = Path(os.environ.get("ORVEL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
TOOL = os.environ.get("ORVEL_TOOL")

settings.register_profile("orvel", deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large,
                                                                 HealthCheck.filter_too_much],
                          max_examples=int(os.environ.get("ORVEL_PY_EXAMPLES", "60")))
settings.load_profile("orvel")


@pytest.fixture(scope="session")
def tool():
    if not TOOL or not os.path.exists(TOOL):
        pytest.skip("the orvel tool is not built")
    return TOOL


@pytest.fixture(scope="session")
def sample(tmp_path_factory, tool):
    """The sample document of make demo, written by the tool from examples/sample.json."""
    path = tmp_path_factory.mktemp("sample") / "sample.orvel"
    subprocess.run([tool, "from-json", str(SOURCE_DIR / "examples" / "sample.json"), "-o", str(path)], check=True,
                   capture_output=True)
    return path


def run_tool(tool, *args, stdin=None):
    return subprocess.run([tool, *args], input=stdin, capture_output=True, check=False)


# Random documents ------------------------------------------------------------
# Values lie on the stored grids (coordinates in 1/16, pressure and fractions in
# 1/256), so that a document reads back equal to what was written.

coordinates = st.integers(0, 65535).map(lambda k: k / 16)
pressures = st.integers(0, 255).map(lambda k: k / 256)
float32s = st.floats(width=32, allow_nan=False)


@st.composite
def strokes(draw, outline_allowed=True):
    n = draw(st.integers(1, 12))
    points = np.array(draw(st.lists(coordinates, min_size=2 * n, max_size=2 * n)), np.float32).reshape(n, 2)
    if outline_allowed and draw(st.booleans()):
        return orvel.Stroke(points, verbs=draw(st.lists(st.integers(0, 255), min_size=1, max_size=8)))
    # A track has one pressure value per point (orvel.write refuses another count).
    return orvel.Stroke(points, draw(st.lists(pressures, min_size=n, max_size=n)))


def leaves(inside):
    kinds = [
        strokes(outline_allowed=inside),
        st.builds(orvel.Value, st.integers(96, 111), st.integers(-2**31, 2**31 - 1)),
        st.builds(orvel.Value, st.integers(112, 126), float32s),
        st.builds(orvel.Value, st.integers(128, 255), st.binary(max_size=12)),
        st.builds(orvel.Rect, st.tuples(coordinates, coordinates, coordinates, coordinates)),
        st.builds(orvel.Transform, st.tuples(*[float32s.filter(lambda v: abs(v) < 1e30)] * 6)),
        st.builds(orvel.Image, st.binary(min_size=1, max_size=12)),
        st.builds(orvel.Text, st.text(st.characters(blacklist_categories=("Cs",), blacklist_characters="\0"),
                                      min_size=1, max_size=6)),
        st.builds(orvel.Points, st.lists(st.tuples(coordinates, coordinates), min_size=1, max_size=4)),
    ]
    if inside:
        kinds.append(st.builds(orvel.Attributes, st.one_of(st.none(), st.integers(-2**31, 2**31 - 1)),
                               st.integers(0, 65535).map(lambda k: k / 256))
                     | st.builds(orvel.Attributes, st.integers(-2**31, 2**31 - 1)))
    return st.one_of(kinds)


# Generic containers; 51 and 52 would pair with a bare points record before them,
# 56 (a shape) reads as its children, 72 (a candidate) is kept inside containers.
container_tags = st.sampled_from([10, 11, 30, 47, 57, 58, 59, 60, 61, 71, 86, 95])


def nodes(depth):
    if depth == 0:
        return leaves(True)
    inner = st.one_of(leaves(True), st.builds(orvel.Container, container_tags | st.just(72),
                                              st.lists(nodes(depth - 1), max_size=3)))
    return inner


documents = st.builds(
    orvel.Document,
    st.lists(st.one_of(leaves(False), st.builds(orvel.Container, container_tags, st.lists(nodes(2), max_size=4))),
             max_size=5))


GLOBAL_AT_TOP = set(range(96, 127)) | {2, 9, 75}


def as_read(doc):
    """The document as the parser gives it back: the global records of the top
    level first (the serializer puts them in the global section), no empty
    containers (the library writes nothing for them), and an integer draw
    attribute followed by a fractional one read as one record."""
    def merge(children):
        out = []
        for n in children:
            if isinstance(n, orvel.Container):
                n = orvel.Container(n.tag, merge(n.children))
                if not n.children:
                    continue
            if (isinstance(n, orvel.Attributes) and n.int is None and out and isinstance(out[-1], orvel.Attributes)
                    and out[-1].fraction is None):
                out[-1] = orvel.Attributes(out[-1].int, n.fraction)
                continue
            out.append(n)
        return out
    body = merge(doc.body)
    glob = [n for n in body if isinstance(n, orvel.Value) and n.tag in GLOBAL_AT_TOP]
    rest = [n for n in body if not (isinstance(n, orvel.Value) and n.tag in GLOBAL_AT_TOP)]
    return orvel.Document(glob + rest)
