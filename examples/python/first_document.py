"""The first document: the sample of examples/sample.json (the JSON form), through orvel.from_json,
written, saved and read back; no native build of the tool needed."""
import pathlib
import sys

import orvel

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "sample.orvel")
here = pathlib.Path(__file__).resolve().parent
doc = orvel.from_json((here.parent / "sample.json").read_text())
orvel.write(doc).save(out)  # out, out.images, out.texts
print(list(orvel.read(out).strokes()))
