#!/usr/bin/env python3
"""Tests of the orvel command-line tool, run by ctest one group at a time:

    cli_test.py GROUP --tool build/native/bin/orvel --source . --work DIR [--update]

GROUP is one of the functions named test_* below (without the prefix), or
"all". --update rewrites the golden files of tests/tools/golden/ from the
tool's current output (review the diff before committing).

Exit status 0 when the group passes, 1 when it fails, 77 when it is skipped
(render_sample without rsvg-convert).
"""
import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

ARGS = None
FAILURES = []


def fail(msg):
    FAILURES.append(msg)
    print("FAIL: " + msg)


def check(cond, msg):
    if not cond:
        fail(msg)
    return cond


def run(args, stdin=None, expect=None):
    p = subprocess.run([ARGS.tool] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode < 0:
        fail("%s: killed by signal %d" % (" ".join(args), -p.returncode))
    if expect is not None and p.returncode != expect:
        fail("%s: exit status %d, expected %d\nstderr: %s" % (" ".join(args), p.returncode, expect,
                                                                 p.stderr.decode(errors="replace")))
    return p


def work(name):
    return os.path.join(ARGS.work, name)


def src(*parts):
    return os.path.join(ARGS.source, *parts)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def golden(name, actual):
    """Compares text with tests/tools/golden/NAME (or rewrites it with --update)."""
    path = src("tests", "tools", "golden", name)
    if ARGS.update:
        write(path, actual.encode())
        print("updated " + path)
        return
    if not os.path.exists(path):
        fail("golden file %s is missing (run with --update)" % path)
        return
    want = read(path).decode()
    if want != actual:
        import difflib
        diff = "".join(difflib.unified_diff(want.splitlines(True), actual.splitlines(True), "golden/" + name, "actual"))
        fail("output differs from golden/%s:\n%s" % (name, diff[:6000]))


def from_hex(s):
    return bytes.fromhex(s.replace(" ", ""))


def make_fixtures():
    """The fixture documents: the single-integer document and two from JSON."""
    os.makedirs(ARGS.work, exist_ok=True)
    write(work("int300.orvel"), from_hex("00 03 64 ac 02"))
    run(["from-json", src("tests", "tools", "fixtures", "small.json"), "-o", work("small.orvel")], expect=0)
    run(["from-json", src("examples", "sample.json"), "-o", work("sample.orvel")], expect=0)


DUMP_LINE = re.compile(r"^(0x[0-9a-f]{4,}|img:0x[0-9a-f]{4,}|) +(START_DOCUMENT|END_DOCUMENT|START_TAG|END_TAG|VALUE|ERROR)( |$)")


def check_dump_lines(text, what):
    for line in text.splitlines():
        if not DUMP_LINE.match(line):
            fail("%s: stdout line is not an event line: %r" % (what, line))
            return


# ---------------------------------------------------------------------------


def test_golden_dump():
    make_fixtures()
    for name in ["int300", "small", "sample"]:
        p = run(["dump", work(name + ".orvel")], expect=0)
        out = p.stdout.decode()
        check_dump_lines(out, "dump " + name)
        golden("dump_%s.txt" % name, out)
        check(p.stderr == b"", "dump %s printed on stderr: %r" % (name, p.stderr[:300]))
    # With --verbose the library's own lines go to standard error, never to stdout.
    p = run(["dump", "--verbose", work("small.orvel")], expect=0)
    check(b"handContext reset" in p.stderr, "dump --verbose: the library's lines are not on stderr")
    check_dump_lines(p.stdout.decode(), "dump --verbose")


def test_golden_to_json():
    make_fixtures()
    for name in ["int300", "small"]:
        p = run(["to-json", "--strict", work(name + ".orvel")], expect=0)
        golden("to_json_%s.json" % name, p.stdout.decode())
        check(p.stderr == b"", "to-json %s printed on stderr: %r" % (name, p.stderr[:300]))
    # -o writes the same text to a file.
    run(["to-json", work("small.orvel"), "-o", work("small.out.json")], expect=0)
    check(read(work("small.out.json")) == run(["to-json", work("small.orvel")]).stdout, "to-json -o differs from stdout")


def test_golden_from_json():
    make_fixtures()
    doc = read(work("small.orvel"))
    images = read(work("small.orvel.images"))
    texts = read(work("small.orvel.texts"))
    text = "document %s\nimages %s\ntexts %s\n" % (doc.hex(" "), images.hex(" "), texts.hex(" "))
    golden("from_json_small.hex", text)
    # Standard output, with the pools named explicitly.
    p = run(["from-json", src("tests", "tools", "fixtures", "small.json"), "--images-out", work("x.images"),
             "--texts-out", work("x.texts")], expect=0)
    check(p.stdout == doc, "from-json to stdout differs from -o")
    check(read(work("x.images")) == images and read(work("x.texts")) == texts, "from-json --images-out/--texts-out differ")
    # Standard input.
    p = run(["from-json", "-", "-o", work("stdin.orvel")], stdin=read(src("tests", "tools", "fixtures", "small.json")), expect=0)
    check(read(work("stdin.orvel")) == doc, "from-json - (stdin) differs")
    # A document with pools cannot go to stdout without --images-out.
    p = run(["from-json", src("tests", "tools", "fixtures", "small.json")], expect=1)
    check(b"--images-out" in p.stderr, "from-json without a place for the image pool: %r" % p.stderr)
    # The single-integer document: writeInt(100, 300) on a fresh context.
    write(work("int.json"), b'{"body": [{"tag": 100, "int": 300}]}')
    p = run(["from-json", work("int.json")], expect=0)
    check(p.stdout == from_hex("00 03 64 ac 02"), "from-json of the integer example: %s" % p.stdout.hex(" "))


def test_golden_svg():
    make_fixtures()
    p = run(["svg", work("small.orvel")], expect=0)
    golden("svg_small.svg", p.stdout.decode())
    run(["svg", work("small.orvel"), "-o", work("small.svg")], expect=0)
    check(read(work("small.svg")) == p.stdout, "svg -o differs from stdout")
    # Image and text sources in their rectangles.
    run(["from-json", src("tests", "tools", "fixtures", "sources.json"), "-o", work("sources.orvel")], expect=0)
    golden("svg_sources.svg", run(["svg", work("sources.orvel")], expect=0).stdout.decode())


def test_golden_stat():
    make_fixtures()
    for name in ["small", "sample"]:
        p = run(["stat", work(name + ".orvel")], expect=0)
        golden("stat_%s.txt" % name, p.stdout.decode().replace(ARGS.work + "/", ""))


def test_golden_check():
    make_fixtures()
    damaged = [
        ("version", from_hex("01 00")),
        ("points-marker", body("39 08 32 06 01 00 10 00 20 00")),
        ("image-no-pool", body("44 04 00 00 00 00 45 00 05")),
        ("truncated-int", body("39 02 60 80")),
        ("empty", b""),
        # A top-level shape's children are never read by the parser: damage there is still damage.
        ("shape-children", body("38 02 60 80")),
    ]
    files = [work(n + ".orvel") for n in ("int300", "small", "sample")]
    for name, data in damaged:
        write(work("check-%s.orvel" % name), data)
        files.append(work("check-%s.orvel" % name))
    files.append(work("no-such-file.orvel"))
    text = ""
    p = run(["check"] + files, expect=1)
    check(p.stderr == b"", "check: printed on stderr (not a terminal): %r" % p.stderr[:300])
    lines = p.stdout.decode().splitlines()
    check(len(lines) == len(files) + 1, "check: %d lines for %d files" % (len(lines), len(files)))
    text += "$ orvel check int300 small sample, damaged documents, a missing file\n" + p.stdout.decode()
    # A text source that lies outside the text pool is skipped by the library without an error.
    write(work("short.texts"), b"Hi")
    p = run(["check", work("small.orvel"), "--texts", work("short.texts")], expect=1)
    text += "$ orvel check small --texts short.texts\n" + p.stdout.decode()
    p = run(["check"] + files[:3], expect=0)
    text += "$ orvel check int300 small sample\n" + p.stdout.decode()
    golden("check.txt", text.replace(ARGS.work + "/", ""))


def test_check_progress():
    """On a terminal a long run shows a progress line on stderr, and clears it at the end."""
    import pty
    import time
    make_fixtures()
    # A FIFO makes the run long: the tool waits for it. The document after it has
    # records enough for the progress line to be redrawn.
    n = 4000
    write(work("many.json"), ('{"body": [{"tag": 57, "children": [' +
                              ", ".join('{"tag": 96, "int": %d}' % i for i in range(n)) + ']}]}').encode())
    run(["from-json", work("many.json"), "-o", work("many.orvel")], expect=0)
    fifo = work("slow.orvel")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    master, slave = pty.openpty()
    p = subprocess.Popen([ARGS.tool, "check", work("small.orvel"), fifo, work("many.orvel")],
                         stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    time.sleep(1.3)
    fd, deadline = None, time.time() + 20
    while fd is None and time.time() < deadline:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            time.sleep(0.05)
    if check(fd is not None, "check never opened the FIFO"):
        os.write(fd, read(work("int300.orvel")))
        os.close(fd)
    out, _ = p.communicate(timeout=60)
    tty = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        tty += chunk
    os.close(master)
    check(p.returncode == 0, "check with a FIFO: exit status %d" % p.returncode)
    check(re.search(rb"\rorvel: [0-9.]+ of [0-9.]+ MB", tty), "no progress line on the terminal: %r" % tty)
    check(tty.endswith(b"\r\x1b[K"), "the progress line is not cleared at the end: %r" % tty)
    check(out.decode().splitlines()[-1] == "check: 3 files, 3 ok, 0 damaged", "check summary: %r" % out)


def project_version():
    text = read(src("CMakeLists.txt")).decode()
    m = re.search(r"project\(Orvel VERSION ([0-9.]+)", text)
    return m.group(1) if m else "?"


def test_help_version():
    p = run(["--help"], expect=0)
    out = p.stdout.decode()
    check(out.startswith("usage: orvel"), "--help: %r" % out[:100])
    for cmd in ["dump", "to-json", "from-json", "from-inkml", "to-inkml", "svg", "png", "stat", "check", "bbox",
                "simplify", "resample", "smooth", "erase", "hit", "import", "export", "merge", "split"]:
        check(cmd in out, "--help does not name %s" % cmd)
        p = run([cmd, "--help"], expect=0)
        check(p.stdout.decode().startswith("usage: orvel " + cmd), "%s --help: %r" % (cmd, p.stdout[:100]))
        check(b"--verbose" in p.stdout, "%s --help does not list --verbose" % cmd)
    p = run(["--version"], expect=0)
    check(p.stdout.decode() == "orvel %s\n" % project_version(), "--version: %r" % p.stdout)


def test_usage_errors():
    make_fixtures()
    cases = [
        [],
        ["frobnicate"],
        ["dump"],
        ["dump", work("small.orvel"), work("small.orvel")],
        ["dump", "--bogus", work("small.orvel")],
        ["to-json", work("small.orvel"), "-o"],
        ["dump", work("small.orvel"), "--images"],
        ["from-json", "x.json", "--images", "a"],
        ["dump", work("small.orvel"), "--images-out", "a"],
        ["svg", work("small.orvel"), "--strict"],
        ["stat", work("small.orvel"), "-o", "x"],
        ["--bogus"],
        ["-v", "frobnicate"],
        ["dump", work("small.orvel"), "--version"],
        ["dump", work("small.orvel"), "stat", work("small.orvel")],
        ["from-inkml", "x.inkml", "--images", "a"],
        ["from-inkml", "x.inkml", "--images-out", "a"],
        ["to-inkml", work("small.orvel"), "--texts-out", "a"],
        ["to-inkml", work("small.orvel"), "--no-check"],
        ["check"],
        ["png", work("small.orvel"), "--width", "0"],
        ["png", work("small.orvel"), "--width", "wide"],
        ["check", work("small.orvel"), work("int300.orvel"), "--images", "a"],
    ]
    for args in cases:
        p = run(args, expect=2)
        err = p.stderr.decode()
        check(err.count("\n") == 1 and "try 'orvel --help'" in err, "%s: usage message %r" % (args, err))
        check(p.stdout == b"", "%s: printed on stdout" % args)


def body(hexbody):
    """A document: version 0, the varint body length, the body."""
    b = from_hex(hexbody)
    n, v = len(b), b""
    while True:
        c = n & 0x7F
        n >>= 7
        v += bytes([c | (0x80 if n else 0)])
        if not n:
            break
    return b"\x00" + v + b


def test_damaged_documents():
    os.makedirs(ARGS.work, exist_ok=True)
    # (name, bytes, substrings of stderr that dump must print)
    cases = [
        ("version", from_hex("01 00"), ["version check error", "byte 0"]),
        ("size", from_hex("00 05 64 ac 02"), ["data size error", "byte 1"]),
        ("tag0", from_hex("00 01 00"), ["tag=0", "byte 2"]),
        ("points-marker", body("39 08 32 06 01 00 10 00 20 00"), ["Points check fix error", "byte 4", "START_TAG 57"]),
        ("container-size", body("39 05 60 01"), ["s_dwSize", "byte 2"]),
        ("image-no-pool", body("44 04 00 00 00 00 45 00 05"), ["ImageSource index:0", "give --images"]),
        ("draw-index", body("39 02 30 00"), ["DrawAttribIndex index:0, total:0", "byte 4"]),
        ("truncated-int", body("39 02 60 80"), ["byte 4"]),
        ("array-marker", body("c8 02 05 61"), ["check!=0", "byte 2"]),
        ("empty", b"", ["byte 0"]),
    ]
    for name, data, needles in cases:
        path = work("damaged-%s.orvel" % name)
        write(path, data)
        p = run(["dump", path], expect=1)
        out, err = p.stdout.decode(), p.stderr.decode()
        check_dump_lines(out, "dump " + name)
        check(out.rstrip("\n").splitlines()[-1].strip().startswith("ERROR"), "dump %s: the last event is not ERROR: %r" % (name, out))
        for n in needles:
            check(n in err or n in out, "dump %s: %r is missing from the output\nstdout: %s\nstderr: %s" % (name, n, out, err))
        check("handContext" not in out and "start parse" not in out, "dump %s: library lines on stdout" % name)
        # svg and png draw the sources of a missing pool as placeholders (test_missing_pools).
        drawn = ["svg", "png"] if name == "image-no-pool" else []
        for cmd in (["to-json"], ["svg"], ["stat"], ["png"]):
            p = run(cmd + [path], expect=0 if cmd[0] in drawn else 1)
            check(b"byte" in p.stderr or b"0x" in p.stderr or cmd[0] in drawn,
                  "%s %s: no position in %r" % (cmd[0], name, p.stderr))
    # A missing file.
    p = run(["dump", work("no-such-file.orvel")], expect=1)
    check(b"No such file" in p.stderr, "missing file: %r" % p.stderr)
    # The pool given explicitly makes the image readable.
    write(work("pool.bin"), b"12345")
    run(["dump", work("damaged-image-no-pool.orvel"), "--images", work("pool.bin")], expect=0)


def test_bad_json():
    os.makedirs(ARGS.work, exist_ok=True)
    deep = '{"body": [' + '{"tag": 57, "children": [' * 100002 + ']}' * 100002 + ']}'
    cases = [
        ("{", "JSON syntax error"),
        ('{"body": [}', "line 1"),
        ("[]", "expected an object"),
        ('{"body": 5}', "/body: expected an array"),
        ('{"bodie": []}', 'unknown key "bodie"'),
        ('{"format": "xml", "body": []}', "/format"),
        ('{"body": [5]}', "/body/0: expected an object"),
        ('{"body": [{"int": 5}]}', '/body/0: missing "tag"'),
        ('{"body": [{"tag": 300, "int": 5}]}', "/body/0/tag: 300 is outside 0 to 255"),
        ('{"body": [{"tag": 5, "int": 5}]}', "/body/0/tag: tag 5 is a table"),
        ('{"body": [{"tag": 57, "int": 5}]}', '/body/0: tag 57 takes "children", not "int"'),
        ('{"body": [{"tag": 96}]}', '/body/0: tag 96 needs "int"'),
        ('{"body": [{"tag": 96, "int": 1, "float": 2}]}', "an item holds one value"),
        ('{"body": [{"tag": 96, "int": 1.5}]}', "/body/0/int: expected an integer"),
        ('{"body": [{"tag": 96, "int": 99999999999}]}', "/body/0/int: 99999999999 is outside"),
        ('{"body": [{"tag": 112, "float": 1e300}]}', "too large for a 32-bit float"),
        ('{"body": [{"tag": 112, "float": "lots"}]}', "/body/0/float: expected a number"),
        ('{"body": [{"tag": 57, "children": [{"tag": 84, "points": [1, "x"], "pressure": [0.5]}]}]}',
         "/body/0/children/0/points/1: expected a number, got a string"),
        ('{"body": [{"tag": 84, "points": [1, 2, 3], "pressure": [0.5]}]}', "/body/0/points: expected x, y pairs"),
        ('{"body": [{"tag": 84, "points": [1, 2]}]}', 'needs "pressure"'),
        ('{"body": [{"tag": 84, "points": [1, 2], "pressure": [1.5]}]}', "/body/0/pressure/0: 1.5 is outside 0 to 1"),
        ('{"body": [{"tag": 84, "points": [5000, 2], "pressure": [0.5]}]}', "/body/0/points/0: 5000 is outside 0 to 4095.9375"),
        ('{"body": [{"tag": 83, "points": [1, 2], "verbs": [256]}]}', "/body/0/verbs/0: 256 is outside 0 to 255"),
        ('{"body": [{"tag": 83, "points": [1, 2], "verbs": []}]}', "/body/0/verbs: expected at least one verb"),
        ('{"body": [{"tag": 200, "hex": "abc"}]}', "/body/0/hex: odd number of hex digits"),
        ('{"body": [{"tag": 200, "hex": "zz"}]}', "/body/0/hex: 'z'"),
        ('{"body": [{"tag": 69, "base64": "@@@@"}]}', "/body/0/base64"),
        ('{"body": [{"tag": 69, "base64": ""}]}', "an empty image"),
        ('{"body": [{"tag": 54, "rect": [1, 2, 3]}]}', "/body/0/rect: expected 4 numbers"),
        ('{"body": [{"tag": 49, "transform": [1, 2]}]}', "/body/0/transform: expected 6 numbers"),
        ('{"body": [{"tag": 48, "attributes": {"colour": 1}}]}', 'unknown key "colour"'),
        ('{"body": [{"tag": 48, "attributes": {"fraction": 300}}]}', "/body/0/attributes/fraction: 300 is outside"),
        ('{"body": [{"tag": 57, "section": "local", "children": []}]}', "/body/0/section: tag 57 always goes to the local section"),
        ('{"body": [{"tag": 57, "children": [{"tag": 96, "int": 1, "section": "local"}]}]}', "only top-level items"),
        ('{"body": [{"tag": 127, "int": 1}]}', "candidate"),
        ('{"body": [{"tag": 82, "int": 1}]}', "attributes"),
        ('{"body": [{"tag": 85, "children": []}]}', "document root"),
        ('{"body": [{"tag": 0, "int": 1}]}', "no node"),
        ('{"body": [{"tag": 70, "text": 5}]}', "/body/0/text: expected a string"),
        ('{"body": [{"tag": 96, "int": 1, "colour": 2}]}', 'unknown key "colour"'),
        (b'{"body": [{"tag": 70, "text": "\xff"}]}', "JSON syntax error"),
        (deep, "deeper than 100000"),
    ]
    for i, (text, needle) in enumerate(cases):
        data = text if isinstance(text, bytes) else text.encode()
        path = work("bad-%d.json" % i)
        write(path, data)
        out = work("bad-%d.orvel" % i)
        if os.path.exists(out):
            os.remove(out)
        p = run(["from-json", path, "-o", out], expect=1)
        err = p.stderr.decode(errors="replace")
        check(needle in err, "case %d %r: %r is missing from %r" % (i, data[:80], needle, err))
        check(err.count("\n") == 1, "case %d: the message is not one line: %r" % (i, err[:300]))
        check(not os.path.exists(out), "case %d: a document was written despite the error" % i)


def roundtrip(json_path, name):
    d1 = work(name + ".1.orvel")
    for ext in ("", ".images", ".texts"):
        for n in (1, 2):
            f = work("%s.%d.orvel%s" % (name, n, ext))
            if os.path.exists(f):
                os.remove(f)
    run(["from-json", json_path, "-o", d1], expect=0)
    p = run(["to-json", "--strict", d1, "-o", work(name + ".json")], expect=0)
    check(p.stderr == b"", "to-json %s: %r" % (name, p.stderr))
    d2 = work(name + ".2.orvel")
    run(["from-json", work(name + ".json"), "-o", d2], expect=0)
    for ext in ("", ".images", ".texts"):
        a, b = d1 + ext, d2 + ext
        check(os.path.exists(a) == os.path.exists(b), "%s%s: written in one pass only" % (name, ext))
        if os.path.exists(a) and os.path.exists(b):
            check(read(a) == read(b), "%s%s: from-json(to-json(d)) differs from d" % (name, ext))
    # The second to-json gives the same JSON text as the first.
    p2 = run(["to-json", d2], expect=0)
    check(p2.stdout == read(work(name + ".json")), "%s: to-json is not stable" % name)


def test_roundtrip_examples():
    os.makedirs(ARGS.work, exist_ok=True)
    files = [src("examples", f) for f in sorted(os.listdir(src("examples"))) if f.endswith(".json")]
    files += [src("tests", "tools", "fixtures", f) for f in sorted(os.listdir(src("tests", "tools", "fixtures"))) if f.endswith(".json")]
    check(len(files) >= 2, "no examples found")
    for f in files:
        roundtrip(f, "rt-" + os.path.basename(f)[:-5])
    # Deep nesting (the library reads up to 100000 levels): 20000 containers.
    n = 20000
    write(work("deep.json"), ('{"body": [' + '{"tag": 57, "children": [' * n + '{"tag": 96, "int": 5}' + ']}' * n + ']}').encode())
    roundtrip(work("deep.json"), "rt-deep")


# ---- rendering ---------------------------------------------------------------


def decode_png(data):
    """Width, height and rows of RGBA tuples of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w = 8, b"", None
    while pos < len(data):
        n, t = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if t == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, "unsupported PNG"
        elif t == b"IDAT":
            idat += chunk
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        rows.append(bytes(line))
        prev = line
    def px(x, y):
        o = x * bpp
        r = rows[y]
        return (r[o], r[o + 1], r[o + 2], r[o + 3] if bpp == 4 else 255)
    return w, h, px


def apply(m, x, y):
    return (m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5])


def compose(o, t):
    return [o[0] * t[0] + o[1] * t[3], o[0] * t[1] + o[1] * t[4], o[0] * t[2] + o[1] * t[5] + o[2],
            o[3] * t[0] + o[4] * t[3], o[3] * t[1] + o[4] * t[4], o[3] * t[2] + o[4] * t[5] + o[5]]


def walk_scopes(items, visit, m=(1, 0, 0, 0, 1, 0)):
    """Calls visit(items, m) for every scope, m the transform of its first transform item."""
    for it in items:
        if "transform" in it:
            m = compose(m, it["transform"])
            break
    visit(items, m)
    for it in items:
        if "children" in it:
            walk_scopes(it["children"], visit, m)


def ink_marks(doc_json):
    """Where ink must be: (x, y) in document coordinates, with the transforms applied."""
    marks = []

    def visit(items, m):
        for it in items:
            if it["tag"] in (84, 83, 50, 67) and "points" in it:
                p = it["points"]
                marks.extend(apply(m, p[i], p[i + 1]) for i in range(0, len(p), 2))
            elif it["tag"] == 54 and "rect" in it:
                x0, y0, x1, y1 = it["rect"]
                marks.extend(apply(m, x, y) for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)))

    walk_scopes(doc_json["body"], visit)
    return marks


def source_frames(doc_json):
    """The rectangles that hold sources: (corners in document coordinates, image bytes, texts)."""
    import base64
    frames = []

    def visit(items, m):
        rects = [it["rect"] for it in items if it["tag"] == 54 and "rect" in it]
        images = [base64.b64decode(it["base64"]) for it in items if it["tag"] == 69 and "base64" in it]
        texts = [it["text"] for it in items if it["tag"] == 70 and "text" in it]
        if rects and (images or texts):
            x0, y0, x1, y1 = rects[0]
            frames.append(([apply(m, x, y) for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))], images, texts))

    walk_scopes(doc_json["body"], visit)
    return frames


class Raster:
    """An SVG rendered by rsvg-convert, with document coordinates mapped to pixels."""

    def __init__(self, svg_path, png=None):
        """Renders svg_path with rsvg-convert, or takes the PNG file png made from it."""
        if png is None:
            png = svg_path[:-4] + ".png"
            p = subprocess.run(["rsvg-convert", svg_path, "-o", png], stderr=subprocess.PIPE)
            self.ok = check(p.returncode == 0, "rsvg-convert failed: %r" % p.stderr)
            if not self.ok:
                return
        self.ok = True
        self.w, self.h, self.px = decode_png(read(png))
        vb = [float(v) for v in re.search(r'viewBox="([^"]+)"', read(svg_path).decode()).group(1).split()]
        self.vb, self.sx, self.sy = vb, self.w / vb[2], self.h / vb[3]

    def to_px(self, x, y):
        return (int((x - self.vb[0]) * self.sx), int((y - self.vb[1]) * self.sy))

    def box(self, corners, inset=0):
        """The pixel box of document-space corners, shrunk by inset pixels."""
        pts = [self.to_px(x, y) for x, y in corners]
        return (max(0, min(x for x, _ in pts) + inset), max(0, min(y for _, y in pts) + inset),
                min(self.w - 1, max(x for x, _ in pts) - inset), min(self.h - 1, max(y for _, y in pts) - inset))

    def dark(self, x, y):
        c = self.px(x, y)
        return c[3] > 128 and min(c[:3]) < 200

    def inked(self, x, y, r=2):
        return any(self.dark(x + dx, y + dy) for dy in range(-r, r + 1) for dx in range(-r, r + 1)
                   if 0 <= x + dx < self.w and 0 <= y + dy < self.h)


def near(c, want, tol=3):
    return c[3] > 128 and all(abs(a - b) <= tol for a, b in zip(c[:3], want[:3]))


def check_ink(r, doc_json, what):
    """Ink where the strokes are, and paper far from them (outside the source frames)."""
    marks = ink_marks(doc_json)
    check(len(marks) > 20, "too few strokes in %s" % what)
    missing = [m for m in marks if not r.inked(*r.to_px(*m))]
    check(not missing, "%d of %d stroke points have no ink, e.g. %s" % (len(missing), len(marks), missing[:5]))
    frames = [r.box(corners, -3) for corners, _, _ in source_frames(doc_json)]
    blank, checked = 0, 0
    pts = [r.to_px(*m) for m in marks]
    for gy in range(5, r.h, max(1, r.h // 12)):
        for gx in range(5, r.w, max(1, r.w // 16)):
            if min(math.hypot(gx - x, gy - y) for x, y in pts) < 0.12 * max(r.w, r.h):
                continue
            if any(x0 <= gx <= x1 and y0 <= gy <= y1 for x0, y0, x1, y1 in frames):
                continue
            checked += 1
            if r.dark(gx, gy):
                blank += 1
    check(checked > 5, "no blank area to check")
    check(blank == 0, "%d of %d points far from the strokes are inked" % (blank, checked))
    print("render: %dx%d, %d stroke points inked, %d blank points white" % (r.w, r.h, len(marks), checked))


def check_sources(r, svg, doc_json, what, only_inside=False):
    """Each PNG's pixels inside its rectangle, in their places; each text drawn there as SVG text."""
    frames = source_frames(doc_json)
    check(frames, "%s: no rectangle with sources" % what)
    boxes = []
    for n, (corners, images, texts) in enumerate(frames):
        x0, y0, x1, y1 = r.box(corners, 2)
        boxes.append((x0, y0, x1, y1))
        inside = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]
        image_px = set()
        for k, data in enumerate(images):
            if data[:8] != b"\x89PNG\r\n\x1a\n":
                label = "image, %d bytes" % len(data)
                check(label in svg, "%s frame %d: no label %r for image %d" % (what, n, label, k))
                box = [p for p in inside if near(r.px(*p), (0xEE, 0xEE, 0xEE))]
                check(len(box) > 0.05 * len(inside), "%s frame %d: no labelled box for image %d" % (what, n, k))
                continue
            iw, ih, ipx = decode_png(data)
            centres = {}
            for iy in range(ih):
                for ix in range(iw):
                    want = ipx(ix, iy)
                    hits = [p for p in inside if near(r.px(*p), want)]
                    image_px.update(hits)
                    if check(len(hits) >= 4, "%s frame %d: image %d pixel (%d, %d) %s is not inside the rectangle"
                             % (what, n, k, ix, iy, want[:3])):
                        centres[ix, iy] = (sum(x for x, _ in hits) / len(hits), sum(y for _, y in hits) / len(hits))
            for (ix, iy), (cx, cy) in centres.items():
                right, below = centres.get((ix + 1, iy)), centres.get((ix, iy + 1))
                if right and ipx(ix, iy) != ipx(ix + 1, iy):
                    check(cx < right[0], "%s frame %d: image %d pixel (%d, %d) is not left of its neighbour" % (what, n, k, ix, iy))
                if below and ipx(ix, iy) != ipx(ix, iy + 1):
                    check(cy < below[1], "%s frame %d: image %d pixel (%d, %d) is not above its neighbour" % (what, n, k, ix, iy))
        for t in texts:
            escaped = t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            check(">%s</text>" % escaped in svg, "%s frame %d: no SVG text %r" % (what, n, t))
        if texts:
            # Glyphs: dark pixels inside the outline that are no part of an image.
            glyphs = [(x, y) for x, y in inside if x0 + 2 <= x <= x1 - 2 and y0 + 2 <= y <= y1 - 2 and r.dark(x, y)
                      and not any((x + dx, y + dy) in image_px for dy in range(-3, 4) for dx in range(-3, 4))]
            check(len(glyphs) >= 20, "%s frame %d: the text %r leaves no glyphs (%d dark pixels)" % (what, n, texts, len(glyphs)))
    if only_inside:
        colours = set()
        for _, images, _ in frames:
            for data in images:
                if data[:8] == b"\x89PNG\r\n\x1a\n":
                    iw, ih, ipx = decode_png(data)
                    colours.update(ipx(x, y) for y in range(ih) for x in range(iw))
        outside = [(x, y) for y in range(r.h) for x in range(r.w)
                   if not any(b[0] - 3 <= x <= b[2] + 3 and b[1] - 3 <= y <= b[3] + 3 for b in boxes)
                   and any(near(r.px(x, y), c) for c in colours)]
        check(not outside, "%s: image pixels outside the rectangles, e.g. %s" % (what, outside[:5]))
    print("sources: %d rectangles with their images and texts" % len(frames))


def check_render(svg_path, json_path):
    """Renders the SVG with rsvg-convert: ink where the strokes are, paper elsewhere, the sources in their frames."""
    import json
    r = Raster(svg_path)
    if not r.ok:
        return
    doc = json.loads(read(json_path))
    check_ink(r, doc, json_path)
    check_sources(r, read(svg_path).decode(), doc, json_path)


def need_rsvg():
    import shutil
    if not shutil.which("rsvg-convert"):
        print("SKIP: rsvg-convert is not installed (scripts/install-deps tool)")
        sys.exit(77)


def test_render_sample():
    need_rsvg()
    make_fixtures()
    svg = ARGS.svg or work("sample.svg")
    if not ARGS.svg:
        run(["svg", work("sample.orvel"), "-o", svg], expect=0)
    check_render(svg, src("examples", "sample.json"))


INKML_FIXTURES = ["simple", "differences", "contexts", "office", "crohme", "xyt", "office-wide", "dataset"]
LOSSLESS_FIXTURES = ["simple", "contexts", "crohme", "office-wide", "dataset", "xyt"]


def inkml(name):
    return src("tests", "tools", "fixtures", "inkml", name + ".inkml")


def xmllint(path, huge=False):
    p = subprocess.run(["xmllint", "--noout"] + (["--huge"] if huge else []) + [path],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(p.returncode == 0, "xmllint %s: %s" % (path, p.stderr.decode(errors="replace")[:2000]))


def inkml_values(text):
    """The X Y values of the traces of a file that to-inkml wrote (explicit values)."""
    traces = re.findall(r"<trace[^>]*>([^<]*)</trace>", text)
    return [[tuple(float(v) for v in pt.split()[:2]) for pt in t.split(",")] for t in traces]


def test_inkml_files():
    import shutil
    if shutil.which("xmllint") is None:
        print("skipped: xmllint not found (scripts/install-deps tool)")
        sys.exit(77)
    os.makedirs(ARGS.work, exist_ok=True)
    for name in INKML_FIXTURES:
        doc, out, doc2 = work(name + ".orvel"), work(name + ".out.inkml"), work(name + ".2.orvel")
        p = run(["from-inkml", inkml(name), "-o", doc], expect=0)
        lossless = name in LOSSLESS_FIXTURES
        check((b"warning:" in p.stderr) != lossless, "from-inkml %s: warnings %r" % (name, p.stderr))
        run(["to-inkml", doc, "-o", out], expect=0)
        xmllint(out)
        # InkML -> document -> InkML -> document gives the same document and texts.
        run(["from-inkml", out, "-o", doc2], expect=0)
        check(read(doc) == read(doc2), "%s: the document does not come back from its InkML" % name)
        if os.path.exists(doc + ".texts") or os.path.exists(doc2 + ".texts"):
            check(read(doc + ".texts") == read(doc2 + ".texts"), "%s: the texts do not come back" % name)
        # --strict fails, and writes nothing, exactly when there is a warning.
        strict_doc = work(name + ".strict.orvel")
        remove(strict_doc)
        p = run(["from-inkml", "--strict", inkml(name), "-o", strict_doc], expect=0 if lossless else 1)
        check(os.path.exists(strict_doc) == lossless, "from-inkml --strict %s: output file" % name)
    # The warning names the element and how many, one line per kind.
    p = run(["from-inkml", inkml("office"), "-o", work("office.orvel")], expect=0)
    err = p.stderr.decode()
    check('<brushProperty name="tip">, 1 time' in err, "office warning: %r" % err)
    check("channel OTx" not in err, "office warning: %r" % err)  # kept as a channel
    check(len([l for l in err.splitlines() if "tip" in l]) == 1, "office: more than one line for tip: %r" % err)
    p = run(["from-inkml", inkml("xyt"), "-o", work("xyt.orvel")], expect=0)
    check(p.stderr == b"", "xyt: T is kept, no warning: %r" % p.stderr)
    # The traces of an explicit file come back within the fixed-point step.
    src_text = read(inkml("crohme")).decode()
    out_text = read(work("crohme.out.inkml")).decode()
    m = re.search(r'name="X" type="\w+" min="([^"]+)" max="([^"]+)"', out_text)
    step = (float(m.group(2)) - float(m.group(1))) / 65535
    want = [[tuple(float(v) for v in pt.split()) for pt in t.strip().split(",")]
            for t in re.findall(r"<trace[^>]*>([^<]*)</trace>", src_text)]
    got = inkml_values(out_text)
    check(len(want) == len(got), "crohme: %d traces back, %d written" % (len(got), len(want)))
    for a, b in zip(want, got):
        check(len(a) == len(b) and all(abs(p[0] - q[0]) <= step / 2 and abs(p[1] - q[1]) <= step / 2
                                       for p, q in zip(a, b)), "crohme: trace %r came back as %r" % (a, b))
    check_inkml_resolution()
    # A file whose traces all lack X and Y converts nothing: an error, no document.
    remove(work("no-xy.orvel"))
    p = run(["from-inkml", inkml("no-xy"), "-o", work("no-xy.orvel")], expect=1)
    check(b"no trace has X and Y channels" in p.stderr, "no-xy: %r" % p.stderr)
    check(not os.path.exists(work("no-xy.orvel")), "no-xy: a document was written")
    # A warning that costs precision makes --strict fail (differences.inkml: 0.01 units on 18,582).
    p = run(["from-inkml", "--strict", inkml("differences"), "-o", work("differences.strict.orvel")], expect=1)
    check(b"coordinate precision lost" in p.stderr, "differences --strict: %r" % p.stderr)
    # A document with what InkML cannot hold: images, values, outline verbs.
    make_fixtures()
    p = run(["to-inkml", work("sample.orvel"), "-o", work("sample.inkml")], expect=0)
    err = p.stderr.decode()
    for needle in ["image source, 1 time", "outline verbs", "integer record (tag 100), 1 time"]:
        check(needle in err, "to-inkml sample: %r missing from %r" % (needle, err))
    xmllint(work("sample.inkml"))
    check("<annotation>" in read(work("sample.inkml")).decode(), "to-inkml sample: the text is not an annotation")
    run(["to-inkml", "--strict", work("sample.orvel"), "-o", work("sample.strict.inkml")], expect=1)
    check(not os.path.exists(work("sample.strict.inkml")), "to-inkml --strict wrote its output")
    # Standard output, and an escaped annotation.
    p = run(["to-inkml", work("contexts.orvel")], expect=0)
    check(b"w&lt;42&gt; &amp; \"friends\"" in p.stdout, "to-inkml contexts: annotation not escaped")
    # Deep nesting: twenty thousand trace groups.
    depth = 20000
    write(work("deep.inkml"), b"<ink>" + b"<traceGroup>" * depth + b"<trace>1 2</trace>" + b"</traceGroup>" * depth + b"</ink>")
    run(["from-inkml", work("deep.inkml"), "-o", work("deep.orvel")], expect=0)
    run(["to-inkml", work("deep.orvel"), "-o", work("deep.out.inkml")], expect=0)
    xmllint(work("deep.out.inkml"), huge=True)
    check(read(work("deep.out.inkml")).count(b"<traceGroup") == depth, "deep: the groups do not come back")


def test_pressureless_strokes():
    """Traces without pressure become bare points records (50), which every command takes as strokes."""
    import json
    os.makedirs(ARGS.work, exist_ok=True)
    doc = work("pressureless.orvel")
    p = run(["from-inkml", inkml("pressureless"), "-o", doc], expect=0)
    check(p.stderr == b"", "from-inkml pressureless: warnings %r" % p.stderr)
    traces = len(re.findall(r"<trace[ >]", read(inkml("pressureless")).decode()))
    # stat counts them as strokes, and says how.
    out = run(["stat", doc], expect=0).stdout.decode()
    want = "strokes %d (tracks 0, outlines 0, bare points %d)" % (traces, traces)
    check(re.sub(" +", " ", want) in re.sub(" +", " ", out), "stat: no %r in\n%s" % (want, out))
    check(re.search(r"^points +31$", out, re.M) is not None, "stat: points line in\n%s" % out)
    check(run(["check", doc], expect=0).stdout.decode().startswith(doc + ": ok"), "check pressureless")
    # The JSON form: one points item a trace, and the same document back from it.
    text = run(["to-json", "--strict", doc], expect=0).stdout
    items = []
    walk_scopes(json.loads(text)["body"], lambda its, m: items.extend(i for i in its if "points" in i))
    check([i["tag"] for i in items] == [50] * traces and all("pressure" not in i for i in items),
          "to-json pressureless: %r" % items)
    write(work("pressureless.json"), text)
    run(["from-json", work("pressureless.json"), "-o", work("pressureless.json.orvel")], expect=0)
    check(read(work("pressureless.json.orvel")) == read(doc), "pressureless: not the same document from its JSON")
    # InkML out: one trace X Y each, and the same document back.
    run(["to-inkml", doc, "-o", work("pressureless.out.inkml")], expect=0)
    out_text = read(work("pressureless.out.inkml")).decode()
    check(len(inkml_values(out_text)) == traces and 'name="F"' not in out_text,
          "to-inkml pressureless: %s" % out_text)
    run(["from-inkml", work("pressureless.out.inkml"), "-o", work("pressureless.2.orvel")], expect=0)
    check(read(work("pressureless.2.orvel")) == read(doc), "pressureless: not the same document from its InkML")
    # SVG: drawn with the pen's width as a track at middle pressure; a single point as a dot.
    svg = run(["svg", doc], expect=0).stdout.decode()
    lines = re.findall(r'<polyline class="points"[^>]*stroke-width="([0-9.]+)"[^>]*stroke-linecap="round"', svg)
    dots = re.findall(r'<circle class="points" [^>]*r="([0-9.]+)"', svg)
    check(len(lines) == traces - 1 and len(dots) == 1, "svg pressureless: %s" % svg)
    check(all(float(r) * 2 == float(w) for w in lines for r in dots), "svg pressureless: dot and lines: %s" % svg)
    cases = [  # (draw width, what a bare points record and a track at pressure 0.5 are drawn with)
        # (none: 1/300 of the ink's diagonal, 4 units across: 0.019; no absolute floor: 0.1 is 0.0977 in steps of 1/256)
        (None, "0.019"), (4, "4"), (0.1, "0.098")]
    for width, want in cases:
        attrs = [] if width is None else [{"tag": 48, "attributes": {"fraction": width}}]
        body = [{"tag": 57, "children": attrs + [{"tag": 50, "points": [1, 1, 5, 5]},
                                                 {"tag": 84, "points": [1, 1, 5, 5], "pressure": [0.5, 0.5]}]}]
        write(work("widths.json"), json.dumps({"format": "orvel-json", "version": 1, "body": body}).encode())
        run(["from-json", work("widths.json"), "-o", work("widths.orvel")], expect=0)
        svg = run(["svg", work("widths.orvel")], expect=0).stdout.decode()
        got = re.findall(r'stroke-width="([0-9.]+)"', svg)
        check(got == [want, want], "svg, draw width %s: widths %r, want %s\n%s" % (width, got, want, svg))
    # PNG: ink at every point, paper elsewhere.
    import shutil
    if shutil.which("rsvg-convert"):
        write(work("pressureless.svg"), run(["svg", doc], expect=0).stdout)
        run(["png", doc, "--width", "600", "-o", work("pressureless.png")], expect=0)
        r = Raster(work("pressureless.svg"), work("pressureless.png"))
        check_ink(r, json.loads(text), "png of the pressure-less fixture")


def remove(path):
    """Removes what an earlier run left, so that a check that nothing is written sees this run."""
    if os.path.exists(path):
        os.remove(path)


def decode_trace(text):
    """The points of a trace of the fixtures: explicit values, ' first and " second differences."""
    points, last, before, mode = [], [], [], []
    for i, pt in enumerate(t for t in text.strip().split(",")):
        vals = re.findall(r"""(['"!]?)(-?[0-9.]+)""", pt)
        if not mode:
            mode, last, before = ["!"] * len(vals), [0.0] * len(vals), [0.0] * len(vals)
        cur = []
        for c, (prefix, v) in enumerate(vals):
            mode[c] = prefix or mode[c]
            x = float(v)
            if mode[c] == "'":
                x += last[c]
            elif mode[c] == '"':
                x += last[c] + (last[c] - before[c] if i >= 2 else 0)
            cur.append(x)
        before, last = last, cur
        points.append(tuple(cur))
    return points


def check_inkml_resolution():
    """From-inkml and to-inkml of the producers' fixtures give every point back to its last digit."""
    for name, decimals in [("office-wide", 0), ("dataset", 3), ("crohme", 4)]:
        src_text = read(inkml(name)).decode("utf-8-sig")
        want = [[p[:2] for p in decode_trace(t)] for t in re.findall(r"<(?:inkml:)?trace(?:\s[^>]*)?>([^<]*)<", src_text)]
        got = inkml_values(read(work(name + ".out.inkml")).decode())
        check(sorted(want) == sorted([[(round(x, decimals), round(y, decimals)) for x, y in t] for t in got]),
              "%s: the points do not come back to %d decimals" % (name, decimals))
    # The office-suite-style file draws its ink: every point inked, the inside of the O and of the H paper.
    import shutil
    if not shutil.which("rsvg-convert"):
        return
    svg = work("office-wide.svg")
    run(["svg", work("office-wide.orvel"), "-o", svg], expect=0)
    r = Raster(svg)
    if not r.ok:
        return
    pts = [p for t in re.findall(r"<inkml:trace\s[^>]*>([^<]*)<", read(inkml("office-wide")).decode())
           for p in decode_trace(t)]
    missing = [p[:2] for p in pts if not r.inked(*r.to_px(p[0], p[1]))]
    check(not missing, "office-wide: %d of %d points have no ink, e.g. %s" % (len(missing), len(pts), missing[:3]))
    for x, y in [(6500, 3500), (3000, 2700), (3000, 4300)]:
        check(not r.inked(*r.to_px(x, y)), "office-wide: ink at %d %d, inside a letter" % (x, y))


def test_inkml_damaged():
    os.makedirs(ARGS.work, exist_ok=True)
    cases = [
        ("unclosed", b"<ink><trace>1 2</trace>", "line 1, column 23: bad XML"),
        ("bad-value", b"<ink>\n<trace>\n1 2, 3 x</trace></ink>", "line 3, column 8: bad trace"),
        ("short-point", b"<ink><trace>1 2, 3</trace></ink>", "line 1, column 17: bad trace: point 2 has 1 value"),
        ("bad-ref", b'<ink><trace brushRef="#b">1 2</trace></ink>', 'line 1, column 7: brushRef "#b" names no element'),
        ("not-inkml", b"<svg/>", "not an InkML file"),
        ("empty", b"", "bad XML"),
        ("binary", bytes(range(256)) * 4, "bad XML"),
        ("huge-value", b"<ink><trace>1e999 0</trace></ink>", "beyond the range"),
        ("huge-range", b"<ink><trace>-1e300 0, 1e300 0</trace></ink>", "32-bit floats"),
        # Deeper than a document can be read back: refused, not written.
        ("too-deep", b"<ink>" + b"<traceGroup>" * 100000 + b"</traceGroup>" * 100000 + b"</ink>",
         "line 1, column 1199959: trace groups nested deeper than 99996 levels"),
    ]
    for name, data, needle in cases:
        path = work("damaged-%s.inkml" % name)
        write(path, data)
        p = run(["from-inkml", path, "-o", work("damaged.orvel")], expect=1)
        err = p.stderr.decode()
        check(needle in err and err.count("\n") == 1, "from-inkml %s: %r (wanted %r)" % (name, err, needle))
    p = run(["from-inkml", work("no-such-file.inkml"), "-o", work("x.orvel")], expect=1)
    check(b"No such file" in p.stderr, "missing file: %r" % p.stderr)
    # A damaged document gives its position, not an InkML file.
    write(work("damaged.orvel"), from_hex("00 05 64 ac 02"))
    p = run(["to-inkml", work("damaged.orvel")], expect=1)
    check(b"byte" in p.stderr and p.stdout == b"", "to-inkml damaged: %r" % p.stderr)


def png_map(w, h, px, cell=4):
    """A PNG as text, one character per cell of pixels: ' ' paper, '.', 'o', '#' more and more ink."""
    rows = []
    for cy in range(0, h, cell):
        row = ""
        for cx in range(0, w, cell):
            pts = [(x, y) for y in range(cy, min(cy + cell, h)) for x in range(cx, min(cx + cell, w))]
            ink = sum((255 - min(px(x, y)[:3])) * px(x, y)[3] for x, y in pts) / (255.0 * 255 * len(pts))
            row += " " if ink < 0.08 else "." if ink < 0.3 else "o" if ink < 0.6 else "#"
        rows.append(row.rstrip())
    return "\n".join(rows) + "\n"


def test_golden_png():
    import json
    make_fixtures()
    # The small fixture (no text to draw, so no fonts involved) at 192 pixels.
    p = run(["png", work("small.orvel"), "--width", "192", "-o", work("small.png")], expect=0)
    check(p.stderr == b"", "png: printed on stderr: %r" % p.stderr)
    w, h, px = decode_png(read(work("small.png")))
    golden("png_small.txt", "%dx%d\n" % (w, h) + png_map(w, h, px))
    # Standard output, when it is not a terminal.
    p = run(["png", work("small.orvel"), "--width", "192"], expect=0)
    check(p.stdout == read(work("small.png")), "png to stdout differs from -o")
    # The height keeps the SVG's proportions; by default the picture has the SVG's own size.
    svg = run(["svg", work("sample.orvel")], expect=0).stdout.decode()
    size = [float(v) for v in re.search(r'width="([0-9.]+)" height="([0-9.]+)"', svg).groups()]
    for width in (None, 50, 1000):
        out = work("sample-%s.png" % width)
        run(["png", work("sample.orvel"), "-o", out] + (["--width", str(width)] if width else []), expect=0)
        pw, ph = struct.unpack(">II", read(out)[16:24])
        want_w = width or int(size[0])
        check(pw == want_w and ph == round(want_w * size[1] / size[0]),
              "png --width %s: %dx%d for an SVG of %gx%g" % (width, pw, ph, size[0], size[1]))
    # The picture of the sample shows what its SVG shows: the strokes, the image and the word.
    write(work("sample.svg"), svg.encode())
    r = Raster(work("sample.svg"), work("sample-1000.png"))
    doc = json.loads(read(src("examples", "sample.json")))
    check_ink(r, doc, "png of the sample")
    check_sources(r, svg, doc, "png of the sample")


def test_render_sources():
    """Images (PNG, and another kind as a labelled box) and texts in their rectangles, one moved and scaled."""
    import json
    need_rsvg()
    os.makedirs(ARGS.work, exist_ok=True)
    fixture = src("tests", "tools", "fixtures", "sources.json")
    run(["from-json", fixture, "-o", work("sources.orvel")], expect=0)
    run(["svg", work("sources.orvel"), "-o", work("sources.svg")], expect=0)
    r = Raster(work("sources.svg"))
    if r.ok:
        check_sources(r, read(work("sources.svg")).decode(), json.loads(read(fixture)), "sources.json", only_inside=True)


def test_missing_pools():
    """A document whose pool files are not beside it: every command names the missing pool; svg and
    png draw the ink, with a placeholder where each image and text would stand."""
    import json
    need_rsvg()
    os.makedirs(ARGS.work, exist_ok=True)
    sample_json = src("examples", "sample.json")
    doc = work("alone.orvel")
    run(["from-json", sample_json, "-o", doc], expect=0)
    for suffix in (".images", ".texts"):
        remove(doc + suffix)
    images, texts = "alone.orvel.images is missing", "alone.orvel.texts is missing"
    p = run(["svg", doc, "-o", work("alone.svg")], expect=0)
    err = p.stderr.decode()
    check(images in err and "1 image source drawn as a placeholder" in err and
          texts in err and "1 text source drawn as a placeholder" in err,
          "svg without pools: the warnings do not name both pools: %r" % err)
    svg = read(work("alone.svg")).decode()
    check('class="image-missing"' in svg and "image missing: alone.orvel.images" in svg and
          "[text missing: alone.orvel.texts]" in svg and "<image" not in svg,
          "svg without pools: no placeholders in the picture")
    r = Raster(work("alone.svg"))
    if r.ok:
        check_ink(r, json.loads(read(sample_json)), "the sample without its pools")
    p = run(["png", doc, "-o", work("alone.png")], expect=0)
    check(images in p.stderr.decode(), "png without pools: %r" % p.stderr)
    check(read(work("alone.png"))[:8] == b"\x89PNG\r\n\x1a\n", "png without pools: no PNG written")
    # The commands that read the whole document fail, saying which pool is missing.
    for cmd in (["check"], ["dump"], ["stat"], ["to-json"]):
        p = run(cmd + [doc], expect=1)
        check(images in (p.stdout + p.stderr).decode(), "%s without pools: %r %r" % (cmd[0], p.stdout, p.stderr))
    # A pool that is given, but too short, is damage, not a missing pool: nothing drawn.
    write(work("short.images"), b"12")
    p = run(["svg", doc, "--images", work("short.images"), "-o", work("short.svg")], expect=1)
    check(b"is missing" not in p.stderr and b"outside the image pool of 2 bytes" in p.stderr,
          "svg with a short pool: %r" % p.stderr)


def test_several_inputs():
    """Every conversion takes several inputs with an output folder: each output is what the command
    gives for that input alone; the exit status is the worst; wrong uses are usage errors."""
    os.makedirs(ARGS.work, exist_ok=True)
    fixtures = src("tests", "tools", "fixtures")
    docs = {"small": work("multi-small.orvel"), "sources": work("multi-sources.orvel")}
    for name, path in docs.items():
        run(["from-json", os.path.join(fixtures, name + ".json"), "-o", path], expect=0)
    inkml_files = [os.path.join(fixtures, "inkml", n + ".inkml") for n in ("simple", "crohme")]
    # (command, inputs, what each output is called, extra options)
    cases = [
        ("to-json", list(docs.values()), ".json", []),
        ("svg", list(docs.values()), ".svg", []),
        ("png", list(docs.values()), ".png", ["--width", "200"]),
        ("to-inkml", list(docs.values()), ".inkml", []),
        ("from-json", [os.path.join(fixtures, n + ".json") for n in docs], ".orvel", []),
        ("from-inkml", inkml_files, ".orvel", []),
    ]
    for cmd, inputs, ext, extra in cases:
        folder = work("multi-out-" + cmd)
        shutil.rmtree(folder, ignore_errors=True)
        run([cmd] + inputs + ["-o", folder + "/"] + extra, expect=0)
        for path in inputs:
            stem = os.path.basename(path).rsplit(".", 1)[0]
            alone = work("multi-alone" + ext)
            run([cmd, path, "-o", alone] + extra, expect=0)
            out = os.path.join(folder, stem + ext)
            check(os.path.exists(out) and read(out) == read(alone), "%s: %s is not what %s alone gives" % (cmd, out, path))
    # A damaged input among good ones: the others are written, the status is the worst.
    write(work("multi-damaged.orvel"), body("39 02 60 80"))
    folder = work("multi-out-damaged")
    shutil.rmtree(folder, ignore_errors=True)
    p = run(["svg", docs["small"], work("multi-damaged.orvel"), "-o", folder], expect=2)  # no folder yet, no slash
    os.makedirs(folder)
    p = run(["svg", docs["small"], work("multi-damaged.orvel"), "-o", folder], expect=1)
    check(os.path.exists(os.path.join(folder, "multi-small.svg")), "svg: the good input was not written")
    check(b"multi-damaged.orvel" in p.stderr, "svg: the damaged input is not named: %r" % p.stderr)
    # Usage errors.
    for args, needle in [
        (["svg", docs["small"], docs["sources"]], b"output folder"),
        (["svg", docs["small"], docs["sources"], "-o", "-"], b"output folder"),
        (["svg", docs["small"], docs["small"], "-o", folder + "/"], b"both be written"),
        (["svg", docs["small"], "-", "-o", folder + "/"], b"standard input"),
        (["svg", docs["small"], docs["sources"], "-o", folder + "/", "--images", docs["small"]], b"single input"),
    ]:
        p = run(args, expect=2)
        check(needle in p.stderr, "%s: %r" % (" ".join(args[:1]), p.stderr))


def test_corpus():
    """examples/corpus is what scripts/make-corpus makes with this tool."""
    out = work("corpus")
    shutil.rmtree(out, ignore_errors=True)
    p = subprocess.run(["bash", src("scripts", "make-corpus"), ARGS.tool, out], capture_output=True)
    check(p.returncode == 0, "make-corpus failed: %r" % p.stderr[-500:])
    committed = src("examples", "corpus")
    names = sorted(os.listdir(committed))
    check(names == sorted(os.listdir(out)), "examples/corpus holds other files than make-corpus writes")
    for n in names:
        check(read(os.path.join(committed, n)) == read(os.path.join(out, n)),
              "examples/corpus/%s differs from what scripts/make-corpus makes (run it again)" % n)


def pen_tracks(doc_json):
    """Every track of the document after its transform: [(x, y, half-width)], with the svg command's pen
    (the width attribute, 2 by default, times the transform's scale, times 0.2 + 1.6 x the pressure)."""
    tracks = []

    def visit(items, m):
        width = 2.0
        for it in items:
            if it["tag"] == 48 and "width" in it.get("attributes", {}):
                width = it["attributes"]["width"]
        scale = math.sqrt(abs(m[0] * m[4] - m[1] * m[3]))
        for it in items:
            if it["tag"] == 84 and "points" in it:
                p, z = it["points"], it["pressure"]
                tracks.append([apply(m, p[i], p[i + 1]) + (max(0.3, width * scale * (0.2 + 1.6 * z[min(i // 2, len(z) - 1)])) / 2,)
                               for i in range(0, len(p), 2)])

    walk_scopes(doc_json["body"], visit)
    return tracks


def pen_distance(x, y, track):
    """How far (x, y) lies inside (< 0) or outside the pen's track: the union of the discs at its points and
    the shapes swept between them, the radius changing linearly along each segment."""
    best = min(math.hypot(x - px, y - py) - h for px, py, h in track)
    for (ax, ay, ah), (bx, by, bh) in zip(track, track[1:]):
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        if l2 == 0:
            continue
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / l2))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy) - (ah + t * (bh - ah)))
    return best


def test_render_one_shape_per_stroke():
    """One element per stroke, and the tracks' pixels where an independent rasterisation of the pen puts them."""
    import json
    need_rsvg()
    make_fixtures()
    doc = work("strokes.orvel")
    fixture = src("tests", "tools", "fixtures", "strokes.json")
    run(["from-json", fixture, "-o", doc], expect=0)
    svg = work("strokes.svg")
    run(["svg", doc, "-o", svg], expect=0)
    text = read(svg).decode()
    shapes = len(re.findall(r"<(path|circle|polyline|line) ", text))
    check(shapes == 6, "strokes.svg: %d elements for 6 strokes" % shapes)
    check("<line " not in text, "strokes.svg still draws segments")
    run(["svg", work("sample.orvel"), "-o", work("sample-shapes.svg")], expect=0)
    check(len(re.findall(r"<(path|circle|polyline|line) ", read(work("sample-shapes.svg")).decode())) == 6,
          "sample: one element per stroke")
    png = work("strokes-wide.png")
    run(["png", doc, "--width", "500", "-o", png], expect=0)
    r = Raster(svg, png)
    tracks = pen_tracks(json.loads(read(fixture)))
    check(len(tracks) == 4, "the fixture's tracks: %d" % len(tracks))
    margin = 1.5 / r.sx  # document units of 1.5 pixels
    inside = outside = wrong_in = wrong_out = 0
    for track in tracks:
        xs, ys = [x for x, _, _ in track], [y for _, y, _ in track]
        hmax = max(h for _, _, h in track) + 2 * margin
        x0, y0 = r.to_px(min(xs) - hmax, min(ys) - hmax)
        x1, y1 = r.to_px(max(xs) + hmax, max(ys) + hmax)
        for py in range(max(0, y0), min(r.h, y1 + 1)):
            for px in range(max(0, x0), min(r.w, x1 + 1)):
                x, y = r.vb[0] + (px + 0.5) / r.sx, r.vb[1] + (py + 0.5) / r.sy
                d = min(pen_distance(x, y, t) for t in tracks)
                c = r.px(px, py)
                blue = c[3] > 128 and c[2] > c[0] + 40  # the tracks' #1a3c8f, not paper or the red outlines
                if d < -margin:
                    inside += 1
                    wrong_in += not blue
                elif d > margin:
                    outside += 1
                    wrong_out += blue
    print("render: %d pixels inside the pen, %d near it outside; %d and %d wrong" % (inside, outside, wrong_in, wrong_out))
    check(inside > 500 and outside > 500, "too few pixels compared")
    check(wrong_in <= inside // 100, "%d of %d pixels inside the pen are not ink" % (wrong_in, inside))
    check(wrong_out <= outside // 50, "%d of %d pixels outside the pen are ink" % (wrong_out, outside))


def stat_count(path, label):
    """A count of orvel stat's output (its line starting with label)."""
    for line in run(["stat", path], expect=0).stdout.decode().splitlines():
        if line.startswith(label + " "):
            return int(line.split()[1])
    fail("stat %s: no %s line" % (path, label))
    return -1


def test_geometry_commands():
    make_fixtures()
    doc = work("strokes.orvel")
    run(["from-json", src("tests", "tools", "fixtures", "strokes.json"), "-o", doc], expect=0)
    points = stat_count(doc, "points")
    golden("bbox_strokes.txt", run(["bbox", doc], expect=0).stdout.decode())
    golden("bbox_strokes_transformed.txt", run(["bbox", doc, "--transformed", "--widths"], expect=0).stdout.decode())
    # Simplify drops points, keeps every stroke, and gives a document that reads whole.
    out = work("simplified.orvel")
    run(["simplify", doc, "--epsilon", "1", "-o", out], expect=0)
    run(["check", out], expect=0)
    check(stat_count(out, "strokes") == 6, "simplify kept every stroke")
    check(0 < stat_count(out, "points") < points, "simplify dropped points")
    # At epsilon 0 nothing on a curve goes; smoothing by 0 is the same bytes.
    run(["smooth", doc, "--amount", "0", "-o", out], expect=0)
    check(read(out) == read(doc), "smooth --amount 0 gives the document back")
    run(["smooth", doc, "--amount", "0.5", "--passes", "3", "-o", out], expect=0)
    check(read(out) != read(doc) and stat_count(out, "points") == points, "smooth moves points, keeps them all")
    run(["resample", doc, "--count", "5", "-o", out], expect=0)
    check(stat_count(out, "points") == 30, "resample --count 5 gives 5 points per stroke")
    run(["resample", doc, "--spacing", "0.5", "-o", out], expect=0)
    check(stat_count(out, "points") > points, "resample --spacing 0.5 adds points")
    p = run(["resample", doc, "--spacing", "0.5"], expect=0)
    check(p.stdout == read(out), "resample to standard output gives the same bytes")
    # Usage errors, documents that would lose records, damage.
    run(["resample", doc, "-o", out], expect=2)
    run(["resample", doc, "--spacing", "1", "--count", "3", "-o", out], expect=2)
    run(["simplify", doc, "--epsilon", "-1", "-o", out], expect=2)
    run(["smooth", doc, "--passes", "65", "-o", out], expect=2)
    if os.path.exists(work("nothing.orvel")):
        os.remove(work("nothing.orvel"))
    p = run(["simplify", work("sample.orvel"), "-o", work("nothing.orvel")], expect=1)
    check(b"do not keep" in p.stderr and not os.path.exists(work("nothing.orvel")),
          "simplify refuses a document with sources: %r" % p.stderr)
    write(work("cut.orvel"), read(doc)[:40])
    p = run(["bbox", work("cut.orvel")], expect=1)
    check(p.stderr.startswith(b"orvel: ") and p.stdout == b"", "bbox of a damaged document: %r" % p.stderr)
    check_hit_command()
    check_erase_command()


# orvel hit on tests/tools/fixtures/strokes.json: (options, the strokes found). Stored units:
# stroke 0 the line x 20 to 22, y 42 to 90; 1 the "n" x 40 to 69; 2 the line x 88 to 90, y 8 to
# 90; 3 the "<" x 93 to 118; 4 the dot x 16.5 to 25.5, y 21.5 to 30.5; 5 the underline y 99 to
# 108; the transform x' = 1.5 x + 20, y' = 1.5 y + 30.
HIT_CASES = [
    (["--point", "21,66", "--distance", "1"], [0]),
    (["--point", "30,66", "--distance", "1"], []),
    (["--point", "30,66", "--distance", "9.5"], [0]),
    (["--point", "55,66", "--distance", "200"], [0, 1, 2, 3, 4, 5]),
    (["--point", "51.5,129", "--distance", "1"], []),
    (["--point", "51.5,129", "--distance", "1", "--transformed"], [0]),
    (["--rect", "0,0,30,95"], [0, 4]),
    (["--rect", "30,95,0,0"], [0, 4]),          # corners in either order
    (["--rect", "45,0,85,40"], []),
    (["--rect", "35,63,75,64"], [1]),            # crossed by segments, no point inside
    (["--rect", "30,60,100,62"], [1, 2, 3]),
    (["--lasso", "10,30,35,30,35,100,10,100"], [0, 4]),  # 5's box meets it, its path does not
    (["--lasso", "5,30,35,30,35,110,5,110"], [0, 4, 5]),
    (["--lasso", "5,30,35,30,35,110,5,110", "--wholly"], [0]),
    (["--lasso", "-10,-10,200,-10,200,200,-10,200", "--wholly"], [0, 1, 2, 3, 4, 5]),
    (["--lasso", "0,0,1,0,0,1"], []),
]

HIT_USAGE_ERRORS = [
    [],
    ["--point", "1,2", "--rect", "0,0,1,1"],
    ["--point", "1"],
    ["--point", "1,2,3"],
    ["--point", "nan,1"],
    ["--point", "1,2", "--distance", "-1"],
    ["--rect", "0,0,1"],
    ["--rect", "0,0,1,x"],
    ["--lasso", "0,0,1,1"],
    ["--lasso", "0,0,1,1,2"],
    ["--rect", "0,0,1,1", "--wholly"],
    ["--rect", "0,0,1,1", "--distance", "2"],
]


def check_hit_command():
    """orvel hit: the strokes near a point, crossing a box or in a lasso, one index a line."""
    make_fixtures()
    doc = work("strokes.orvel")
    run(["from-json", src("tests", "tools", "fixtures", "strokes.json"), "-o", doc], expect=0)
    for options, want in HIT_CASES:
        p = run(["hit", doc] + options, expect=0)
        got = [int(line) for line in p.stdout.decode().splitlines()]
        check(got == want and p.stderr == b"", "hit %s: %r, expected %r" % (" ".join(options), got, want))
    out = work("hit.txt")
    run(["hit", doc, "--rect", "0,0,30,95", "-o", out], expect=0)
    check(read(out) == b"0\n4\n", "hit -o writes the indexes: %r" % read(out))
    for options in HIT_USAGE_ERRORS:
        p = run(["hit", doc] + options, expect=2)
        check(p.stdout == b"" and p.stderr.startswith(b"orvel: "), "hit %s: %r" % (" ".join(options), p.stderr))
    # A document with sources is only read: hit takes it.
    p = run(["hit", work("sample.orvel"), "--rect", "-1000,-1000,1000,1000"], expect=0)
    check(p.stdout.decode().splitlines() == [str(k) for k in range(6)], "hit on the sample: %r" % p.stdout)
    write(work("cut.orvel"), read(doc)[:40])
    p = run(["hit", work("cut.orvel"), "--point", "0,0"], expect=1)
    check(p.stderr.startswith(b"orvel: ") and p.stdout == b"", "hit on a damaged document: %r" % p.stderr)


def hits(doc, x, y):
    return [int(line) for line in run(["hit", doc, "--point", "%g,%g" % (x, y), "--distance", "1"],
                                      expect=0).stdout.decode().splitlines()]


def check_erase_command():
    """orvel erase: strokes cut into their pieces outside a round eraser along a path."""
    make_fixtures()
    doc = work("strokes.orvel")
    run(["from-json", src("tests", "tools", "fixtures", "strokes.json"), "-o", doc], expect=0)
    out = work("erased.orvel")
    # An eraser that reaches nothing gives the document back.
    run(["erase", doc, "--path", "200,200", "--radius", "5", "-o", out], expect=0)
    check(read(out) == read(doc), "erase far from the ink gives the same bytes")
    # Across the middle of stroke 0: two pieces in its place, the rest as it was.
    run(["erase", doc, "--path", "10,66,30,66", "--radius", "2", "-o", out], expect=0)
    run(["check", out], expect=0)
    check(stat_count(out, "strokes") == 7, "erase split stroke 0 in two")
    check(hits(out, 21, 66) == [] and hits(out, 21, 50) == [0] and hits(out, 21, 80) == [1]
          and hits(out, 41, 66) == [2], "the pieces of stroke 0 in its place, the rest after them")
    p = run(["erase", doc, "--path", "10,66,30,66", "--radius", "2"], expect=0)
    check(p.stdout == read(out), "erase to standard output gives the same bytes")
    # Along the whole of stroke 0: it goes.
    run(["erase", doc, "--path", "21,38,21,94", "--radius", "3", "-o", out], expect=0)
    check(stat_count(out, "strokes") == 5 and hits(out, 21, 66) == [], "erase removed stroke 0")
    # After the transform: stroke 0 lies at x 50 to 53 there.
    run(["erase", doc, "--path", "40,129,60,129", "--radius", "2", "--transformed", "-o", out], expect=0)
    check(stat_count(out, "strokes") == 7, "erase --transformed split stroke 0")
    for options in (["--path", "1,2,3", "--radius", "1"], ["--path", "1,2"], ["--radius", "1"],
                    ["--path", "1,2", "--radius", "0"], ["--path", "nan,2", "--radius", "1"]):
        p = run(["erase", doc, "-o", out] + options, expect=2)
        check(p.stderr.startswith(b"orvel: "), "erase %s: %r" % (" ".join(options), p.stderr))
    if os.path.exists(work("nothing.orvel")):
        os.remove(work("nothing.orvel"))
    p = run(["erase", work("sample.orvel"), "--path", "0,0", "--radius", "1", "-o", work("nothing.orvel")],
            expect=1)
    check(b"do not keep" in p.stderr and not os.path.exists(work("nothing.orvel")),
          "erase refuses a document with sources: %r" % p.stderr)


def test_datasets():
    """orvel import and export (docs/datasets.md): the formats in the help, a summary, warnings
    with their places, --strict, -j giving the same bytes, the way back to ndjson."""
    out = run(["import", "--help"], expect=0).stdout.decode()
    for name, ext in (("sketch-ndjson", ".ndjson"), ("sketch-binary", ".bin"), ("whiteboard", ".xml"),
                      ("unipen", ".dat"), ("pot", ".pot"), ("inkml", ".inkml")):
        check(re.search(r"^  %s +[^\n]*%s" % (re.escape(name), re.escape(ext)), out, re.M) is not None,
              "import --help does not list %s with %s" % (name, ext))
    os.makedirs(work(""), exist_ok=True)
    lines = ['{"word":"cat","countrycode":"US","timestamp":"2017-03-08 19:22:14.94367 UTC","recognized":true,'
             '"key_id":"%d","drawing":[[[1.5,2,%d],[3,4.25,5],[0,8,16]]]}' % (k, k) for k in range(5)]
    write(work("a.ndjson"), ("\n".join(lines[:3]) + "\n{oops\n").encode())
    write(work("b.ndjson"), ("\n".join(lines[3:]) + "\n").encode())
    p = run(["import", "sketch-ndjson", work("a.ndjson"), work("b.ndjson"), "-o", work("j1")], expect=0)
    check(p.stdout.decode() == "imported 2 of 2 inputs: 5 drawings, 5 strokes, 15 points, 1 skipped; "
          "2 documents written\n", "import summary: %r" % p.stdout)
    check(p.stderr.decode() == "orvel: %s: line 4: damaged line (not JSON), skipped\n" % work("a.ndjson"),
          "import warning: %r" % p.stderr)
    run(["import", "sketch-ndjson", work("a.ndjson"), work("b.ndjson"), "-o", work("j2"), "-j", "2"], expect=0)
    for name in ("a.orvel", "b.orvel", "a.orvel.texts"):
        check(read(work("j1/" + name)) == read(work("j2/" + name)), "-j 2 wrote another " + name)
    p = run(["import", "sketch-ndjson", work("a.ndjson"), "-o", work("strict.orvel"), "--strict"], expect=1)
    check(not os.path.exists(work("strict.orvel")), "--strict left its document")
    check("--strict" in p.stderr.decode(), "--strict message: %r" % p.stderr)
    back = run(["export", "sketch-ndjson", work("j1/b.orvel")], expect=0).stdout.decode()
    check(back == "\n".join(lines[3:]) + "\n", "export sketch-ndjson: %r" % back)
    p = run(["import", "nope", work("a.ndjson"), "-o", work("x")], expect=2)
    check("unknown format 'nope'" in p.stderr.decode(), "unknown format: %r" % p.stderr)
    # A pot sample (啊, stored A1 B0) goes on to InkML with its label.
    body = struct.pack("<hhhhhhhh", 10, 20, 30, 40, -1, 0, -1, -1)
    write(work("c.pot"), struct.pack("<H", 8 + len(body)) + b"\xa1\xb0\0\0" + struct.pack("<H", 1) + body)
    run(["import", "pot", work("c.pot"), "-o", work("c.orvel")], expect=0)
    x = run(["to-inkml", work("c.orvel")], expect=0).stdout.decode()
    check('<annotation type="label">啊</annotation>' in x, "pot label in InkML: %r" % x[-400:])
    check("<trace>10 20, 30 40</trace>" in x, "pot points in InkML: %r" % x[-400:])


# The producers' shapes: (fixture, channels besides X Y F that come back, the source's X and Y ranges).
PRODUCER_FIXTURES = [
    ("word-cm", ["T"]),          # office word processor: cm with 1000 1/cm, a brush in cm, a timestamp
    ("journal-in", ["T"]),       # journal: inches with 1000 1/in
    ("notes-nobrush", ["T"]),    # note-taking application: no brush at all
    ("jslib-sample", ["T"]),     # the JavaScript InkML library's sample: decimal cm, T in ms since 1970
    ("tilt-time", ["T", "OTx", "OTy", "OA", "OE"]),  # T in decimal seconds, tilt, azimuth and elevation
    ("normalised", ["T"]),       # ink from 0 to 1
    ("pixels", ["W"]),           # ink in pixels from 0 to 20,000 with a per-point width
    ("office", ["OTx", "OTy"]),
    ("xyt", ["T"]),  # five points 60,000 units apart: no picture to judge
]


def channel_values(text):
    """Per trace, per channel name of the file's one trace format, the values as written."""
    fmt = re.search(r"<traceFormat[^>]*>(.*?)</traceFormat>", text, re.S).group(1)
    names = re.findall(r'<channel name="([^"]+)"', fmt)
    out = []
    for t in re.findall(r"<trace[^>]*>([^<]*)</trace>", text):
        rows = [pt.split() for pt in t.split(",")]
        out.append({n: [r[k] for r in rows if k < len(r) and r[k] != "*"] for k, n in enumerate(names)})
    return names, out


def source_values(path, name):
    """The values of one channel of a fixture's explicit traces, as numbers."""
    text = read(path).decode("utf-8-sig")
    fmt = re.search(r"<(?:inkml:)?traceFormat[^>]*>(.*?)</(?:inkml:)?traceFormat>", text, re.S).group(1)
    names = re.findall(r'<(?:inkml:)?channel name="([^"]+)"', fmt)
    k = names.index(name)
    return [[p[k] for p in decode_trace(t) if k < len(p)]
            for t in re.findall(r"<(?:inkml:)?trace(?:\s[^>]*)?>([^<]*)<", text)]


def test_inkml_producers():
    """Each producer's shape: its channels survive both round trips, and its picture shows its ink."""
    import json
    os.makedirs(ARGS.work, exist_ok=True)
    for name, channels in PRODUCER_FIXTURES:
        doc, out, doc2 = work(name + ".p.orvel"), work(name + ".p.inkml"), work(name + ".p2.orvel")
        run(["from-inkml", inkml(name), "-o", doc], expect=0)
        run(["to-inkml", doc, "-o", out], expect=0)
        xmllint(out)
        run(["from-inkml", out, "-o", doc2], expect=0)
        check(read(doc) == read(doc2), "%s: document -> InkML -> document is not byte for byte" % name)
        # The JSON form shows the channels by name and gives the same document back.
        text = run(["to-json", "--strict", doc], expect=0).stdout
        write(work(name + ".p.json"), text)
        run(["from-json", work(name + ".p.json"), "-o", work(name + ".pj.orvel")], expect=0)
        check(read(work(name + ".pj.orvel")) == read(doc), "%s: not the same document from its JSON" % name)
        shown = set(re.findall(r'"channel": \{"name": "([^"]+)"', text.decode()))
        check(set(channels) <= shown, "%s: JSON channels %r" % (name, shown))
        # stat names them with their strokes, dump shows each record.
        stat = run(["stat", doc], expect=0).stdout.decode()
        line = re.search(r"^channels +(\d+) \((.*)\)$", stat, re.M)
        check(line and all(re.search(r"\b%s \d+ strokes? \d+ values" % c, line.group(2)) for c in channels),
              "%s: stat channels line in\n%s" % (name, stat))
        dump = run(["dump", doc], expect=0).stdout.decode()
        check(all("channel %s, " % c in dump for c in channels), "%s: dump does not show the channels" % name)
        names, traces = channel_values(read(out).decode())
        for c in channels:
            check(c in names, "%s: channel %s not written back (%r)" % (name, c, names))
            if c == "T":
                continue  # written from each trace's start (timeOffset): compared below
            want = source_values(inkml(name), c)
            got = [[float(v) for v in t.get(c, [])] for t in traces]
            check(want == got, "%s: channel %s comes back as %r, not %r" % (name, c, got[:1], want[:1]))
        if "T" in channels:
            # Time: each trace's values less its first, to the source's last digit.
            want = [[round(v - t[0], 6) for v in t] for t in source_values(inkml(name), "T")]
            scale = 1.0
            fmt = read(out).decode()
            src_units = re.search(r'name="T"[^>]*units="([^"]+)"', read(inkml(name)).decode())
            out_units = re.search(r'name="T"[^>]*units="([^"]+)"', fmt)
            if src_units and out_units and src_units.group(1) == "s" and out_units.group(1) == "ms":
                scale = 0.001
            got = [[round(float(v) * scale, 6) for v in t["T"]] for t in traces]
            check(want == got, "%s: T comes back as %r, not %r" % (name, got[:1], want[:1]))
        # The picture: a share of ink neither blank nor a blob, where the ink is.
        import shutil
        if not shutil.which("rsvg-convert") or name == "xyt":
            continue
        svg, png = work(name + ".p.svg"), work(name + ".p.png")
        run(["svg", doc, "-o", svg], expect=0)
        r = Raster(svg)
        if not r.ok:
            continue
        dark = [(x, y) for y in range(r.h) for x in range(r.w) if r.dark(x, y)]
        share = len(dark) / float(r.w * r.h)
        check(0.001 <= share <= 0.35, "%s: %.4f of the picture is ink" % (name, share))
        xs = [p[0] for t in source_values(inkml(name), "X") for p in [(v, 0) for v in t]]
        ys = [v for t in source_values(inkml(name), "Y") for v in t]
        x0, y0 = r.to_px(min(xs), min(ys))
        x1, y1 = r.to_px(max(xs), max(ys))
        bx0, by0 = min(p[0] for p in dark), min(p[1] for p in dark)
        bx1, by1 = max(p[0] for p in dark), max(p[1] for p in dark)
        slack = 0.04 * max(r.w, r.h)
        check(all(abs(a - b) <= slack for a, b in [(x0, bx0), (y0, by0), (x1, bx1), (y1, by1)]),
              "%s: ink from %r to %r, the source's from %r to %r" % (name, (bx0, by0), (bx1, by1), (x0, y0), (x1, y1)))
        print("%s: %.2f %% ink, %dx%d" % (name, 100 * share, r.w, r.h))
    # A W channel draws the stroke's width: in cm through the coordinate units (a thousandth of a cm),
    # or, without them, as coordinate units.
    for units_record, want in [(True, (26.5, 30)), (False, (0.0265, 0.03))]:
        xunits = [{"tag": 224, "channel": {"name": "X", "kind": "int32", "units": "cm", "scale": 0.001,
                                          "origin": 0, "values": []}}] if units_record else []
        group = {"tag": 92, "children": [
            {"tag": 50, "points": [1, 1, 5, 5]},
            {"tag": 224, "channel": {"name": "W", "kind": "int32", "units": "cm", "scale": 0.001, "origin": 0,
                                     "values": [53, 60]}}]}
        body = [{"tag": 57, "children": xunits + [group]}]
        write(work("w.json"), json.dumps({"format": "orvel-json", "version": 1, "body": body}).encode())
        run(["from-json", work("w.json"), "-o", work("w.orvel")], expect=0)
        svg = run(["svg", work("w.orvel")], expect=0).stdout.decode()
        # One shape, the pen's outline: its round ends are half the widths at the two points.
        got = sorted(set(float(v) for v in re.findall(r' A([0-9.]+) ', svg)))
        check(len(got) == 2 and all(abs(g - w) <= 0.001 for g, w in zip(got, want)),
              "W channel (coordinate units %s): end radii %r, want %r\n%s" % (units_record, got, want, svg))
    # The brush in cm through the X channel's resolution: 0.0529167 cm at 1000 values a cm is 52.9 values.
    j = json.loads(run(["to-json", work("word-cm.p.orvel")], expect=0).stdout)
    text = json.dumps(j)
    m = re.search(r'"fraction": ([0-9.]+)', text)
    scale = float(re.search(r'"transform": \[([0-9.e+-]+)', text).group(1))
    check(m and abs(float(m.group(1)) * scale - 52.9167) <= scale / 512,  # within half a step of 1/256
          "word-cm: the pen is %s document units under a map of %s, not 52.9 source units" % (m and m.group(1), scale))


def test_standard_streams():
    """Every command reads standard input for "-" and writes standard output
    for -o - (or no -o): the same output as from and to files."""
    make_fixtures()
    sample = work("sample.orvel")
    pools = ["--images", sample + ".images", "--texts", sample + ".texts"]
    doc = read(sample)
    cases = [  # (command and options, whether the first line names the input)
        (["dump"], False), (["to-json"], False), (["svg"], False), (["to-inkml"], False),
        (["png", "-o", "-"], False), (["stat"], True), (["check"], True)]
    for args, named in cases:
        from_file = run([args[0], sample] + pools + args[1:]).stdout
        from_pipe = run([args[0], "-"] + pools + args[1:], stdin=doc)
        if named:
            from_file, out = from_file.split(b"\n", 1)[1], from_pipe.stdout.split(b"\n", 1)[1]
        else:
            out = from_pipe.stdout
        check(from_pipe.returncode == 0, "%s -: exit status %d: %s" % (args[0], from_pipe.returncode, from_pipe.stderr))
        check(len(out) > 0 and out == from_file, "%s -: standard input gives another output" % args[0])
    inkml = src("tests", "tools", "fixtures", "inkml", "office-wide.inkml")
    run(["from-inkml", inkml, "-o", work("office.orvel")], expect=0)
    p = run(["from-inkml", "-", "-o", "-"], stdin=read(inkml), expect=0)
    check(p.stdout == read(work("office.orvel")), "from-inkml - -o -: another document")
    p = run(["from-json", "-", "-o", "-"], stdin=run(["to-json", work("office.orvel")]).stdout, expect=0)
    check(p.stdout == read(work("office.orvel")), "from-json - -o -: another document")
    # A damaged document on standard input: its error and status 1.
    p = run(["dump", "-"], stdin=from_hex("00 04 39 05 60 01"), expect=1)
    check(b"ERROR" in p.stdout and b"byte" in p.stderr, "dump - of a damaged document: %r" % p.stderr)


def test_merge_split():
    """split cuts a document into pieces that merge joins back, byte for byte
    when the pieces are its top-level containers; streams go through pipes."""
    make_fixtures()
    inkml = src("tests", "tools", "fixtures", "inkml", "office-wide.inkml")
    run(["from-inkml", inkml, "-o", work("one.orvel")], expect=0)
    whole = work("ink.orvel")  # two top-level containers
    run(["merge", work("one.orvel"), work("one.orvel"), "-o", whole], expect=0)
    for extra, what in [([], "by containers"), (["--count", "1"], "by count")]:
        pieces = work("pieces" + "".join(extra))
        run(["split", whole, "-o", pieces] + extra, expect=0)
        names = sorted(n for n in os.listdir(pieces) if n.endswith(".orvel"))
        check(len(names) == 2 and all(n.startswith("ink-") for n in names), "split %s: %r" % (what, names))
        for n in names:
            run(["check", os.path.join(pieces, n)], expect=0)
        run(["merge"] + [os.path.join(pieces, n) for n in names] + ["-o", work("merged.orvel")], expect=0)
        check(run(["to-json", work("merged.orvel")]).stdout == run(["to-json", whole]).stdout,
              "merge of split %s: another document" % what)
    # A stream through pipes: split --stream -o - | merge -.
    stream = run(["split", whole, "--count", "2", "--stream", "-o", "-"], expect=0).stdout
    p = run(["merge", "-", "-o", "-"], stdin=stream, expect=0)
    check(p.stdout == read(work("merged.orvel")), "split --stream | merge -: another document")
    # Two documents one after another read as one stream.
    p = run(["merge", "-"], stdin=read(whole) + read(whole), expect=0)
    s = run(["stat", "-"], stdin=p.stdout, expect=0).stdout.decode()
    one = run(["stat", whole], expect=0).stdout.decode()
    strokes = lambda t: re.search(r"strokes +(\d+)", t)
    check(strokes(s) and strokes(one) and int(strokes(s).group(1)) == 2 * int(strokes(one).group(1)),
          "merge of a stream of two: %r" % s[:300])
    # A stream cut short, and one with pools, are refused.
    p = run(["merge", "-"], stdin=stream[:-3], expect=1)
    check(b"cut off" in p.stderr, "merge of a cut stream: %r" % p.stderr)
    p = run(["split", work("sample.orvel"), "--stream", "-o", work("s.orvels")], expect=1)
    check(b"stream cannot carry" in p.stderr, "split --stream of sources: %r" % p.stderr)
    run(["split", whole], expect=2)


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("group")
    ap.add_argument("--tool", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--svg", help="render_sample: check this SVG instead of rendering the sample")
    ap.add_argument("--update", action="store_true")
    ARGS = ap.parse_args()
    ARGS.tool = os.path.abspath(ARGS.tool)
    ARGS.source = os.path.abspath(ARGS.source)
    ARGS.work = os.path.abspath(os.path.join(ARGS.work, ARGS.group))
    groups = [g[5:] for g in sorted(globals()) if g.startswith("test_")]
    todo = groups if ARGS.group == "all" else [ARGS.group]
    for g in todo:
        if g not in groups:
            print("unknown group %s (known: %s)" % (g, " ".join(groups)))
            return 2
        globals()["test_" + g]()
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("ok: %s" % " ".join(todo))
    return 0


if __name__ == "__main__":
    sys.exit(main())

