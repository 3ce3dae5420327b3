"""The nodes of a document tree.

Each class derives from a C type of the compiled module (one slot per
attribute), so that the reader makes nodes without running Python code for
each of them. Attributes can be read and assigned freely; orvel.write checks
them.
"""
from __future__ import annotations

from typing import Any, Iterable, Iterator, Mapping, Optional, Sequence, Tuple, Union

import numpy as np

from . import _orvel
from ._channels import Channel, _channels_of

__all__ = ["Container", "Stroke", "Value", "Rect", "Transform", "Attributes", "Image", "Text", "Points",
           "Event", "Node"]

Matrix = Tuple[float, float, float, float, float, float]


def _same(a: Any, b: Any) -> bool:
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        if a is None or b is None:
            return a is b
        return np.array_equal(np.asarray(a), np.asarray(b))
    return a == b


def _count(x: Any) -> Any:
    # reprs must not fail on a node whose fields were set to something else
    try:
        return len(x)
    except TypeError:
        return "?"


class _Node:
    """Shared behaviour: equality over the fields named in _compared; pickling and copying by the
    fields named in _fields."""

    __slots__ = ()
    _compared: Tuple[str, ...] = ()
    _fields: Tuple[str, ...] = ()

    def __reduce__(self) -> Any:
        return (_rebuild, (type(self), tuple(getattr(self, k) for k in self._fields)))

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return all(_same(getattr(self, k), getattr(other, k)) for k in self._compared)

    __hash__ = None  # type: ignore[assignment]


class Container(_Node, _orvel._ContainerBase):
    """A container record (tags 10-47, 51, 52, 56-61, 71, 72, 86-95) and its children, in order.

    72 is a candidate (written out of line into the image pool); 56 is a shape,
    whose children the parser reports as if they stood in its place.
    """

    __slots__ = ()
    _compared = ("tag", "children")
    _fields = ("tag", "children")

    def __init__(self, tag: int, children: Iterable["Node"] = ()) -> None:
        self.tag = tag
        self.children = list(children)

    def strokes(self) -> Iterator["Stroke"]:
        """Every stroke under this container, in document order."""
        return _strokes_under(self.children)

    def __repr__(self) -> str:
        return f"Container(tag={self.tag}, {_count(self.children)} children)"


class Stroke(_Node, _orvel._StrokeBase):
    """A stroke: a track (tag 84: points and pressure), an outline (tag 83: points and verbs), or bare
    points (the subclass Points, tags 50 and 67: points alone, pressure and verbs None).

    points is an (n, 2) float32 array of x, y (0 to 4095.9375, stored in 1/16
    units); pressure an (n,) float32 array (0 to 1, in 1/256 units); verbs an
    (n,) uint8 array. Read from a document, the stroke also carries the draw
    attributes and the transform it is under (attributes: an Attributes or
    None; transform: (a, b, c, d, e, f) with x' = a x + b y + c,
    y' = d x + e y + f, or None). Those two are not written: the records of
    its containers are.

    channels: the stroke's per-point channels beyond x, y and pressure, a dict
    of name -> orvel.Channel (time "T", tilt "OTx"/"OTy", width "W", any name),
    or None. A stroke with channels is written inside a channel group (a
    container 92 holding the stroke and one channel record per channel), and
    read back with them; arrays given in the dict become channels without units.
    """

    __slots__ = ()
    _compared = ("tag", "points", "pressure", "verbs", "channels")
    _fields = ("tag", "points", "pressure", "verbs", "attributes", "transform", "channels")

    def __init__(self, points: Any, pressure: Any = None, verbs: Any = None, *,
                 attributes: Optional["Attributes"] = None, transform: Optional[Matrix] = None,
                 channels: Optional[Mapping[str, Any]] = None) -> None:
        if (pressure is None) == (verbs is None):
            raise TypeError("a stroke has either pressure (a track) or verbs (an outline)")
        self.tag = _orvel.TAG_TRACK if pressure is not None else _orvel.TAG_OUTLINE
        self.points = np.asarray(points, dtype=np.float32).reshape(-1, 2)
        self.pressure = None if pressure is None else np.asarray(pressure, dtype=np.float32)
        self.verbs = None if verbs is None else np.asarray(verbs, dtype=np.uint8)
        self.attributes = attributes
        self.transform = transform
        self.channels = _channels_of(channels)

    @property
    def kind(self) -> str:
        """"track" or "outline" ("points" for Points)."""
        return "track" if self.tag == _orvel.TAG_TRACK else "outline"

    def transformed_points(self) -> np.ndarray:
        """The points with the stroke's transform applied (float64), or a float64 copy without one."""
        p = np.asarray(self.points, dtype=np.float64)
        if self.transform is None:
            return p.copy()
        a, b, c, d, e, f = self.transform
        return np.stack([a * p[:, 0] + b * p[:, 1] + c, d * p[:, 0] + e * p[:, 1] + f], axis=1)

    def __repr__(self) -> str:
        n = _count(self.points)
        extra = (f"{_count(self.pressure)} pressure" if self.tag == _orvel.TAG_TRACK and self.pressure is not None
                 else f"{_count(self.verbs)} verbs" if self.verbs is not None else "")
        s = f"Stroke({self.kind}, {n} points, {extra}"
        if self.attributes is not None:
            s += f", attributes={self.attributes!r}"
        if self.transform is not None:
            s += f", transform={self.transform!r}"
        if self.channels:
            s += f", channels={list(self.channels)!r}"
        return s + ")"


