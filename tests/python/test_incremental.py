"""orvel.IncrementalReader and orvel.read_chunks: a document fed in any split
gives the events PullParser gives for the whole of it; a stream of documents
gives each in turn; a document cut short raises DocumentError where it stopped."""
import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import orvel
from conftest import documents


def whole_events(written):
    p = orvel.PullParser()
    p.set_image_data(written.images)
    p.set_text_data(written.texts)
    p.set_input(written.data)
    return list(p)


def split_events(written, cuts):
    r = orvel.IncrementalReader(written.images, written.texts)
    events, at = [], 0
    for cut in sorted(cuts) + [len(written.data)]:
        r.feed(written.data[at:cut])
        at = max(at, cut)
        events += list(r)
    return events, r


def same(a, b):
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert (x.event, x.tag, x.value_type) == (y.event, y.tag, y.value_type)
        if isinstance(x.value, orvel.Stroke):
            assert np.array_equal(x.value.points, y.value.points)
            for name in ("pressure", "verbs"):
                u, v = getattr(x.value, name), getattr(y.value, name)
                assert (u is None) == (v is None) and (u is None or np.array_equal(u, v))
        else:
            assert x.value == y.value


@given(documents, st.lists(st.integers(0, 4000), max_size=6))
def test_any_split_gives_the_whole_read(doc, cuts):
    written = orvel.write(doc)
    events, reader = split_events(written, [c % (len(written.data) + 1) for c in cuts])
    same(events, whole_events(written))
    assert reader.ended and events[-1].event == orvel.END_DOCUMENT


def test_one_byte_at_a_time_and_needed(sample):
    data = open(sample, "rb").read()
    images, texts = open(str(sample) + ".images", "rb").read(), open(str(sample) + ".texts", "rb").read()
    r = orvel.IncrementalReader(images, texts)
    events = []
    for k in range(len(data)):
        r.feed(data[k:k + 1])
        events += list(r)
        if not r.ended:
            assert r.needed >= 1
    p = orvel.PullParser()
    p.set_image_data(images)
    p.set_text_data(texts)
    p.set_input(data)
    same(events, list(p))


@pytest.mark.parametrize("cut", [1, 2, 7, 40])
def test_a_document_cut_short_is_damaged_where_it_stops(sample, cut):
    data = open(sample, "rb").read()[:-cut]
    r = orvel.IncrementalReader()
    r.feed(data)
    list(r)
    r.finish()
    with pytest.raises(orvel.DocumentError) as e:
        list(r)
    assert e.value.offset == len(data)
    assert "data size error" in e.value.message


def test_read_chunks_gives_a_stream_of_documents():
    page = orvel.Document([orvel.Container(57, [orvel.Stroke([[1, 2], [3, 4]], [0.5, 0.75])])])
    other = orvel.Document([orvel.Container(58, [orvel.Value(96, 7)])])
    a, b = orvel.write(page).data, orvel.write(other).data
    stream = a + b + a
    chunks = [stream[k:k + 5] for k in range(0, len(stream), 5)]
    events = list(orvel.read_chunks(chunks))
    ends = [k for k, e in enumerate(events) if e.event == orvel.END_DOCUMENT]
    assert len(ends) == 3
    tags = [e.tag for e in events if e.event == orvel.START_TAG and e.tag != orvel.ROOT_TAG]
    assert tags == [57, 58, 57]
    assert list(orvel.read_chunks([])) == []
    with pytest.raises(orvel.DocumentError):
        list(orvel.read_chunks([a + b[:-1]]))
