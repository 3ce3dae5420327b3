#!/usr/bin/env python3
"""Fixtures of the .NET tests: documents made by the orvel tool, and beside
each its strokes as the tool's JSON form gives them (one line a stroke: the
tag, then "points", "pressure" and "verbs" each followed by its values; after
a stroke of a channel group, a line per channel, sorted), so
that the binding's reading is compared with the tool's.

    make_fixtures.py ORVEL_TOOL OUT_DIR (JSON | DOC.orvel | INKML)...
"""
import json
import pathlib
import subprocess
import sys


def channel_lines(items):
    """A channel group's channel records, one line each: "channel NAME KIND UNITS SCALE ORIGIN values"."""
    lines = []
    for item in items:
        c = item.get("channel")
        if c is not None:
            lines.append(" ".join(["channel", c["name"], c["kind"], c["units"] or "-", repr(float(c["scale"])),
                                   str(c["origin"])] + [repr(v) for v in c["values"]]))
    return lines


def strokes(items, out, top=True):
    for item in items:
        if item.get("tag") == 92 and "children" in item and any("channel" in c for c in item["children"]):
            strokes([c for c in item["children"] if "channel" not in c], out, False)
            out.extend(sorted(channel_lines(item["children"])))
        elif "children" in item:
            strokes(item["children"], out, False)
        elif "points" in item and not (top and item["tag"] == 83):
            # (an outline at the top level is a shape that reads as nothing)
            line = [str(item["tag"]), "points"] + [repr(float(v)) for v in item["points"]]
            line += ["pressure"] + [repr(float(v)) for v in item.get("pressure", [])]
            line += ["verbs"] + [str(int(v)) for v in item.get("verbs", [])]
            out.append(" ".join(line))


def damaged_cases(tool, sample, out_dir):
    """Damaged forms of the sample (cut short, a byte changed) with what
    `orvel check` says of each: "HEX<TAB>OFFSET<TAB>MESSAGE" a line."""
    doc = sample.read_bytes()
    cases = [doc[:n] for n in range(0, len(doc), 37)]
    cases += [doc[:i] + bytes([doc[i] ^ 0xA5]) + doc[i + 1:] for i in range(1, len(doc), 23)]
    lines = []
    work = out_dir / "damaged.tmp"
    for case in cases:
        work.write_bytes(case)
        run = subprocess.run([tool, "check", str(work)], capture_output=True, text=True)
        head = str(work) + ": error at byte "
        for line in run.stdout.splitlines():
            if line.startswith(head):
                offset, message = line[len(head):].split(": ", 1)
                lines.append("%s\t%s\t%s" % (case.hex(), offset.split()[0], message))
    work.unlink()
    (out_dir / "damaged.txt").write_text("\n".join(lines) + "\n")


def main():
    tool, out_dir, sources = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    out_dir.mkdir(parents=True, exist_ok=True)
    for source in sources:
        name = pathlib.Path(source).stem
        doc = out_dir / (name + ".orvel")
        if source.endswith(".inkml"):
            subprocess.run([tool, "from-inkml", source, "-o", str(doc)], check=True, capture_output=True)
        elif source.endswith(".orvel"):  # a document of the corpus, with its pools
            for suffix in ("", ".images", ".texts"):
                src = pathlib.Path(source + suffix)
                if src.exists():
                    (out_dir / (name + ".orvel" + suffix)).write_bytes(src.read_bytes())
        else:
            subprocess.run([tool, "from-json", source, "-o", str(doc)], check=True)
        form = json.loads(subprocess.run([tool, "to-json", str(doc)], check=True, capture_output=True).stdout)
        lines = []
        strokes(form["body"], lines)
        (out_dir / (name + ".strokes")).write_text("\n".join(lines) + "\n")
    damaged_cases(tool, out_dir / "sample.orvel", out_dir)
    # A stream of documents: a page cut into a document per top-level container.
    simple = out_dir / "inkml-simple.orvel"
    if simple.exists():
        subprocess.run([tool, "split", str(simple), "--stream", "-o", str(out_dir / "simple.orvels")], check=True)


if __name__ == "__main__":
    main()
