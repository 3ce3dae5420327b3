"""The strokes of a document drawn with matplotlib and saved as a picture."""
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

import orvel  # noqa: E402

source, picture = (sys.argv[1], sys.argv[2]) if len(sys.argv) > 2 else ("sample.orvel", "plot.png")
for s in orvel.read(source).strokes():
    p = s.transformed_points()
    plt.plot(p[:, 0], p[:, 1], lw=s.attributes.width or 1 if s.attributes else 1)
plt.gca().invert_yaxis()
plt.axis("equal")
plt.savefig(picture)