class Value(_Node, _orvel._ValueBase):
    """A value record: an int (tags 9, 63, 75, 96-111), a float (62, 64, 65, 76, 112-126) or
    bytes (arrays 128-255, void 73 and 74, offsets 66)."""

    __slots__ = ()
    _compared = ("tag", "value")
    _fields = ("tag", "value")

    def __init__(self, tag: int, value: Union[int, float, bytes]) -> None:
        self.tag = tag
        self.value = value

    def __repr__(self) -> str:
        return f"Value(tag={self.tag}, value={self.value!r})"


class Rect(_Node, _orvel._RectBase):
    """A rectangle (tag 54, or 2): (x0, y0, x1, y1), each 0 to 4095.9375."""

    __slots__ = ()
    _compared = ("tag", "rect")
    _fields = ("tag", "rect")

    def __init__(self, rect: Sequence[float], tag: int = 54) -> None:
        self.tag = tag
        self.rect = tuple(float(v) for v in rect)

    def __repr__(self) -> str:
        return f"Rect(tag={self.tag}, rect={self.rect})"


class Transform(_Node, _orvel._TransformBase):
    """A transform record (tag 49): matrix (a, b, c, d, e, f), x' = a x + b y + c, y' = d x + e y + f.

    The first transform of a container applies to every stroke in it, first, and then the
    transform of the enclosing container (as nested SVG groups do)."""

    __slots__ = ()
    _compared = ("tag", "matrix")
    _fields = ("tag", "matrix")

    def __init__(self, matrix: Sequence[float], tag: int = 49) -> None:
        self.tag = tag
        self.matrix = tuple(float(v) for v in matrix)[:6]

    def __repr__(self) -> str:
        return f"Transform(matrix={self.matrix})"


class Attributes(_Node, _orvel._AttributesBase):
    """Draw attributes (tag 48): an integer (int, e.g. a colour) and a fraction (0 to 255.99609375,
    in 1/256 units, e.g. a width); either may be None.

    The attribute records of a container give its strokes their values; a value
    not given keeps the enclosing container's."""

    __slots__ = ()
    _compared = ("tag", "int", "fraction")
    _fields = ("tag", "int", "fraction")

    def __init__(self, int: Optional[int] = None, fraction: Optional[float] = None, tag: int = 48) -> None:
        self.tag = tag
        self.int = int
        self.fraction = fraction

    @property
    def color(self) -> Optional[int]:
        """The colour, 0xRRGGBB: bits 0 to 23 of the integer (as orvel svg reads it), or None."""
        return None if self.int is None else self.int & 0xFFFFFF

    @property
    def alpha(self) -> Optional[int]:
        """The transparency, 0 to 255: bits 24 to 31 of the integer, or None."""
        return None if self.int is None else (self.int >> 24) & 0xFF

    @property
    def width(self) -> Optional[float]:
        """The width: the fraction, or None."""
        return self.fraction

    def __repr__(self) -> str:
        parts = []
        if self.int is not None:
            parts.append(f"int={self.int}")
        if self.fraction is not None:
            parts.append(f"fraction={self.fraction}")
        return f"Attributes({', '.join(parts)})"


class Image(_Node, _orvel._ImageBase):
    """An image source (tag 69): its bytes, which travel in the image pool."""

    __slots__ = ()
    _compared = ("tag", "data")
    _fields = ("tag", "data")

    def __init__(self, data: bytes, tag: int = 69) -> None:
        self.tag = tag
        self.data = bytes(data)

    def __repr__(self) -> str:
        return f"Image({_count(self.data)} bytes)"


