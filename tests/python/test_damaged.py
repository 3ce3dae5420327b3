"""Damaged documents raise DocumentError with the library's message and an
offset inside the document; they never crash the interpreter. Run under
AddressSanitizer by make test-asan with ORVEL_DAMAGED_DOCUMENTS=3000."""
import os
import random

import pytest

import orvel
from conftest import SOURCE_DIR

COUNT = int(os.environ.get("ORVEL_DAMAGED_DOCUMENTS", "400"))


def originals():
    sample = orvel.from_json((SOURCE_DIR / "examples" / "sample.json").read_text())
    written = orvel.write(sample)
    nested = orvel.write([orvel.Container(57, [orvel.Container(72, [orvel.Stroke([[1, 2], [3, 4]], [0.5, 0.25]),
                                                                   orvel.Image(b"pic")]),
                                              orvel.Attributes(5, 1.5), orvel.Transform((1, 0, 2, 0, 1, 3)),
                                              orvel.Stroke([[9, 9]], verbs=[0, 4])]),
                          orvel.Value(100, 7), orvel.Text("t")])
    return [written, nested]


def damage(rng, data):
    data = bytearray(data)
    kind = rng.randrange(4)
    if kind == 0 and data:
        for _ in range(rng.randint(1, 3)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1:
        data = data[: rng.randrange(len(data) + 1)]
    elif kind == 2:
        at = rng.randrange(len(data) + 1)
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 4)))
    elif data:
        del data[rng.randrange(len(data))]
    return bytes(data)


def test_damaged_documents_raise_or_read():
    rng = random.Random(15)
    raised = 0
    for written in originals():
        for i in range(COUNT // 2):
            data = damage(rng, written.data)
            images = damage(rng, written.images) if i % 5 == 0 else written.images
            try:
                orvel.read(data, images, written.texts)
                orvel.read(data, images, written.texts, copy=False)
            except orvel.DocumentError as e:
                raised += 1
                assert e.message
                assert e.offset is None or 0 <= e.offset <= max(len(data), len(images))
    assert raised > COUNT // 4


@pytest.mark.parametrize("data", [b"", b"\x01\x00", b"\x00", b"\x00\x80", b"\x00\x01\x00", b"\x00\x02\x39\x05"])
def test_short_and_bad_headers(data):
    with pytest.raises(orvel.DocumentError) as e:
        orvel.read(data)
    assert e.value.message
    p = orvel.PullParser()
    p.set_input(data)
    with pytest.raises(orvel.DocumentError):
        list(p)


def test_the_library_lines_never_reach_standard_output_and_the_message_reaches_the_error():
    # A fresh interpreter: descriptor 1 holds only what Python printed, whatever
    # the parser, the serializer and the bulk reader print through the module's sink.
    code = (
        "import threading\n"
        "import orvel\n"
        "w = orvel.write([orvel.Stroke([(1, 2), (3, 4)], pressure=[0.5, 0.25])])\n"
        "orvel.read(w.data); orvel.read_arrays(w.data)\n"
        "p = orvel.PullParser(); p.set_input(w.data); list(p)\n"
        "t = threading.Thread(target=lambda: orvel.read(w.data)); t.start(); t.join()\n"
        "try:\n"
        "    orvel.read(bytes([0, 3, 0x39, 1, 0]))\n"
        "except orvel.DocumentError as e:\n"
        "    print('error:', e.message)\n"
    )
    import subprocess
    import sys
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                          env=dict(os.environ))
    assert done.stdout == "error: TAG:0x39, child tag=0 without node\n"


@pytest.mark.parametrize("read", [orvel.read, orvel.read_arrays, lambda *a: orvel.Reader().read(*a)],
                         ids=["read", "read_arrays", "Reader.read"])
def test_a_missing_pool_is_named_by_its_file(tmp_path, read):
    written = orvel.write([orvel.Container(57, [orvel.Rect((0, 0, 10, 10)), orvel.Image(b"picture")]),
                           orvel.Stroke([(1, 2), (3, 4)], pressure=[0.5, 0.25])])
    path = tmp_path / "page.orvel"
    path.write_bytes(written.data)  # no page.orvel.images beside it
    with pytest.raises(orvel.DocumentError) as caught:
        read(path)
    error = caught.value
    assert error.missing_pool == "images"
    assert f"(the image pool {path}.images is missing)" in error.message
    assert f"the image pool {path}.images is missing" in str(error)
    with pytest.raises(orvel.DocumentError) as caught:
        read(written.data)
    assert caught.value.missing_pool == "images" and "the image pool is missing: give images=" in caught.value.message
    # A pool given, but too short, is damage: nothing is said to be missing.
    with pytest.raises(orvel.DocumentError) as caught:
        read(written.data, b"pic")
    assert getattr(caught.value, "missing_pool", None) is None and "missing" not in caught.value.message
    # And with its pool the document reads.
    read(written.data, written.images)
