"""Per-point channels beyond x, y and pressure (time, tilt, width, any named
channel), and the coordinate fit that maps ink of any range onto the
document's points."""
from __future__ import annotations

from typing import Any, Dict, Iterator, List, Mapping, NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import NDArray

from . import _orvel

__all__ = ["Channel", "PageChannel", "PageChannels", "Fit", "fit"]

_INT32 = 1
_FLOAT32 = 2
_KIND_NAMES = {_INT32: "int32", _FLOAT32: "float32"}


def _channel_values(values: Any) -> np.ndarray:
    a = np.asarray(values)
    if a.dtype == np.int32 or a.dtype == np.float32:
        return a.reshape(-1)
    if a.dtype.kind in "iub":
        wide = a.astype(np.int64).reshape(-1)
        if wide.size and (wide.min() < -2 ** 31 or wide.max() >= 2 ** 31):
            raise ValueError("channel values: integers outside the int32 range")
        return wide.astype(np.int32)
    if a.dtype.kind == "f":
        return a.astype(np.float32).reshape(-1)
    raise TypeError(f"channel values: expected integers or floats, got an array of dtype {a.dtype}")


class Channel:
    """One per-point channel of a stroke: values (int32 or float32, one per point) meaning
    (origin + value) * scale in units (e.g. time "T": int32 ticks, units "s", scale 0.001 for
    milliseconds, origin the stroke's start in ticks). Integer values are kept as int32, floating
    ones as float32; float32 channels have origin 0.

    np.asarray(channel) gives the values; channel.real() the values in units (float64)."""

    __slots__ = ("values", "units", "scale", "origin")

    def __init__(self, values: Any, units: str = "", scale: float = 1.0, origin: int = 0) -> None:
        self.values = _channel_values(values)
        self.units = units
        self.scale = float(scale)
        self.origin = int(origin)

    @property
    def kind(self) -> str:
        """"int32" or "float32"."""
        return "int32" if self.values.dtype == np.int32 else "float32"

    def real(self) -> NDArray[np.float64]:
        """The values in units: (origin + value) * scale, as float64."""
        return (np.float64(self.origin) + self.values.astype(np.float64)) * self.scale

    def _record_parts(self) -> Tuple[int, str, float, int, bytes]:
        # What the writer encodes: (kind, units, scale, origin, values in the host's order).
        values = _channel_values(self.values)
        kind = _INT32 if values.dtype == np.int32 else _FLOAT32
        return kind, self.units, self.scale, self.origin, values.astype(values.dtype.newbyteorder("=")).tobytes()

    def __array__(self, dtype: Any = None) -> np.ndarray:
        return self.values if dtype is None else self.values.astype(dtype)

    def __len__(self) -> int:
        return int(self.values.size)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Channel):
            return NotImplemented
        return (self.values.dtype == other.values.dtype and np.array_equal(self.values, other.values, equal_nan=True)
                and (self.units, self.scale, self.origin) == (other.units, other.scale, other.origin))

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> Any:
        return (Channel, (self.values, self.units, self.scale, self.origin))

    def __repr__(self) -> str:
        return (f"Channel({self.kind}, {len(self)} values, units={self.units!r}, scale={self.scale!r}, "
                f"origin={self.origin!r})")


def _channels_of(channels: Optional[Mapping[str, Any]]) -> Optional[Dict[str, Channel]]:
    # A stroke's channels as a dict of Channel (plain arrays become channels without units).
    if not channels:
        return None
    return {str(name): c if isinstance(c, Channel) else Channel(c) for name, c in channels.items()}