class Text(_Node, _orvel._TextBase):
    """A text source (tag 70): its UTF-16LE bytes, which travel in the text pool.

    Text("ink") encodes a str; .text decodes the bytes."""

    __slots__ = ()
    _compared = ("tag", "data")
    _fields = ("tag", "data")

    def __init__(self, text: Union[str, bytes], tag: int = 70) -> None:
        self.tag = tag
        self.data = text.encode("utf-16-le") if isinstance(text, str) else bytes(text)

    @property
    def text(self) -> str:
        """The text decoded from UTF-16LE (unpaired surrogates kept)."""
        return (self.data or b"").decode("utf-16-le", "surrogatepass")

    def __repr__(self) -> str:
        try:
            return f"Text({self.text!r})"
        except (AttributeError, TypeError, UnicodeDecodeError):
            return f"Text({self.data!r})"


class Points(Stroke, _orvel._PointsBase):
    """A bare points record (tag 50 or 67): a stroke without pressure or verbs, as from-inkml writes a
    trace without pressure. points is an (n, 2) float32 array; pressure and verbs are None.

    A Points node is a Stroke (Document.strokes() gives it, with the draw attributes and the
    transform it is under); it is written back as a bare points record."""

    __slots__ = ()
    _compared = ("tag", "points", "channels")
    _fields = ("tag", "points", "channels")

    def __init__(self, points: Any, tag: int = 50, *, attributes: Optional["Attributes"] = None,
                 transform: Optional[Matrix] = None, channels: Optional[Mapping[str, Any]] = None) -> None:
        self.tag = tag
        self.points = np.asarray(points, dtype=np.float32).reshape(-1, 2)
        self.pressure = None
        self.verbs = None
        self.attributes = attributes
        self.transform = transform
        self.channels = _channels_of(channels)

    @property
    def kind(self) -> str:
        """"points": a stroke without pressure."""
        return "points"

    def __repr__(self) -> str:
        s = f"Points(tag={self.tag}, {_count(self.points)} points"
        if self.attributes is not None:
            s += f", attributes={self.attributes!r}"
        if self.transform is not None:
            s += f", transform={self.transform!r}"
        if self.channels:
            s += f", channels={list(self.channels)!r}"
        return s + ")"


_EVENT_NAMES = {_orvel.NONE: "NONE", _orvel.START_DOCUMENT: "START_DOCUMENT", _orvel.END_DOCUMENT: "END_DOCUMENT",
                _orvel.START_TAG: "START_TAG", _orvel.END_TAG: "END_TAG", _orvel.VALUE: "VALUE",
                _orvel.ERROR: "ERROR"}


class Event(_Node, _orvel._EventBase):
    """One event of PullParser: event (orvel.START_TAG, ...), tag, value_type and value
    (int, float, bytes, a Stroke for tags 84 and 83, or None)."""

    __slots__ = ()
    _compared = ("event", "tag", "value_type", "value")
    _fields = ("event", "tag", "value_type", "value")

    def __init__(self, event: int, tag: int, value_type: int, value: Any = None) -> None:
        self.event = event
        self.tag = tag
        self.value_type = value_type
        self.value = value

    @property
    def name(self) -> str:
        """The event's name: "START_TAG", "VALUE", ..."""
        return _EVENT_NAMES.get(self.event, str(self.event))

    def __repr__(self) -> str:
        if self.event == _orvel.VALUE:
            return f"Event({self.name}, tag={self.tag}, value={self.value!r})"
        return f"Event({self.name}, tag={self.tag})"


Node = Union[Container, Stroke, Value, Rect, Transform, Attributes, Image, Text, Points]


def _rebuild(cls: type, values: Tuple[Any, ...]) -> Any:
    node = cls.__new__(cls)
    for k, v in zip(cls._fields, values):
        setattr(node, k, v)
    return node


def _strokes_under(nodes: Iterable[Any]) -> Iterator[Stroke]:
    # Walked in C++ (documents nest up to 100000 levels, and pages hold many strokes).
    return iter(_orvel.strokes_under(list(nodes) if not isinstance(nodes, list) else nodes))


for _kind, _cls in [("Container", Container), ("Stroke", Stroke), ("Value", Value), ("Rect", Rect),
                    ("Transform", Transform), ("Attributes", Attributes), ("Image", Image), ("Text", Text),
                    ("Points", Points), ("Event", Event)]:
    _orvel._register_node(_kind, _cls)
_orvel._register_channel(Channel)
