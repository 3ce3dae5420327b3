"""orvel.PullParser and orvel.Serializer: the library's calls one to one, shared
contexts, and arguments refused before they reach the library."""
import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import orvel
from conftest import run_tool


def events(data, **pools):
    p = orvel.PullParser()
    if "images" in pools:
        p.set_image_data(pools["images"])
    if "texts" in pools:
        p.set_text_data(pools["texts"])
    p.set_input(data)
    return list(p)


def test_events_of_a_small_document():
    s = orvel.Serializer()
    s.start_document()
    s.write_int(100, 300)
    with s.start_tag(57):
        s.write_track([[1.0, 2.0], [3.5, 0.25]], [0.5, 1.0])
        s.write_outline(np.array([1, 2, 3, 4], np.float64), [1, 2, 2, 3])
        s.write_float(112, 0.75)
        s.write_bytes(200, b"xyz")
    s.end_document()
    evs = events(s.get_data())
    assert [(e.name, e.tag) for e in evs] == [
        ("START_DOCUMENT", 85), ("START_TAG", 85), ("VALUE", 100), ("START_TAG", 57), ("VALUE", 84),
        ("VALUE", 83), ("VALUE", 112), ("VALUE", 200), ("END_TAG", 57), ("END_DOCUMENT", 85)]
    assert evs[2].value == 300 and evs[2].value_type == orvel.VALUE_INT
    track, outline = evs[4].value, evs[5].value
    assert track.points.tolist() == [[1.0, 2.0], [3.5, 0.25]] and track.pressure.tolist() == [0.5, 0.99609375]
    assert outline.points.tolist() == [[1, 2], [3, 4]] and outline.verbs.tolist() == [1, 2, 2, 3]
    assert evs[6].value == 0.75 and evs[7].value == b"xyz"


def test_getters_follow_the_library():
    p = orvel.PullParser()
    p.set_input(bytes([0, 3, 0x64, 0xAC, 0x02]))
    assert p.get_event_type() == orvel.START_DOCUMENT
    assert (p.get_tag(), p.get_value_type()) == (85, orvel.VALUE_NONE)
    assert p.next() == orvel.START_TAG
    assert p.next() == orvel.VALUE and p.get_int() == 300 and p.get_long() & 0xFFFFFFFF == 300
    assert p.get_bytes() is None and p.path_data() is None
    assert p.next() == orvel.END_DOCUMENT
    assert p.next() == orvel.END_DOCUMENT


def test_damaged_input_raises_with_the_library_line():
    p = orvel.PullParser()
    p.set_input(bytes([0, 5, 0x64, 0xAC, 0x02]))
    assert p.get_event_type() == orvel.ERROR
    with pytest.raises(orvel.DocumentError) as e:
        list(p)
    assert e.value.message == "data size error,dataSize=5, remain=3" and e.value.offset == 1
    p.set_input(bytes([0, 1, 0]))
    assert p.next() == orvel.START_TAG and p.next() == orvel.ERROR
    assert "tag=0, position=3" in p.message


def test_serializer_matches_the_tool(tool, tmp_path):
    s = orvel.Serializer()
    s.start_document()
    with s.start_tag(59):
        s.write_image(b"\x89PNG....")
        s.write_text("ink")
    s.end_document()
    path = tmp_path / "doc.orvel"
    orvel.Written(s.get_data(), s.get_image_data(), s.get_text_data()).save(path)
    printed = run_tool(tool, "to-json", str(path))
    assert printed.returncode == 0, printed.stderr
    assert b'"text": "ink"' in printed.stdout
    assert s.get_text_data_size() == 3 and s.get_reserved_data() is None and s.get_reserved_data_size() == 0


def test_objects_share_a_context():
    p = orvel.PullParser()
    s = orvel.Serializer(p.get_context())
    assert s.get_context() == p.get_context()
    s.start_document()
    with s.start_tag(57):
        s.write_track([[1, 1]], [0.5])
    s.end_document()
    p.set_input(s.get_data())
    assert [e.tag for e in p][3] == 84
    with pytest.raises(ValueError, match="not the context of a live"):
        orvel.PullParser(12345)


def test_a_shared_context_replaced_under_a_parser_is_refused():
    s = orvel.Serializer()
    p = orvel.PullParser(s.get_context())
    s.start_document()
    with s.start_tag(57):
        s.write_track([[1, 1]], [0.5])
    s.end_document()
    p.set_input(s.get_data(), copy=False)
    p.next()
    s.start_document()
    s.end_document()
    with pytest.raises(ValueError, match="set_input again"):
        p.next()