class PageChannel:
    """One channel of a page (orvel.read_arrays): name, kind ("int32" or "float32"), units, scale;
    values, every stroke's values one after another; offsets (S + 1,) int64, stroke i's values being
    values[offsets[i]:offsets[i + 1]] (empty for a stroke without the channel, else one per point);
    origins (S,) int64, each stroke's origin."""

    __slots__ = ("name", "kind", "units", "scale", "values", "offsets", "origins")

    def __init__(self, name: str, kind: str, units: str, scale: float, values: Any, offsets: Any,
                 origins: Any) -> None:
        if kind not in ("int32", "float32"):
            raise ValueError(f"channel {name}: kind {kind!r} is neither 'int32' nor 'float32'")
        self.name = name
        self.kind = kind
        self.units = units
        self.scale = float(scale)
        self.values = np.asarray(values, dtype=np.int32 if kind == "int32" else np.float32)
        self.offsets = np.asarray(offsets, dtype=np.int64)
        self.origins = np.zeros(len(self.offsets) - 1, np.int64) if origins is None else np.asarray(origins,
                                                                                                       np.int64)

    def stroke(self, i: int) -> Optional[Channel]:
        """Stroke i's channel (its values a view), or None where it has none."""
        a, b = int(self.offsets[i]), int(self.offsets[i + 1])
        if a == b:
            return None
        return Channel(self.values[a:b], self.units, self.scale, int(self.origins[i]))

    def at_points(self, point_offsets: Any) -> NDArray[np.float64]:
        """The channel in units ((origin + value) * scale, float64) beside every point of the page
        whose stroke offsets are point_offsets (Page.offsets); NaN where a stroke has none."""
        point_offsets = np.asarray(point_offsets, dtype=np.int64)
        out = np.full(int(point_offsets[-1]), np.nan)
        counts = np.diff(self.offsets)
        has = counts > 0
        if self.values.size:
            shift = np.repeat(point_offsets[:-1][has] - self.offsets[:-1][has], counts[has])
            origin = np.repeat(self.origins[has], counts[has]).astype(np.float64)
            out[np.arange(self.values.size) + shift] = (origin + self.values.astype(np.float64)) * self.scale
        return out

    def _parts(self) -> Tuple[Any, ...]:
        kind = _INT32 if self.kind == "int32" else _FLOAT32
        return (self.name, kind, self.units, self.scale, self.values, self.offsets, self.origins)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, PageChannel):
            return NotImplemented
        return ((self.name, self.kind, self.units, self.scale) == (other.name, other.kind, other.units, other.scale)
                and all(np.array_equal(getattr(self, k), getattr(other, k), equal_nan=True)
                        for k in ("values", "offsets", "origins")))

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> Any:
        return (PageChannel, (self.name, self.kind, self.units, self.scale, self.values, self.offsets,
                              self.origins))

    def __repr__(self) -> str:
        return (f"PageChannel({self.name!r}, {self.kind}, units={self.units!r}, scale={self.scale!r}, "
                f"{len(self.values)} values)")


class PageChannels(Mapping[str, PageChannel]):
    """The channels of a page, by name (Page.channels["T"]). A page may hold two channels of one
    name with other units, kind or scale: the name gives the first met, entries all of them."""

    __slots__ = ("entries",)

    def __init__(self, entries: Any = ()) -> None:
        self.entries: List[PageChannel] = list(entries)

    def __getitem__(self, name: str) -> PageChannel:
        for c in self.entries:
            if c.name == name:
                return c
        raise KeyError(name)

    def __iter__(self) -> Iterator[str]:
        seen = []
        for c in self.entries:
            if c.name not in seen:
                seen.append(c.name)
        return iter(seen)

    def __len__(self) -> int:
        return len(set(c.name for c in self.entries))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, PageChannels):
            return NotImplemented
        return self.entries == other.entries

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> Any:
        return (PageChannels, (self.entries,))

    def __repr__(self) -> str:
        return f"PageChannels({[c.name for c in self.entries]})"


class Fit(NamedTuple):
    """The map of the coordinate fit: source = scale * point + (tx, ty), scale = 2 ** exponent; one
    code step of a point is step = 2 ** (exponent - 4) source units, and every point comes back
    within step / 2."""

    exponent: int
    scale: float
    tx: float
    ty: float
    step: float

    @property
    def transform(self) -> Tuple[float, float, float, float, float, float]:
        """The map as a transform (a, b, c, d, e, f): x' = a x + b y + c, y' = d x + e y + f."""
        return (self.scale, 0.0, self.tx, 0.0, self.scale, self.ty)

    def to_source(self, points: Any) -> NDArray[np.float64]:
        """Document points (n, 2) in source coordinates (float64)."""
        p = np.asarray(points, dtype=np.float64).reshape(-1, 2)
        return p * self.scale + np.array([self.tx, self.ty])


def fit(points: Any, resolution: float = 0.0) -> Fit:
    """The library's coordinate fit for ink given in any coordinates (pixels, device units, 0 to 1):
    the finest map, a power of two and an offset, that holds every (x, y) of points ((n, 2) or flat,
    finite numbers) in the document's points. resolution > 0 (the source's own step, where known)
    lets the map be coarser than needed only up to that step. orvel.write_arrays(..., fit=True) writes
    a page through the same routine. Raises ValueError for NaN or infinite coordinates."""
    return Fit(*_orvel.fit_points(np.asarray(points, dtype=np.float64).reshape(-1), float(resolution)))
