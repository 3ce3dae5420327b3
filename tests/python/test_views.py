"""Arrays: copies by default; views (copy=False) keep the memory they show alive,
and the calls that would reuse it are refused while they exist."""
import gc

import numpy as np
import pytest

import orvel


def page(strokes=50):
    rng = np.random.default_rng(7)
    body = [orvel.Container(57, [orvel.Stroke(rng.integers(0, 65536, (20, 2)) / 16, rng.integers(0, 256, 20) / 256)
                                 for _ in range(strokes)])]
    return body, orvel.write(body)


def churn():
    # Reads and writes enough to reuse freed memory.
    for _ in range(20):
        orvel.read(page(30)[1].data)
    gc.collect()


@pytest.mark.parametrize("copy", [True, False])
def test_arrays_outlive_their_document(copy):
    body, written = page()
    doc = orvel.read(written.data, copy=copy)
    kept = [(s.points, s.pressure) for s in doc.strokes()]
    del doc
    churn()
    for (points, pressure), stroke in zip(kept, body[0].children):
        assert np.array_equal(points, stroke.points) and np.array_equal(pressure, stroke.pressure)


def test_views_are_read_only_and_copies_are_independent():
    _, written = page(2)
    view = next(orvel.read(written.data, copy=False).strokes())
    with pytest.raises(ValueError):
        view.points[0, 0] = 1
    a, b = list(orvel.read(written.data).strokes())
    a.points[:] = 0
    assert b.points.any() and a.points.flags.writeable


@pytest.mark.parametrize("strokes", [40, 1200])
def test_copies_written_into_stay_their_documents_own(strokes):
    # A small document's strokes are copied out of the parser; a large one's arrays look into the
    # pools of a parser that later reads take once they are gone. Either way, what was written into
    # them reaches neither a document alive beside them nor a later read.
    body, written = page(strokes)
    want = [s.points.copy() for s in body[0].children]
    for _ in range(5):
        a, b = orvel.read(written.data), orvel.read(written.data)
        for s in a.strokes():
            s.points[:] = 7
            s.pressure[:] = 0
        assert all(np.array_equal(s.points, w) for s, w in zip(b.strokes(), want))
        del a, b
        again = orvel.read(written.data, copy=False)
        assert all(np.array_equal(s.points, w) for s, w in zip(again.strokes(), want))
        assert all(np.array_equal(s.pressure, t.pressure) for s, t in zip(again.strokes(), body[0].children))


def test_low_level_views_hold_the_context():
    _, written = page(3)
    p = orvel.PullParser()
    s = orvel.Serializer(p.get_context())
    p.set_input(written.data)
    views = [e.value for e in p.events(copy=False) if e.tag == 84]
    expected = [v.points.copy() for v in views]
    for call in (lambda: p.set_input(written.data), p.reset, lambda: p.set_image_data(b""), s.reset,
                 s.end_document):
        with pytest.raises(BufferError):
            call()
    del p
    churn()
    assert all(np.array_equal(v.points, e) for v, e in zip(views, expected))
    del views
    s.reset()
    s.start_document()
    s.end_document()
