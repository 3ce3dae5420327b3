// Draws a document that orvel.read gave on a canvas, as `orvel svg` draws
// it: tracks as segments whose width follows the pressure, outlines as closed
// shapes, rectangles and bare points as lines, each with the transform of its
// containers; a container's first transform and its draw attributes (colour
// from the integer, width from the fraction) apply to all of its records; its
// images and texts go into its first rectangle; the view fits the content
// with a margin, 600 pixels on its longer side.
//
// What the parser does not report (a top-level outline, the records of a
// top-level shape) is not drawn here.

const MAX_DRAWN_DEPTH = 500;
const LONGER_SIDE = 600;

function times(m, o) {
  return [
    m[0] * o[0] + m[1] * o[3],
    m[0] * o[1] + m[1] * o[4],
    m[0] * o[2] + m[1] * o[5] + m[2],
    m[3] * o[0] + m[4] * o[3],
    m[3] * o[1] + m[4] * o[4],
    m[3] * o[2] + m[4] * o[5] + m[5],
  ];
}
const apply = (m, x, y) => [m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]];
const scaleOf = (m) => Math.sqrt(Math.abs(m[0] * m[4] - m[1] * m[3]));
const colorText = (c) => `#${(c & 0xffffff).toString(16).padStart(6, '0')}`;

// What a container sets for its records.
function lookOf(children) {
  const look = { transform: null, color: null, width: null, frame: null, images: 0, texts: 0 };
  for (const n of children) {
    if (n.kind === 'transform' && !look.transform) look.transform = n.matrix;
    else if (n.kind === 'attributes') {
      if (n.int !== undefined) look.color = n.int & 0xffffff;
      if (n.fraction !== undefined && n.fraction !== 0) look.width = n.fraction;
    } else if (n.kind === 'rect' && !look.frame) look.frame = n.rect;
    else if (n.kind === 'image') ++look.images;
    else if (n.kind === 'text') ++look.texts;
  }
  return look;
}

export function imageKind(p) {
  const starts = (s, at = 0) => [...s].every((c, i) => p[at + i] === c.charCodeAt(0));
  if (p.length >= 8 && p[0] === 0x89 && starts('PNG\r\n\x1a\n', 1)) return 'PNG';
  if (p.length >= 3 && p[0] === 0xff && p[1] === 0xd8 && p[2] === 0xff) return 'JPEG';
  if (p.length >= 6 && (starts('GIF87a') || starts('GIF89a'))) return 'GIF';
  if (p.length >= 2 && starts('BM')) return 'BMP';
  if (p.length >= 12 && starts('RIFF') && starts('WEBP', 8)) return 'WebP';
  return 'unknown';
}

function textOf(data) {
  if (data.length % 2 !== 0) return `[text of ${data.length} bytes, not UTF-16LE]`;
  const units = new Uint16Array(data.slice().buffer);
  return String.fromCharCode(...units);
}

