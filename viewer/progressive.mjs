// The strokes of a document while it downloads: each batch the incremental
// reader gives (orvel.readStream) is kept and the strokes so far are drawn
// as plain lines, fitted to the canvas, at most once a frame. Draw
// attributes, transforms and sources wait for the whole document (render.mjs).
export class ProgressiveDrawing {
  constructor(canvas) {
    this.canvas = canvas;
    this.strokes = []; // Float32Array of x, y per stroke
    this.bounds = { minx: Infinity, miny: Infinity, maxx: -Infinity, maxy: -Infinity };
    this.pending = false;
    this.stopped = false;
  }

  // The whole document is about to be drawn: no more frames of this one.
  stop() {
    this.stopped = true;
  }

  add(batch) {
    const b = this.bounds;
    for (let k = 0; k + 1 < batch.offsets.length; ++k) {
      const pts = batch.points.subarray(2 * batch.offsets[k], 2 * batch.offsets[k + 1]);
      for (let i = 0; i < pts.length; i += 2) {
        b.minx = Math.min(b.minx, pts[i]);
        b.maxx = Math.max(b.maxx, pts[i]);
        b.miny = Math.min(b.miny, pts[i + 1]);
        b.maxy = Math.max(b.maxy, pts[i + 1]);
      }
      this.strokes.push(pts);
    }
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        if (!this.stopped) this.draw();
      });
    }
  }

  draw() {
    const b = this.bounds;
    if (!(b.minx <= b.maxx)) return;
    const c = this.canvas;
    const w = b.maxx - b.minx + 4;
    const h = b.maxy - b.miny + 4;
    const s = Math.min(c.width / w, c.height / h);
    const ctx = c.getContext('2d');
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, c.width, c.height);
    ctx.setTransform(s, 0, 0, s, (2 - b.minx) * s, (2 - b.miny) * s);
    ctx.strokeStyle = '#000000';
    ctx.lineWidth = 1.5 / s;
    ctx.lineCap = 'round';
    ctx.beginPath();
    for (const pts of this.strokes) {
      ctx.moveTo(pts[0], pts[1]);
      for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
      if (pts.length === 2) ctx.lineTo(pts[0] + 0.01, pts[1]);
    }
    ctx.stroke();
    c.dataset.drawnStrokes = String(this.strokes.length);
  }
}
