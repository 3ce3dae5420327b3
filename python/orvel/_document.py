"""Documents: read, write, and the JSON form."""
from __future__ import annotations

import os
from typing import Any, Iterable, Iterator, List, NamedTuple, Optional, Union

from . import _orvel
from ._nodes import Container, Image, Node, Stroke, Text, _strokes_under

__all__ = ["Document", "Written", "Reader", "Writer", "read", "write", "from_json"]

BytesLike = Union[bytes, bytearray, memoryview, Any]
Source = Union[str, "os.PathLike[str]", BytesLike]


class Written(NamedTuple):
    """What the serializer gives back: the document and its two side pools, as bytes
    (the text pool as its 16-bit units, little-endian)."""

    data: bytes
    images: bytes
    texts: bytes

    def save(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes the document to path and, when not empty, its pools to path.images and path.texts
        (where orvel.read and the orvel tool look for them)."""
        path = os.fspath(path)
        with open(path, "wb") as f:
            f.write(self.data)
        for suffix, pool in ((".images", self.images), (".texts", self.texts)):
            if pool:
                with open(path + suffix, "wb") as f:
                    f.write(pool)
            elif os.path.exists(path + suffix):
                os.remove(path + suffix)


class Document:
    """A document as a tree: body is the list of its top-level nodes, in document order
    (Container, Stroke, Value, Rect, Transform, Attributes, Image, Text, Points)."""

    __slots__ = ("body",)

    def __init__(self, body: Iterable[Node] = ()) -> None:
        self.body: List[Node] = list(body)

    def strokes(self) -> Iterator[Stroke]:
        """Every stroke of the document in document order (tracks, outlines, and bare points records as
        Points, whose pressure is None), each with the draw attributes and the transform it is under
        (.attributes, .transform)."""
        return _strokes_under(self.body)

    def walk(self) -> Iterator[Node]:
        """Every node, depth first, in document order."""
        stack = [iter(self.body)]
        while stack:
            for node in stack[-1]:
                yield node
                if isinstance(node, Container):
                    stack.append(iter(node.children))
                    break
            else:
                stack.pop()

    def images(self) -> List[Image]:
        """The image sources, in document order."""
        return [n for n in self.walk() if isinstance(n, Image)]

    def texts(self) -> List[Text]:
        """The text sources, in document order."""
        return [n for n in self.walk() if isinstance(n, Text)]

    def write(self) -> Written:
        """The same as orvel.write(self)."""
        return write(self)

    def to_json(self) -> str:
        """The JSON form of the document (docs/json.md): exactly what `orvel to-json` prints for the
        document orvel.write(self) gives."""
        data, images, texts = _orvel.write_body(self.body)
        return _orvel.document_to_json(data, images, texts)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Document):
            return NotImplemented
        return self.body == other.body

    def __reduce__(self) -> Any:
        return (Document, (self.body,))

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return f"Document({len(self.body)} top-level nodes)"


def _load(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def _inputs(source: Source, images: Optional[BytesLike], texts: Optional[BytesLike]):
    if source is None:
        raise TypeError("a document must be a path or a bytes-like object, not None")
    # The pools beside a path are the ones the orvel program reads
    # (convert/base: poolPath); here pools given are bytes, not file names,
    # and None asks for that default.
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        data: BytesLike = _load(path)
        if images is None:
            beside = _orvel.pool_path(path, ".images")
            images = _load(beside) if beside else None
        if texts is None:
            beside = _orvel.pool_path(path, ".texts")
            texts = _load(beside) if beside else None
            if texts is not None and len(texts) % 2:
                # A damaged pool beside the document, not a wrong argument.
                message = f"the text pool {beside} holds 16-bit units, but has {len(texts)} bytes"
                error = _orvel.DocumentError(f"damaged document: {message}")
                error.message, error.offset, error.in_image_pool = message, None, False
                raise error
        return data, images, texts
    return source, images, texts


def _name_missing_pool(error: Exception, source: Source, images: Optional[BytesLike],
                       texts: Optional[BytesLike], read: tuple) -> None:
    """Adds to a DocumentError that the damage is a record outside a pool that was not given (and,
    for a path, not found beside it): the pool is missing, named by its file. read is what was read
    (data, images, texts)."""
    data, got_images, got_texts = read
    pool = _orvel.missing_pool(bytes(data), bytes(got_images or b""), bytes(got_texts or b""))
    if pool is None or (images if pool == "images" else texts) is not None:
        return
    kind = "image" if pool == "images" else "text"
    if isinstance(source, (str, os.PathLike)):
        note = f"the {kind} pool {os.fspath(source)}.{pool} is missing"
    else:
        note = f"the {kind} pool is missing: give {pool}="
    error.message = f"{error.message} ({note})"
    error.missing_pool = pool
    error.args = (f"{error.args[0]}: {note}",)


def _read_naming_missing_pool(call, source: Source, images: Optional[BytesLike], texts: Optional[BytesLike]):
    """call(data, images, texts) on the inputs of source, a DocumentError naming a missing pool."""
    read = _inputs(source, images, texts)
    try:
        return call(*read)
    except _orvel.DocumentError as error:
        _name_missing_pool(error, source, images, texts, read)
        raise


def _written(data: bytes, images: Optional[bytes], texts: Optional[bytes]) -> "Written":
    # Empty pools are b"" too.
    return Written(data, images or b"", texts or b"")


def read(source: Source, images: Optional[BytesLike] = None, texts: Optional[BytesLike] = None, *,
         copy: bool = True) -> Document:
    """Reads a document.

    source is a path (str or os.PathLike) or the document's bytes (any bytes-like
    object). images and texts are the side pools (bytes; the text pool as 16-bit
    units, little-endian); for a path they default to path.images and path.texts
    when those files exist. Every buffer is taken as the bytes of its items in
    order: one that is a single run of memory is read in place, any other
    (strided, reversed, Fortran-ordered numpy arrays or memoryviews, of any item
    type) is copied into one run first.

    The stroke arrays are copies (copy=True; the strokes of one document share one
    block of memory, which lives as long as any of them) or, with copy=False,
    read-only views into the library's pools, which they keep alive.

    Raises DocumentError for a damaged document (with the library's message and
    the byte offset) or a text pool of an odd byte count, TypeError or ValueError
    for wrong arguments, OSError for a file that cannot be read. The parse itself
    runs without the GIL for 64 KB of document and pools or more (a shorter one
    holds it, being shorter than handing it to another thread and back).
    """
    return Document(_read_naming_missing_pool(lambda d, i, t: _orvel.read_body(d, i, t, copy), source, images,
                                              texts))


class Reader:
    """Reads document after document on one parser, whose buffers stay grown: orvel.read with
    copy=True, cheaper in a loop over many documents. One thread at a time."""

    __slots__ = ("_reader",)

    def __init__(self) -> None:
        self._reader = _orvel.Reader()

    def read(self, source: Source, images: Optional[BytesLike] = None,
             texts: Optional[BytesLike] = None) -> Document:
        """The same as orvel.read(source, images, texts)."""
        return Document(_read_naming_missing_pool(self._reader.read_body, source, images, texts))


class Writer:
    """Writes document after document on one serializer, whose buffers stay grown: orvel.write,
    cheaper in a loop (each document is written on a reset context, so the bytes are the same)."""

    __slots__ = ("_writer",)

    def __init__(self) -> None:
        self._writer = _orvel.Writer()

    def write(self, document: Union[Document, Iterable[Node]]) -> Written:
        """The same as orvel.write(document)."""
        body = document.body if isinstance(document, Document) else list(document)
        return _written(*self._writer.write_body(body))


def write(document: Union[Document, Iterable[Node]]) -> Written:
    """Writes a document (or a list of top-level nodes) through the library's serializer, with the
    same calls as `orvel from-json` makes for its JSON form. Returns Written(data, images, texts).

    Raises TypeError or ValueError, naming the node (body[2].children[0]), for a node
    whose tag does not take its kind of value or whose values are out of range."""
    body = document.body if isinstance(document, Document) else list(document)
    return _written(*_orvel.write_body(body))


def from_json(text: Union[str, bytes]) -> Document:
    """The document of a JSON form (docs/json.md), written as `orvel from-json` writes it and read
    back. Raises ValueError naming the JSON path of a fault."""
    data, images, texts = _orvel.json_to_document(text)
    return Document(_orvel.read_body(data, images, texts, True))
