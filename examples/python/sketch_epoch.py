"""One epoch over a folder of sketch documents with PyTorch (nothing is trained): the drawings as
stroke-3 tensors, padded per batch by orvel.torch_data.collate_strokes.

    orvel import sketch-ndjson cat.ndjson dog.ndjson -o shards/ --shard 1000
    python examples/python/sketch_epoch.py shards/
"""
import sys

import torch

from orvel.torch_data import StrokeDataset, collate_strokes

folder = sys.argv[1] if len(sys.argv) > 1 else "shards"
data = StrokeDataset(folder, label="word")
loader = torch.utils.data.DataLoader(data, batch_size=4, shuffle=True, collate_fn=collate_strokes,
                                     generator=torch.Generator().manual_seed(0))
words = {}
batches = points = 0
for strokes, lengths, labels in loader:
    batches += 1
    points += int(lengths.sum())
    for w in labels:
        words[w] = words.get(w, 0) + 1
print(f"{len(data)} drawings in {batches} batches, {points} points")
print("words:", ", ".join(f"{w} {n}" for w, n in sorted(words.items())))
