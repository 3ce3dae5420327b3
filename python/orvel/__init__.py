"""orvel: read and write Orvel ink documents, with strokes as numpy arrays.

    import orvel
    doc = orvel.read("page.orvel")            # pools from page.orvel.images / .texts
    for stroke in doc.strokes():
        stroke.points      # (n, 2) float32
        stroke.pressure    # (n,) float32 (tracks) -- or stroke.verbs, (n,) uint8 (outlines);
                           # both None for strokes without pressure (orvel.Points)
        stroke.attributes  # the draw attributes it is under, stroke.transform its transform
    data, images, texts = orvel.write(doc)

The low level, one to one with the library: orvel.PullParser and orvel.Serializer.
"""
from ._orvel import (END_DOCUMENT, END_TAG, ERROR, NONE, ROOT_TAG, START_DOCUMENT, START_TAG, TAG_OUTLINE,
                     TAG_TRACK, VALUE, VALUE_BYTES, VALUE_FLOAT, VALUE_INT, VALUE_NONE, DocumentError,
                     PullParser, Serializer)
from ._nodes import Attributes, Container, Event, Image, Node, Points, Rect, Stroke, Text, Transform, Value
from ._document import Document, Reader, Writer, Written, from_json, read, write
from ._page import Page, read_arrays, read_arrays_many, write_arrays
from . import _geometry as geometry  # also Page.bounds, .resample, .simplify, .smooth, .erase, .hit_*
from ._channels import Channel, Fit, PageChannel, PageChannels, fit
from ._page import Fitted
from ._datasets import ImportedDocument, dask_import, from_stroke3, import_file, import_folder, import_formats
from ._incremental import IncrementalReader, read_chunks

__version__ = "1.0.0"

__all__ = [
    "read", "write", "from_json", "read_arrays", "read_arrays_many", "write_arrays", "Page", "Document", "Written", "Reader", "Writer", "DocumentError",
    "Container", "Stroke", "Value", "Rect", "Transform", "Attributes", "Image", "Text", "Points", "Node",
    "PullParser", "Serializer", "Event", "geometry",
    "import_file", "import_folder", "import_formats", "from_stroke3", "dask_import", "ImportedDocument",
    "IncrementalReader", "read_chunks",
    "NONE", "START_DOCUMENT", "END_DOCUMENT", "START_TAG", "END_TAG", "VALUE", "ERROR",
    "VALUE_INT", "VALUE_FLOAT", "VALUE_BYTES", "VALUE_NONE", "ROOT_TAG", "TAG_TRACK", "TAG_OUTLINE",
    "Channel", "PageChannel", "PageChannels", "Fit", "Fitted", "fit",
]