BAD_CALLS = [
    (lambda s: s.write_int(100, 2**32), ValueError),
    (lambda s: s.write_int(100, "1"), TypeError),
    (lambda s: s.write_int(84, 1), ValueError),
    (lambda s: s.write_long(83, 1), ValueError),
    (lambda s: s.start_tag(-1), ValueError),
    (lambda s: s.end_tag(256), ValueError),
    (lambda s: s.write_float(112, 1e300), ValueError),
    (lambda s: s.write_bytes(200, "text"), TypeError),
    (lambda s: s.write_bytes(200, [1, 2]), TypeError),
    (lambda s: s.write_track([[1, 2, 3]], [0.5]), ValueError),
    (lambda s: s.write_track([[1, 2]], [[0.5]]), ValueError),
    (lambda s: s.write_track([[1, 2]], []), ValueError),
    (lambda s: s.write_track([["a", "b"]], [0.5]), TypeError),
    (lambda s: s.write_track([[1, 2]], [1.5]), ValueError),
    (lambda s: s.write_track([[1, 2]], None), TypeError),
    (lambda s: s.write_outline([[1, 2]], [256]), ValueError),
    (lambda s: s.write_outline([[1, 2]], [1.5]), TypeError),
    (lambda s: s.write_outline([[1, 2]], [1], tag=84), ValueError),
    (lambda s: s.write_text(5), TypeError),
]


@pytest.mark.parametrize("call,error", BAD_CALLS)
def test_bad_arguments_are_refused_and_nothing_is_written(call, error):
    s = orvel.Serializer()
    s.start_document()
    with pytest.raises(error):
        call(s)
    s.end_document()
    assert s.get_data() == b"\x00\x00"


def test_parser_arguments_are_checked():
    p = orvel.PullParser()
    for call, error in [(lambda: p.set_input("text"), TypeError), (lambda: p.set_input(5), TypeError),
                        (lambda: p.set_text_data(b"odd"), orvel.DocumentError), (lambda: p.set_image_data(1.5), TypeError)]:
        with pytest.raises(error):
            call()


CALLS = st.one_of(
    st.tuples(st.just("start_tag"), st.integers(0, 255)),
    st.tuples(st.just("end_tag"), st.integers(0, 255)),
    st.tuples(st.just("write_int"), st.integers(0, 255).filter(lambda t: t not in (83, 84)), st.integers(-5, 5)),
    st.tuples(st.just("write_float"), st.integers(0, 255), st.floats(0, 10)),
    st.tuples(st.just("write_bytes"), st.integers(0, 255), st.binary(max_size=20)),
    st.tuples(st.just("write_track"), st.just([[1.0, 2.0], [3.0, 4.0]]), st.just([0.5, 0.25])),
    st.tuples(st.just("write_outline"), st.just([[1.0, 2.0]]), st.just([0, 1, 4])),
    st.tuples(st.just("write_image"), st.binary(min_size=1, max_size=8)),
    st.tuples(st.just("write_text"), st.text(min_size=1, max_size=4)),
    st.tuples(st.just("end_document")),
    st.tuples(st.just("start_document")),
    st.tuples(st.just("reset")),
)


@given(st.lists(CALLS, max_size=30))
def test_any_sequence_of_calls_reads_back_without_crashing(calls):
    """The serializer takes any sequence of calls (values of another kind's tag, unbalanced tags);
    whatever it writes, the parser reads to an end or an ERROR, on the same context and on a new one."""
    s = orvel.Serializer()
    p = orvel.PullParser(s.get_context())
    s.start_document()
    for name, *args in calls:
        getattr(s, name)(*args)
    s.end_document()
    data, images, texts = s.get_data(), s.get_image_data(), s.get_text_data()
    for parser in (p, orvel.PullParser()):
        parser.set_image_data(images)
        parser.set_text_data(texts)
        parser.set_input(data)
        try:
            for e in parser.events(copy=False):
                pass
        except orvel.DocumentError:
            pass
    try:
        orvel.read(data, images, texts)
    except orvel.DocumentError:
        pass


def test_calls_before_any_input_are_harmless():
    p = orvel.PullParser()
    assert list(p) == []
    assert p.next() in (orvel.END_DOCUMENT, orvel.ERROR)
    assert p.get_bytes() is None and p.path_data() is None and p.value() is None
    s = orvel.Serializer()
    s.end_tag(57)
    s.end_document()
    s.end_document()
    assert s.get_data()[:1] == b"\x00"
