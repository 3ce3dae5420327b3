"""A page as flat numpy arrays: orvel.read_arrays and orvel.write_arrays."""
from __future__ import annotations

import os
from typing import Any, Dict, Iterable, List, Optional, Tuple, Union

import numpy as np
from numpy.typing import NDArray

from . import _orvel
from ._channels import Fit, PageChannel, PageChannels
from ._document import BytesLike, Source, Written, _inputs, _name_missing_pool
from ._nodes import Attributes, Points, Stroke

__all__ = ["Page", "Fitted", "read_arrays", "read_arrays_many", "write_arrays"]

# Arrays a Page holds, in the order they are pickled.
_FIELDS = ("points", "pressure", "verbs", "offsets", "verb_offsets", "pressure_values", "pressure_offsets", "tag",
           "container", "color", "alpha", "width", "transform", "attribute_flags", "attribute_int",
           "attribute_fraction", "container_tag", "container_parent", "container_transform",
           "container_attribute_flags", "container_attribute_int", "container_attribute_fraction",
           "transform_own")
_FIELD_INDEX = {name: i for i, name in enumerate(_FIELDS)}


class Page:
    """Every stroke of a document as flat numpy arrays (orvel.read_arrays).

    Per point (N): points (N, 2) float32; pressure (N,) float32, NaN where the
    stroke has no pressure value per point. Per stroke (S): offsets (S + 1,)
    int64, stroke i's points being points[offsets[i]:offsets[i + 1]]; tag (S,)
    uint8 (84 track, 83 outline, 50 or 67 bare points); container (S,) int32;
    color (0xRRGGBB) and alpha (0 to 255) int32, -1 where none; width float32,
    NaN where none; transform (S, 6) float64 (a, b, c, d, e, f with
    x' = a x + b y + c, y' = d x + e y + f; its container's own transform applied
    first, then those of the containers around it), NaN rows where none. verbs with
    verb_offsets (S + 1,) hold the outlines' verbs; pressure_values with
    pressure_offsets the pressure as stored. Per container (the body is 0):
    container_tag, container_parent (-1 for the body), container_transform (a
    row of transform_own, or -1) and its own draw attributes.

    channels: the per-point channels beyond x, y and pressure (PageChannels, by
    name: page.channels["T"] is a PageChannel with name, kind, units, scale,
    values, offsets and origins); empty for a page without channels.
    """

    __slots__ = _FIELDS + ("channels", "_view")

    points: NDArray[np.float32]  # (N, 2)
    pressure: NDArray[np.float32]  # (N,)
    verbs: NDArray[np.uint8]
    offsets: NDArray[np.int64]  # (S + 1,)
    verb_offsets: NDArray[np.int64]
    pressure_values: NDArray[np.float32]
    pressure_offsets: NDArray[np.int64]
    tag: NDArray[np.uint8]  # (S,)
    container: NDArray[np.int32]
    color: NDArray[np.int32]
    alpha: NDArray[np.int32]
    width: NDArray[np.float32]
    transform: NDArray[np.float64]  # (S, 6)
    attribute_flags: NDArray[np.uint8]
    attribute_int: NDArray[np.int32]
    attribute_fraction: NDArray[np.float32]
    container_tag: NDArray[np.int32]  # (C,)
    container_parent: NDArray[np.int32]
    container_transform: NDArray[np.int32]
    container_attribute_flags: NDArray[np.uint8]
    container_attribute_int: NDArray[np.int32]
    container_attribute_fraction: NDArray[np.float32]
    transform_own: NDArray[np.float32]  # (T, 6)
    channels: PageChannels
    _view: Optional["_orvel._PageView"]

    def __init__(self, **arrays: Any) -> None:
        for name in _FIELDS:
            setattr(self, name, arrays[name])
        self.channels = _page_channels(arrays.get("channels"))
        self._view = None

    def __getattr__(self, name: str) -> Any:
        # A page that was read makes each array on its first use: a view into
        # the reader's storage, which the page holds.
        if name == "channels" and self._view is not None:
            channels = PageChannels(_page_channel(*c) for c in self._view.channels())
            self.channels = channels
            return channels
        index = _FIELD_INDEX.get(name)
        if index is None or self._view is None:
            raise AttributeError(f"'Page' object has no attribute {name!r}")
        array = self._view.array(index)
        setattr(self, name, array)
        return array

    def __len__(self) -> int:
        return int(len(self.tag))

    def stroke(self, i: int) -> Union[Stroke, Points]:
        """Stroke i as a node whose arrays are views into the page's."""
        n = len(self)
        if not -n <= i < n:
            raise IndexError(f"stroke {i} of a page of {n}")
        i %= n
        a, b = int(self.offsets[i]), int(self.offsets[i + 1])
        tag = int(self.tag[i])
        s: Stroke
        if tag == _orvel.TAG_TRACK:
            z0, z1 = int(self.pressure_offsets[i]), int(self.pressure_offsets[i + 1])
            s = Stroke(self.points[a:b], pressure=self.pressure_values[z0:z1])
        elif tag == _orvel.TAG_OUTLINE:
            v0, v1 = int(self.verb_offsets[i]), int(self.verb_offsets[i + 1])
            s = Stroke(self.points[a:b], verbs=self.verbs[v0:v1])
        else:
            s = Points(self.points[a:b], tag=tag)
        # Every kind carries what it is under, as Document.strokes() gives it.
        flags = int(self.attribute_flags[i])
        if flags:
            s.attributes = Attributes(int(self.attribute_int[i]) if flags & 1 else None,
                                      float(self.attribute_fraction[i]) if flags & 2 else None)
        if not np.isnan(self.transform[i, 0]):
            s.transform = tuple(float(v) for v in self.transform[i])
        channels = {c.name: c.stroke(i) for c in self.channels.entries if c.offsets[i] != c.offsets[i + 1]}
        s.channels = channels or None
        return s

    def to_stroke3(self, flat: bool = False) -> Any:
        """The sketch models' stroke-3 rows per drawing (orvel._datasets.page_to_stroke3)."""
        from ._datasets import page_to_stroke3
        return page_to_stroke3(self, flat)

    def to_stroke5(self, max_len: Optional[int] = None) -> Any:
        """The stroke-5 rows of every drawing, padded (orvel._datasets.page_to_stroke5)."""
        from ._datasets import page_to_stroke5
        return page_to_stroke5(self, max_len)

    def to_pandas(self) -> Tuple[Any, Any]:
        """(points, strokes): a table of every point (stroke, x, y, pressure, and a column per
        channel, named by it, of its values in units, NaN where a stroke has none) and a table of
        every stroke (tag, container, color, alpha, width, points). A second channel of a name
        already taken (other units, kind or scale) is named "name [units, scale]"."""
        import pandas as pd

        counts = np.diff(self.offsets)
        columns = {"stroke": np.repeat(np.arange(len(self), dtype=np.int64), counts),
                   "x": self.points[:, 0], "y": self.points[:, 1], "pressure": self.pressure}
        for c in self.channels.entries:
            name = c.name if c.name not in columns else f"{c.name} [{c.units}, {c.scale!r}]"
            columns[name] = c.at_points(self.offsets)
        points = pd.DataFrame(columns)
        strokes = pd.DataFrame({"tag": self.tag, "container": self.container, "color": self.color,
                                "alpha": self.alpha, "width": self.width, "points": counts})
        return points, strokes

    def arrays(self) -> Dict[str, Any]:
        """Every array of the page by its name, and "channels": the dict write_arrays takes."""
        return dict(self._arrays(), channels=self.channels)

    def _arrays(self) -> Dict[str, np.ndarray]:
        return {name: getattr(self, name) for name in _FIELDS}

    def __reduce__(self) -> Any:
        return (_page_from, (self.arrays(),))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Page):
            return NotImplemented
        return all(np.array_equal(getattr(self, k), getattr(other, k), equal_nan=k in ("pressure", "width",
                                                                                        "transform"))
                   for k in _FIELDS) and self.channels == other.channels

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return f"Page({len(self)} strokes, {len(self.points)} points, {len(self.container_tag)} containers)"


