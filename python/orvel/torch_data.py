"""A PyTorch Dataset over a folder of documents made by `orvel import` (docs/datasets.md), with
a collate function that pads drawings of different lengths.

    from orvel.torch_data import StrokeDataset, collate_strokes
    data = StrokeDataset("shards/", label="word")
    loader = torch.utils.data.DataLoader(data, batch_size=32, collate_fn=collate_strokes)
    for strokes, lengths, labels in loader: ...     # (B, L, 3) float32, (B,) int64, B labels
"""
from __future__ import annotations

import bisect
import glob
import os
from typing import Any, List, Optional, Sequence, Tuple

import numpy as np
import torch

from ._page import read_arrays
from ._datasets import page_to_stroke3


class StrokeDataset(torch.utils.data.Dataset):
    """Every drawing of the documents of a folder (*.orvel, sorted by name) as a stroke-3 tensor
    (n, 3) float32, with the text of its label `label` (None: all its labels as a list of (type,
    text)). Documents are read when first needed, and the last one read is kept."""

    def __init__(self, folder: str, label: Optional[str] = "word"):
        self.files = sorted(glob.glob(os.path.join(folder, "*.orvel")))
        self.label = label
        self._starts: List[int] = []
        total = 0
        for path in self.files:
            self._starts.append(total)
            total += len(_labels_of(path))
        self._total = total
        self._cached: Tuple[int, Any, Any] = (-1, None, None)

    def __len__(self) -> int:
        return self._total

    def _document(self, k: int):
        if self._cached[0] != k:
            path = self.files[k]
            page = read_arrays(path)
            self._cached = (k, page_to_stroke3(page), _labels_of(path))
        return self._cached[1], self._cached[2]

    def __getitem__(self, i: int):
        if i < 0:
            i += self._total
        if not 0 <= i < self._total:
            raise IndexError(i)
        k = bisect.bisect_right(self._starts, i) - 1
        drawings, labels = self._document(k)
        j = i - self._starts[k]
        mine = labels[j]
        value = mine if self.label is None else next((t for ty, t in mine if ty == self.label), None)
        return torch.from_numpy(np.ascontiguousarray(drawings[j])), value


def _labels_of(path: str) -> List[List[Tuple[str, str]]]:
    """The labels of each drawing container of a document (its text pool beside it)."""
    from . import _orvel
    with open(path, "rb") as f:
        data = f.read()
    texts = b""
    if os.path.exists(path + ".texts"):
        with open(path + ".texts", "rb") as f:
            texts = f.read()
    return [list(map(tuple, ls)) for ls in _orvel.document_labels(data, texts)]


def collate_strokes(batch: Sequence[Tuple[Any, Any]]):
    """Pads a batch of (stroke-3 tensor, label) to (B, L, 3) with L the longest drawing (rows after
    a drawing's end are (0, 0, 1)); returns the padded tensor, the lengths (B,) int64 and the
    labels as a list."""
    lengths = torch.tensor([len(s) for s, _ in batch], dtype=torch.int64)
    L = int(lengths.max()) if len(batch) else 0
    out = torch.zeros((len(batch), L, 3), dtype=torch.float32)
    out[:, :, 2] = 1
    for i, (s, _) in enumerate(batch):
        out[i, :len(s)] = s
    return out, lengths, [label for _, label in batch]
