"""Documents that arrive in pieces: orvel.IncrementalReader and orvel.read_chunks."""
from typing import Iterable, Iterator, Optional

from ._orvel import IncrementalReader


def read_chunks(chunks: Iterable[bytes], images: Optional[bytes] = None,
                texts: Optional[bytes] = None) -> Iterator["Event"]:  # noqa: F821
    """The events of a document, or of a stream of documents, given as chunks of
    bytes of any size (a socket's, a pipe's, a download's), each event as soon as
    its record is complete. A document cut short at the end raises DocumentError."""
    reader = IncrementalReader(images, texts)
    pieces = iter(chunks)
    while True:
        yield from reader
        if reader.ended:
            if not reader.next_document():
                return
            continue
        chunk = next(pieces, None)
        if chunk is None:
            reader.finish()
            if reader.at_end_of_stream and reader.consumed == 0:
                return  # no further document
        else:
            reader.feed(chunk)


__all__ = ["IncrementalReader", "read_chunks"]