def _page_from(arrays: Dict[str, Any]) -> Page:
    return Page(**arrays)


def _page_channel(name: str, kind: int, units: str, scale: float, values: Any, offsets: Any,
                  origins: Any) -> PageChannel:
    return PageChannel(name, "int32" if kind == 1 else "float32", units, scale, values, offsets, origins)


def _page_channels(channels: Any) -> PageChannels:
    # PageChannels, a list of PageChannel, or a dict of name -> PageChannel.
    if channels is None:
        return PageChannels()
    if isinstance(channels, PageChannels):
        return channels
    if isinstance(channels, dict):
        channels = list(channels.values())
    entries = list(channels)
    for c in entries:
        if not isinstance(c, PageChannel):
            raise TypeError(f"channels: expected PageChannel entries, got {type(c).__name__}")
    return PageChannels(entries)


def read_arrays(source: Source, images: Optional[BytesLike] = None, texts: Optional[BytesLike] = None) -> Page:
    """Reads a document (a path or its bytes, with its pools as orvel.read takes them) into a Page
    of flat arrays, in one pass of the library's bulk reader (without the GIL for 64 KB of document
    and pools or more; a shorter read holds it, being shorter than a hand-over). The arrays are views
    into the reader's own storage, which the page holds while any of its arrays lives and which
    then serves a later read (no fresh memory per document once warm).

    Buffers are taken as orvel.read takes them: the bytes of their items in order, copied into
    one run first when they are not one (strided or reversed views).

    Raises DocumentError for a damaged document (message: the library's line; offset: the byte
    where the read stopped) or a text pool of an odd byte count, TypeError for an argument that
    is not bytes-like."""
    # bytes: the common case, without the checks of a path
    read = (source, images, texts) if type(source) is bytes else _inputs(source, images, texts)
    try:
        return _page_of(_orvel.read_page(*read))
    except _orvel.DocumentError as error:
        _name_missing_pool(error, source, images, texts, read)
        raise