// The drawing as a list of operations in document coordinates, and its bounds.
function layout(doc) {
  const ops = [];
  const bounds = { minx: Infinity, miny: Infinity, maxx: -Infinity, maxy: -Infinity, maxw: 0 };
  const see = (x, y, w) => {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    bounds.minx = Math.min(bounds.minx, x);
    bounds.miny = Math.min(bounds.miny, y);
    bounds.maxx = Math.max(bounds.maxx, x);
    bounds.maxy = Math.max(bounds.maxy, y);
    bounds.maxw = Math.max(bounds.maxw, w);
  };
  // A walk in document order; each container's look is found when it opens.
  const enter = (children, outer, depth) => {
    const look = lookOf(children);
    return {
      children,
      next: 0,
      depth,
      look,
      images: 0,
      texts: 0,
      scope: {
        m: look.transform ? times(outer.m, look.transform) : outer.m,
        color: look.color !== null ? look.color : outer.color,
        width: look.width !== null ? look.width : outer.width,
      },
    };
  };
  const frames = [enter(doc.tree, { m: [1, 0, 0, 0, 1, 0], color: 0, width: 2 }, 0)];
  while (frames.length > 0) {
    const fr = frames[frames.length - 1];
    if (fr.next >= fr.children.length) {
      frames.pop();
      continue;
    }
    const n = fr.children[fr.next++];
    const { m, color, width } = fr.scope;
    if (n.kind === 'stroke') {
      const i = n.index;
      const pts = [];
      for (let k = doc.offsets[i]; k < doc.offsets[i + 1]; ++k) {
        pts.push(apply(m, doc.points[2 * k], doc.points[2 * k + 1]));
      }
      if (pts.length === 0) continue;
      if (n.tag === 84) {
        const p = doc.pressure.subarray(doc.pressureOffsets[i], doc.pressureOffsets[i + 1]);
        const pr = (k) => (p.length === 0 ? 0.5 : p[Math.min(k, p.length - 1)]);
        const sc = scaleOf(m);
        const w = (v) => Math.max(0.3, width * sc * (0.2 + 1.6 * v));
        // The pen's width at each point, as orvel svg draws it.
        const widths = pts.map((_, k) => w(pr(k)));
        pts.forEach(([x, y], k) => see(x, y, widths[k]));
        ops.push({ op: 'track', pts, widths, color });
      } else {
        pts.forEach(([x, y]) => see(x, y, 1));
        ops.push({ op: 'outline', pts, color });
      }
    } else if (n.kind === 'rect') {
      const [x0, y0, x1, y1] = n.rect;
      const pts = [apply(m, x0, y0), apply(m, x1, y0), apply(m, x1, y1), apply(m, x0, y1)];
      pts.forEach(([x, y]) => see(x, y, 1));
      ops.push({ op: 'polygon', pts, color });
    } else if (n.kind === 'points') {
      const pts = [];
      for (let k = 0; k + 1 < n.points.length; k += 2) pts.push(apply(m, n.points[k], n.points[k + 1]));
      pts.forEach(([x, y]) => see(x, y, 1));
      ops.push({ op: 'polyline', pts, color });
    } else if ((n.kind === 'image' || n.kind === 'text') && fr.look.frame) {
      const index = n.kind === 'image' ? fr.images++ : fr.texts++;
      ops.push({ op: n.kind, data: n.data, index, look: fr.look, scope: fr.scope });
    } else if (n.kind === 'container' && fr.depth + 1 <= MAX_DRAWN_DEPTH) {
      frames.push(enter(n.children, fr.scope, fr.depth + 1));
    }
  }
  return { ops, bounds };
}

function frameBox(look) {
  const [x0, y0, x1, y1] = look.frame;
  return { x: Math.min(x0, x1), y: Math.min(y0, y1), w: Math.abs(x1 - x0), h: Math.abs(y1 - y0) };
}
const textBand = (look, b) => (look.texts === 0 ? 0 : look.images === 0 ? b.h : b.h * 0.3);
function fittingFontSize(text, b, share) {
  const chars = Math.max([...text].length, 1);
  return Math.min(b.h * share, (b.w * 0.92) / (0.62 * chars));
}

function drawText(ctx, text, b, fs, color) {
  ctx.fillStyle = color;
  ctx.font = `${fs}px sans-serif`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText(text, b.x + b.w / 2, b.y + b.h / 2 + fs * 0.35);
}

async function drawSource(ctx, op) {
  const { look, scope } = op;
  const fb = frameBox(look);
  if (!(fb.w > 0 && fb.h > 0)) return;
  const m = scope.m;
  ctx.save();
  ctx.transform(m[0], m[3], m[1], m[4], m[2], m[5]);
  if (op.op === 'image') {
    const cw = fb.w / look.images;
    const ch = fb.h - textBand(look, fb);
    const pad = Math.min(cw, ch) * 0.05;
    const b = { x: fb.x + cw * op.index + pad, y: fb.y + pad, w: cw - 2 * pad, h: ch - 2 * pad };
    const kind = imageKind(op.data);
    let bitmap = null;
    if (kind === 'PNG' || kind === 'JPEG') {
      try {
        bitmap = await createImageBitmap(new Blob([op.data], { type: kind === 'PNG' ? 'image/png' : 'image/jpeg' }));
      } catch {
        bitmap = null;
      }
    }
    if (bitmap) {
      // Kept in proportion, centred; pixelated, as a picture of a few pixels.
      const s = Math.min(b.w / bitmap.width, b.h / bitmap.height);
      const w = bitmap.width * s;
      const h = bitmap.height * s;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(bitmap, b.x + (b.w - w) / 2, b.y + (b.h - h) / 2, w, h);
    } else {
      const label = `${kind} image, ${op.data.length} bytes`;
      const fs = fittingFontSize(label, b, 0.3);
      ctx.fillStyle = '#eeeeee';
      ctx.strokeStyle = '#888888';
      ctx.lineWidth = fs / 10;
      ctx.fillRect(b.x, b.y, b.w, b.h);
      ctx.strokeRect(b.x, b.y, b.w, b.h);
      drawText(ctx, label, b, fs, '#555555');
    }
  } else {
    const band = textBand(look, fb);
    const lh = band / look.texts;
    const line = { x: fb.x, y: fb.y + (fb.h - band) + lh * op.index, w: fb.w, h: lh };
    const text = textOf(op.data);
    drawText(ctx, text, line, fittingFontSize(text, line, 0.7), colorText(scope.color));
  }
  ctx.restore();
}

