"""The public handwriting data sets (docs/datasets.md): importers, the stroke-3
and stroke-5 arrays of sketch models, and documents made from stroke-3 arrays.

    for doc in orvel.import_file("cat.ndjson"):          # format from the extension
        doc.labels[0]                                   # [("word", "cat"), ("countrycode", "US"), ...]
        drawings = doc.page.to_stroke3()                # one (n, 3) float32 array per drawing
    written = orvel.from_stroke3(drawings, labels=doc.labels)
"""
from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple

import numpy as np

from . import _orvel
from ._document import Written

Labels = List[Tuple[str, str]]


@dataclass
class ImportedDocument:
    """One document an import made: its bytes and text pool, its Page of flat arrays and the
    labels of each drawing (a list of (type, text) per drawing container, in order)."""
    data: bytes
    texts: bytes
    labels: List[Labels]
    _page: Any = field(default=None, repr=False)

    @property
    def page(self):
        if self._page is None:
            from ._page import read_arrays
            self._page = read_arrays(self.data, None, self.texts)
        return self._page

    def save(self, path: str) -> None:
        """Writes the document to path and its text pool to path.texts."""
        Written(self.data, b"", self.texts).save(path)


def import_formats() -> List[Tuple[str, str, str]]:
    """(name, extensions, summary) of each format orvel.import_file reads."""
    return [tuple(f) for f in _orvel.import_formats()]


def _format_of(path: str) -> str:
    ext = os.path.splitext(path)[1].lower()
    for name, extensions, _summary in _orvel.import_formats():
        if ext in extensions.split() and name != "inkml":
            return name
    raise ValueError(f"{path}: give format= (orvel.import_formats() lists them)")


def import_file(path: str, format: Optional[str] = None, shard: int = 0,
                strict: bool = False) -> Iterator[ImportedDocument]:
    """The documents of one data-set file, as `orvel import` makes them: one, or documents of
    `shard` drawings each. format is one of orvel.import_formats()' names (default: from the
    file's extension; .ndjson is sketch-ndjson, .bin sketch-binary, .xml whiteboard, .dat unipen,
    .pot pot). What was skipped is in the iterator's `warnings` once it is done; with strict=True
    the first one raises ValueError. A file that cannot be read raises OSError."""
    fmt = format or _format_of(path)
    try:
        docs, warnings, counts = _orvel.import_documents(os.fspath(path), fmt, shard, strict)
    except RuntimeError as error:
        raise (ValueError if strict else OSError)(str(error)) from None
    return _Imported([ImportedDocument(d, t, [list(map(tuple, ls)) for ls in labels]) for d, t, labels in docs],
                     warnings, counts)


class _Imported:
    """An iterator of ImportedDocument with the import's `warnings` and `counts`."""

    def __init__(self, docs: List[ImportedDocument], warnings: List[str], counts: Dict[str, int]):
        self._docs = docs
        self.warnings = list(warnings)
        self.counts = dict(counts)

    def __iter__(self) -> Iterator[ImportedDocument]:
        return iter(self._docs)

    def __len__(self) -> int:
        return len(self._docs)

    def __getitem__(self, i: int) -> ImportedDocument:
        return self._docs[i]


def import_folder(inputs: Sequence[str], format: str, out: str, shard: int = 0, jobs: int = 1,
                  strict: bool = False) -> Tuple[int, str, List[str]]:
    """`orvel import FORMAT INPUT... -o OUT` in this process: (exit status, summary line,
    warnings and errors). The same documents as the program writes."""
    return tuple(_orvel.import_to_folder([os.fspath(p) for p in inputs], format, os.fspath(out), shard, jobs,
                                         strict))


def page_to_stroke3(page: Any, flat: bool = False):
    """Stroke-3 rows (dx, dy, lifted) of every point of a page, in source units (each stroke's
    transform applied): a drawing is a container of tag 57 (what an import makes); its first row
    is its first point (from the origin), every other row the step from the point before, lifted
    1 on the last point of each stroke. A list of (n, 3) float32 arrays, one per drawing (views of
    one block), or with flat=True the (N, 3) rows and the drawings' first rows (D + 1,)."""
    rows, firsts = _orvel.stroke3(page.points, page.offsets, page.transform, page.container,
                                  page.container_tag)
    if flat:
        return rows, firsts
    return [rows[firsts[i]:firsts[i + 1]] for i in range(len(firsts) - 1)]


def page_to_stroke5(page: Any, max_len: Optional[int] = None) -> np.ndarray:
    """The sketch models' stroke-5 form of every drawing: (D, L, 5) float32 rows (dx, dy, p1, p2,
    p3) with p1 = 1 where the pen stays down after the point, p2 = 1 where it is lifted, and the
    rows after the drawing's points (0, 0, 0, 0, 1). L is max_len (drawings longer than it are cut
    to it) or the longest drawing's point count plus one."""
    rows, firsts = page_to_stroke3(page, flat=True)
    lengths = np.diff(firsts)
    L = int(max_len) if max_len is not None else (int(lengths.max()) + 1 if len(lengths) else 1)
    out = np.zeros((len(lengths), L, 5), np.float32)
    out[:, :, 4] = 1
    for i, n in enumerate(lengths):
        n = min(int(n), L)
        r = rows[firsts[i]:firsts[i] + n]
        out[i, :n, 0:2] = r[:, 0:2]
        out[i, :n, 3] = r[:, 2]
        out[i, :n, 2] = 1 - r[:, 2]
        out[i, :n, 4] = 0
    return out


def from_stroke3(drawings: Sequence[Any], labels: Optional[Sequence[Labels]] = None) -> Written:
    """A document of drawings given as stroke-3 arrays ((n, 3): dx, dy, lifted; the first row from
    the origin), each a container of tag 57 with its coordinate map and its labels (a list of
    (type, text) per drawing), as an import writes them: orvel.read_arrays of it gives the same
    stroke-3 arrays back within the map's step."""
    arrays = [np.asarray(d, dtype=np.float64) for d in drawings]
    data, texts = _orvel.from_stroke3(arrays, [list(map(tuple, ls)) for ls in labels] if labels else [])
    return Written(data, b"", texts)


def _convert_one(args: Tuple[str, str, str, int, bool]) -> Tuple[int, str, List[str]]:
    path, fmt, out, shard, strict = args
    return import_folder([path], fmt, out + "/", shard, 1, strict)


def dask_import(client: Any, inputs: Sequence[str], format: str, out: str, shard: int = 0,
                strict: bool = False) -> List[Tuple[int, str, List[str]]]:
    """Converts each input on a dask.distributed cluster (one task per input, on the workers' file
    system: `out` must be a folder they all see), writing the same documents as `orvel import
    FORMAT INPUT... -o OUT/`. Returns each input's (status, summary, messages) in input order."""
    names = [os.path.splitext(os.path.basename(p))[0] for p in inputs]
    if len(set(names)) != len(names):
        raise ValueError("two inputs would be written under the same name")
    futures = client.map(_convert_one, [(os.fspath(p), format, os.fspath(out), shard, strict) for p in inputs],
                         pure=False)
    return client.gather(futures)