def read_arrays_many(sources: Iterable[Source]) -> List[Page]:
    """orvel.read_arrays of each document (a path, its bytes, or a tuple (data, images, texts)), all
    read in one stretch (without the GIL when they come to 64 KB or more): the way to read a corpus
    of small documents in threads, each thread reading a batch of them per call.

    Raises DocumentError for the first damaged document, with .index its position."""
    items = []
    for source in sources:
        if type(source) is bytes:
            items.append(source)
        elif isinstance(source, tuple):
            items.append(_inputs(*source) if len(source) == 3 else source)
        else:
            items.append(_inputs(source, None, None))
    pages = []
    for index, result in enumerate(_orvel.read_pages(items)):
        try:
            pages.append(_page_of(result))
        except _orvel.DocumentError as error:
            error.index = index
            raise
    return pages


def _page_of(result: Any) -> Page:
    if type(result) is tuple:
        _code, message, offset, in_pool = result
        where = "" if offset is None else f" (at {'image pool byte' if in_pool else 'byte'} {offset})"
        error = _orvel.DocumentError(f"damaged document: {message}{where}")
        error.message, error.offset, error.in_image_pool = message, offset, in_pool
        raise error
    # Its arrays are views into the reader's own storage, which stays the page's while the
    # page or any of them lives.
    page = Page.__new__(Page)
    page._view = result
    return page


class Fitted(Written):
    """What write_arrays(..., fit=True) gives: the written document (data, images, texts) and fit,
    the map (an orvel.Fit) from the document's points back to the coordinates given."""

    fit: Fit


def write_arrays(page: Union[Page, Dict[str, Any]], *, fit: bool = False) -> Written:
    """The document of a Page (or a dict of its arrays, "channels" among them where it has any):
    the bytes of the serializer calls the library's bulk writer stands for; a stroke with values in
    some channel is written in a channel group with its channel records.

    With fit=True, points hold real coordinates of any range (pixels, device units, 0 to 1: any
    finite numbers): the library's coordinate fit (orvel.fit) chooses the map, the points are
    quantised to it and the map is written as the body's transform (after the body's own, where
    it has one; no other container may have a transform). The result is then a Fitted, whose fit
    reports the map and its step: every point comes back within step / 2.

    Raises ValueError for what would not read back (an outline at the top level, a container tag
    that is not a plain container's, a channel whose range is not its stroke's points, ...)."""
    arrays = page.arrays() if isinstance(page, Page) else dict(page)
    channels = [c._parts() for c in _page_channels(arrays.pop("channels", None)).entries]
    if not fit:
        return Written(_orvel.write_page(arrays, channels), b"", b"")
    data, made = _orvel.write_page(arrays, channels, True)
    written = Fitted(data, b"", b"")
    written.fit = Fit(*made)
    return written