// An arc of SVG's sweep 0 (decreasing angle, at most a half turn) from a to b.
function arcTo(ctx, a, b, r) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const half = Math.hypot(dx, dy) / 2;
  if (half === 0) return;
  const off = Math.sqrt(Math.max(0, r * r - half * half)) / (2 * half);
  const cx = (a[0] + b[0]) / 2 + off * dy;
  const cy = (a[1] + b[1]) / 2 - off * dx;
  const radius = Math.max(r, half);
  ctx.arc(cx, cy, radius, Math.atan2(a[1] - cy, a[0] - cx), Math.atan2(b[1] - cy, b[0] - cx), true);
}

// A track as one shape: one stroked path where its width does not change,
// else the filled outline of its pen (the package's outline, the library's
// own, as orvel svg draws it).
function drawTrack(ctx, op, color, outline) {
  const even = op.widths.every((v) => v === op.widths[0]);
  ctx.fillStyle = color;
  ctx.strokeStyle = color;
  ctx.beginPath();
  if (op.pts.length === 1) {
    ctx.arc(op.pts[0][0], op.pts[0][1], op.widths[0] / 2, 0, 2 * Math.PI);
    ctx.fill();
    return;
  }
  if (even || !outline) {
    op.pts.forEach(([x, y], k) => (k ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.lineWidth = Math.max(...op.widths);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.stroke();
    return;
  }
  const nodes = outline(op.pts.flat(), op.widths);
  let at = null;
  for (let k = 0; k < nodes.length; k += 3) {
    const p = [nodes[k], nodes[k + 1]];
    if (k === 0) ctx.moveTo(p[0], p[1]);
    else if (nodes[k + 2] > 0) arcTo(ctx, at, p, nodes[k + 2]);
    else ctx.lineTo(p[0], p[1]);
    at = p;
  }
  ctx.closePath();
  ctx.fill();
}

// Draws the document on the canvas, sized to it; `outline` (the package's)
// gives the outlines of tracks whose width changes. Resolves when the images
// are drawn.
export async function render(doc, canvas, outline) {
  const { ops, bounds } = layout(doc);
  let x0 = 0;
  let y0 = 0;
  let w = 1;
  let h = 1;
  if (bounds.minx <= bounds.maxx) {
    const margin = bounds.maxw / 2 + 2;
    x0 = bounds.minx - margin;
    y0 = bounds.miny - margin;
    w = bounds.maxx - bounds.minx + 2 * margin;
    h = bounds.maxy - bounds.miny + 2 * margin;
  }
  const s = LONGER_SIDE / Math.max(w, h);
  canvas.width = Math.ceil(w * s);
  canvas.height = Math.ceil(h * s);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(s, 0, 0, s, -x0 * s, -y0 * s);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(x0, y0, w, h);
  for (const op of ops) {
    if (op.op === 'image' || op.op === 'text') {
      await drawSource(ctx, op);
      continue;
    }
    const color = colorText(op.color);
    if (op.op === 'track') {
      drawTrack(ctx, op, color, outline);
      continue;
    }
    ctx.beginPath();
    op.pts.forEach(([x, y], k) => (k ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    if (op.op !== 'polyline') ctx.closePath();
    ctx.lineWidth = 1;
    ctx.lineJoin = 'round';
    ctx.strokeStyle = color;
    if (op.op === 'outline') {
      ctx.globalAlpha = 0.35;
      ctx.fillStyle = color;
      ctx.fill();
      ctx.globalAlpha = 1;
    }
    ctx.stroke();
  }
  return { x0, y0, w, h, scale: s };
}
