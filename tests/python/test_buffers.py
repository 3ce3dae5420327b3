"""Every entry point that takes bytes takes any buffer: the bytes of its items in
order, read in place when they are one run and copied into one run otherwise
(strided, reversed, Fortran-ordered, of any item size). And a text pool of an
odd byte count is a damaged pool whichever way it comes."""
import numpy as np
import pytest

import orvel
from conftest import SOURCE_DIR


def _padded(body):
    # The sample with a byte array, a text and an image grown until the
    # document and both pools are whole float32s, so that every layout below
    # applies.
    for extra in range(8):
        for text in ("", "a"):
            for image in range(4):
                sources = [orvel.Text(text)] * bool(text) + [orvel.Image(b"y" * image)] * bool(image)
                w = orvel.write(list(body) + [orvel.Value(200, b"x" * extra), orvel.Container(57, sources)])
                if len(w.data) % 4 == 0 and len(w.texts) % 4 == 0 and len(w.images) % 4 == 0:
                    return w
    raise AssertionError("no padding makes whole float32s")


SAMPLE = orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text())
WRITTEN = _padded(SAMPLE.body)
assert WRITTEN.images and WRITTEN.texts


def _reversed_view(data, dtype):
    return np.frombuffer(data, dtype)[::-1].copy()[::-1]


def _every_other(data):
    spread = np.zeros(2 * len(data), np.uint8)
    spread[::2] = np.frombuffer(data, np.uint8)
    return spread[::2]


def _memoryview_every_other(data):
    spread = bytearray(2 * len(data))
    spread[::2] = data
    return memoryview(spread)[::2]


def _fortran(data):
    rows = np.frombuffer(data, np.uint8).reshape(4, -1)
    return np.asfortranarray(rows)  # its items in C order are the bytes; its memory is not


LAYOUTS = {
    "bytes": bytes,
    "bytearray": bytearray,
    "reversed uint8": lambda d: _reversed_view(d, np.uint8),
    "every other uint8": _every_other,
    "memoryview every other": _memoryview_every_other,
    "uint16": lambda d: np.frombuffer(d, "<u2"),
    "reversed uint16": lambda d: _reversed_view(d, "<u2"),
    "reversed float32": lambda d: _reversed_view(d, "<f4"),
    "fortran order": _fortran,
    "offset by one byte": lambda d: memoryview(b"\0" + d)[1:],  # unaligned 16-bit units
}


def _events(parser):
    return [(e.event, e.tag, e.value_type, e.value if not hasattr(e.value, "points") else
             (e.value.points.tolist(), None if e.value.pressure is None else e.value.pressure.tolist()))
            for e in parser]


def _parse(data, images, texts, copy):
    p = orvel.PullParser()
    p.set_image_data(images, copy)
    p.set_text_data(texts, copy)
    p.set_input(data, copy)
    out = _events(p)
    del p
    return out


def _serialized(call):
    s = orvel.Serializer()
    s.start_document()
    with s.start_tag(57):
        call(s)
    s.end_document()
    return s.get_data(), s.get_image_data(), s.get_text_data()


# Each entry point, as a function of the three buffers (the document, the
# image pool, the text pool) whose result must not depend on their layout.
ENTRY_POINTS = {
    "read": lambda d, i, t: orvel.read(d, i, t),
    "read without copies": lambda d, i, t: list(orvel.read(d, i, t, copy=False).walk()),
    "Reader.read": lambda d, i, t: orvel.Reader().read(d, i, t),
    "read_arrays": lambda d, i, t: orvel.read_arrays(d, i, t),
    "read_arrays_many": lambda d, i, t: orvel.read_arrays_many([(d, i, t), (d, i, t)]),
    "PullParser": lambda d, i, t: _parse(d, i, t, True),
    "PullParser lending": lambda d, i, t: _parse(d, i, t, False),
    "document_to_json": lambda d, i, t: orvel._orvel.document_to_json(d, i, t),
    "write_bytes": lambda d, i, t: _serialized(lambda s: s.write_bytes(200, d)),
    "write_image": lambda d, i, t: _serialized(lambda s: s.write_image(i)),
    "write_text": lambda d, i, t: _serialized(lambda s: s.write_text(t)),
    "Value, Image and Text nodes": lambda d, i, t: orvel.write(
        [orvel.Container(57, [orvel.Value(200, d), orvel.Image(i), orvel.Text(t)])]),
}


@pytest.mark.parametrize("entry", ENTRY_POINTS)
def test_every_entry_point_takes_any_layout_of_the_same_bytes(entry):
    call = ENTRY_POINTS[entry]
    want = call(*WRITTEN)
    for name, layout in LAYOUTS.items():
        buffers = [layout(b) for b in WRITTEN]
        assert [memoryview(b).tobytes() for b in buffers] == list(WRITTEN), name
        assert call(*buffers) == want, f"{entry} of {name} buffers"


def test_json_text_takes_any_layout():
    text = SAMPLE.to_json().encode()
    want = orvel.from_json(text)
    for name, layout in LAYOUTS.items():
        if name in ("uint16", "reversed uint16", "reversed float32", "fortran order") and len(text) % 4:
            continue
        assert orvel.from_json(layout(text)) == want, name


ODD = WRITTEN.texts + b"\0"


@pytest.mark.parametrize("call", [
    lambda: orvel.read(WRITTEN.data, WRITTEN.images, ODD),
    lambda: orvel.read(WRITTEN.data, WRITTEN.images, memoryview(ODD)[::-1]),
    lambda: orvel.Reader().read(WRITTEN.data, WRITTEN.images, ODD),
    lambda: orvel.read_arrays(WRITTEN.data, WRITTEN.images, ODD),
    lambda: orvel.read_arrays(bytearray(WRITTEN.data), None, ODD),
    lambda: orvel.read_arrays_many([(WRITTEN.data, WRITTEN.images, ODD)]),
    lambda: orvel._orvel.document_to_json(WRITTEN.data, WRITTEN.images, ODD),
    lambda: orvel.PullParser().set_text_data(ODD),
], ids=["read", "read of a strided pool", "Reader.read", "read_arrays", "read_arrays of a bytearray",
        "read_arrays_many", "document_to_json", "PullParser.set_text_data"])
def test_an_odd_text_pool_given_as_bytes_is_a_damaged_document(call):
    with pytest.raises(orvel.DocumentError) as e:
        call()
    assert "16-bit units" in e.value.message and str(len(ODD)) in e.value.message
    assert e.value.offset is None and e.value.in_image_pool is False
