"""Geometry on a Page: boxes, resampling, simplification, smoothing, hit tests and erasing.

Each is one call of the library's geometry interface (OrvelGeometry.h) over the
page's arrays, run without the GIL. Lengths are in the page's units (the stored
points), or after each stroke's transform where ``transformed=True``. The
operations that change strokes give a new Page: containers, draw attributes and
transforms as they were, pressure, verbs and channels carried along (a point
kept keeps its values; a point made on a segment gets them interpolated,
int32 channels rounded to the nearest).
"""
from typing import Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _orvel
from ._page import Page, _page_channel

__all__ = ["bounds", "resample", "simplify", "smooth", "erase", "hit_point", "hit_rect", "hit_lasso"]

_TRANSFORMED = 1
_WIDTHS = 2


def _page(arrays: dict) -> Page:
    arrays["channels"] = [_page_channel(*c) for c in arrays["channels"]]
    return Page(**arrays)


def _channels(page: Page) -> list:
    return [c._parts() for c in page.channels.entries]


def bounds(page: Page, transformed: bool = False, widths: bool = False) -> Tuple[NDArray[np.float64],
                                                                                  NDArray[np.float64]]:
    """(boxes, page_box): each stroke's box as a row (min x, min y, max x, max y), (S, 4), and the
    page's; an empty box (a stroke without points) has min > max. widths=True grows each by half
    its stroke's width attribute."""
    flags = (_TRANSFORMED if transformed else 0) | (_WIDTHS if widths else 0)
    return _orvel.geometry_bounds(page._arrays(), flags)


def resample(page: Page, spacing: Optional[float] = None, count: Optional[int] = None) -> Page:
    """Each stroke resampled at `spacing` (each next point the first along the path at that
    distance from the one before, the last point kept) or to `count` points evenly spread by arc
    length. Give one of the two."""
    if (spacing is None) == (count is None):
        raise TypeError("resample: give one of spacing and count")
    if count is not None and count < 1:
        raise ValueError("count is not from 1 to 2^24")
    return _page(_orvel.geometry_resample(page._arrays(), _channels(page), float(spacing or 0), int(count or 0)))


def simplify(page: Page, epsilon: float) -> Page:
    """Ramer-Douglas-Peucker: every point dropped within epsilon of the kept segment it falls
    under, the first and last points kept."""
    return _page(_orvel.geometry_simplify(page._arrays(), _channels(page), float(epsilon)))


def smooth(page: Page, amount: float = 0.5, passes: int = 1) -> Page:
    """`passes` passes moving every inner point `amount` (0 to 1) of the way towards the middle of
    its neighbours; amount 0 leaves every point as it is."""
    return _page(_orvel.geometry_smooth(page._arrays(), _channels(page), float(amount), int(passes)))


def erase(page: Page, path: ArrayLike, radius: float, transformed: bool = False,
          return_source: bool = False) -> Union[Page, Tuple[Page, NDArray[np.int64]]]:
    """The page with a round eraser of `radius` moved along `path` ((M, 2), one row for a dab):
    strokes it reaches cut into their pieces outside it, strokes with nothing left gone. With
    return_source=True, also the input stroke of every stroke of the result."""
    arrays = _orvel.geometry_erase(page._arrays(), _channels(page), np.asarray(path, dtype=np.float64).reshape(-1),
                                   float(radius), _TRANSFORMED if transformed else 0)
    result = _page(arrays)
    return (result, arrays["source_stroke"]) if return_source else result


def hit_point(page: Page, x: float, y: float, distance: float, transformed: bool = False) -> NDArray[np.int64]:
    """The strokes with a point of their path within `distance` of (x, y)."""
    return _orvel.geometry_hit_point(page._arrays(), float(x), float(y), float(distance),
                                     _TRANSFORMED if transformed else 0)


def hit_rect(page: Page, x0: float, y0: float, x1: float, y1: float, transformed: bool = False) -> NDArray[np.int64]:
    """The strokes whose path crosses or lies in the rectangle."""
    return _orvel.geometry_hit_rect(page._arrays(), float(x0), float(y0), float(x1), float(y1),
                                    _TRANSFORMED if transformed else 0)


def hit_lasso(page: Page, polygon: ArrayLike, wholly: bool = False, transformed: bool = False) -> NDArray[np.int64]:
    """The strokes inside the closed polygon ((M, 2), even-odd rule): every point inside
    (wholly=True), or some of their path."""
    return _orvel.geometry_hit_lasso(page._arrays(), np.asarray(polygon, dtype=np.float64).reshape(-1),
                                     bool(wholly), _TRANSFORMED if transformed else 0)


# The same as methods of Page: page.simplify(2), page.bounds(), ...
for _name in __all__:
    setattr(Page, _name, globals()[_name])
