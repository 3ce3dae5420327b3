// Draws a document that orvel.read gave on a canvas, as `orvel svg` draws
// it: each track as one shape, the outline of its pen whose width follows
// the pressure (one stroked path where the width does not change), outlines
// as closed shapes, rectangles as their border, bare points as lines at the
// pen's width, each with the transform of its containers; a container's first
// transform and its draw attributes (colour from the integer, width from the
// fraction) apply to all of its records; its images and texts go into its
// first rectangle; the view fits the content with a margin, 600 pixels on
// its longer side.
//
// A stroke without a width is drawn at 1/300 of the diagonal of the page's
// ink (its bounds after the transforms), so that ink of any coordinate range
// draws neither blank nor as a blob; no width is drawn finer than a tenth of
// that. A per-point width channel (W) draws its stroke's widths: a length in
// its units through the length of a coordinate unit (a channel record X
// without values in a container around it), else a value in drawing units.
// With a time channel (T), render can draw the ink up to a time: a stroke
// shown in part is the outline of its points up to then.
//
// What the parser does not report (a top-level outline, the records of a
// top-level shape) is not drawn here.

const MAX_DRAWN_DEPTH = 500;
const LONGER_SIDE = 600;
const INK_WIDTH_PER_DIAGONAL = 1 / 300;
const MIDDLE_PRESSURE = 0.5;
const CHANNEL_RECORD_TAG = 224;

// Centimetres of a unit of length, 0 for units that are no length.
const LENGTHS_CM = { cm: 1, mm: 0.1, m: 100, in: 2.54, pt: 2.54 / 72, pc: 2.54 / 6, himetric: 0.001, um: 1e-4 };
const lengthCm = (units) => LENGTHS_CM[units] || 0;

// The head of a channel record's bytes (name, units, scale, count), or null.
export function channelHead(b) {
  if (b.length < 5 || b[0] !== 0x4f || b[1] !== 0x43 || b[2] !== 1) return null;
  const n = b[4];
  if (b.length < 5 + n + 1) return null;
  const u = b[5 + n];
  const at = 6 + n + u;
  if (b.length < at + 20) return null;
  const text = (from, length) => new TextDecoder().decode(b.subarray(from, from + length));
  const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
  return { name: text(5, n), units: text(6 + n, u), scale: view.getFloat64(at, true), count: view.getUint32(at + 16, true) };
}

// Stroke i's values of the page's channel `name`: { channel, from, to }, or null.
function channelRange(doc, name, i) {
  for (const c of doc.channels || []) {
    if (c.name !== name) continue;
    const from = c.offsets[i];
    const to = c.offsets[i + 1];
    if (to > from) return { channel: c, from, to };
  }
  return null;
}

// The times of stroke i's points in seconds ((origin + raw) * scale of its T
// channel), or null without one.
export function strokeTimes(doc, i) {
  const r = channelRange(doc, 'T', i);
  if (!r) return null;
  const { channel: c, from, to } = r;
  const origin = Number(c.origins ? c.origins[i] : 0);
  return Float64Array.from(c.values.subarray(from, to), (v) => (origin + v) * c.scale);
}

// The first and last time of the page's points, or null without a T channel.
export function timeRange(doc) {
  let first = Infinity;
  let last = -Infinity;
  for (let i = 0; i + 1 < doc.offsets.length; ++i) {
    const t = strokeTimes(doc, i);
    if (!t) continue;
    for (const v of t) {
      first = Math.min(first, v);
      last = Math.max(last, v);
    }
  }
  return first <= last ? { first, last } : null;
}

// Stroke i's per-point widths in drawing units from its W channel, or null.
function channelWidths(doc, i, unitCm) {
  const r = channelRange(doc, 'W', i);
  if (!r) return null;
  const { channel: c, from, to } = r;
  const origin = Number(c.origins ? c.origins[i] : 0);
  const cm = lengthCm(c.units);
  const toDrawing = cm > 0 && unitCm > 0 ? cm / unitCm : 1;
  return Float64Array.from(c.values.subarray(from, to), (v) => {
    const w = (origin + v) * c.scale * toDrawing;
    return Number.isFinite(w) && w > 0 ? w : 0;
  });
}

// The width of a stroke without one: 1/300 of the diagonal of the ink's bounds.
function inkWidth(bounds) {
  const d = Math.hypot(bounds.maxx - bounds.minx, bounds.maxy - bounds.miny);
  return d > 0 && Number.isFinite(d) ? d * INK_WIDTH_PER_DIAGONAL : 1;
}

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
  const look = { transform: null, color: null, width: null, frame: null, images: 0, texts: 0, unitCm: null };
  for (const n of children) {
    if (n.kind === 'transform' && !look.transform) look.transform = n.matrix;
    else if (n.kind === 'value' && n.tag === CHANNEL_RECORD_TAG && n.value instanceof Uint8Array) {
      const c = channelHead(n.value);
      if (c && c.name === 'X' && c.count === 0 && lengthCm(c.units) > 0) look.unitCm = lengthCm(c.units) * c.scale;
    }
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
// Strokes get their widths once the ink's bounds are known (strokeWidths).
function layout(doc) {
  const ops = [];
  const bounds = { minx: Infinity, miny: Infinity, maxx: -Infinity, maxy: -Infinity };
  const see = (x, y) => {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    bounds.minx = Math.min(bounds.minx, x);
    bounds.miny = Math.min(bounds.miny, y);
    bounds.maxx = Math.max(bounds.maxx, x);
    bounds.maxy = Math.max(bounds.maxy, y);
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
        unitCm: look.unitCm !== null ? look.unitCm : outer.unitCm,
      },
    };
  };
  // A stroke of the arrays (track, outline or bare points) under scope.
  const stroke = (i, kind, scope) => {
    const { m } = scope;
    const pts = [];
    for (let k = doc.offsets[i]; k < doc.offsets[i + 1]; ++k) pts.push(apply(m, doc.points[2 * k], doc.points[2 * k + 1]));
    if (pts.length === 0) return;
    pts.forEach(([x, y]) => see(x, y));
    const op = { op: kind, pts, color: scope.color, times: strokeTimes(doc, i) };
    if (kind !== 'outline') {
      const p = kind === 'track' ? doc.pressure.subarray(doc.pressureOffsets[i], doc.pressureOffsets[i + 1]) : null;
      op.pressure = (k) => (!p || p.length === 0 ? MIDDLE_PRESSURE : p[Math.min(k, p.length - 1)]);
      op.base = scope.width !== null ? scope.width * scaleOf(m) : null; // null: the ink's width
      op.channelWidths = channelWidths(doc, i, scope.unitCm);
    }
    ops.push(op);
  };
  const frames = [enter(doc.tree, { m: [1, 0, 0, 0, 1, 0], color: 0, width: null, unitCm: 0 }, 0)];
  while (frames.length > 0) {
    const fr = frames[frames.length - 1];
    if (fr.next >= fr.children.length) {
      frames.pop();
      continue;
    }
    const n = fr.children[fr.next++];
    const { m, color } = fr.scope;
    if (n.kind === 'stroke') {
      stroke(n.index, n.tag === 84 ? 'track' : 'outline', fr.scope);
    } else if (n.kind === 'points') {
      stroke(n.index, 'track', fr.scope);
    } else if (n.kind === 'rect') {
      const [x0, y0, x1, y1] = n.rect;
      const pts = [apply(m, x0, y0), apply(m, x1, y0), apply(m, x1, y1), apply(m, x0, y1)];
      pts.forEach(([x, y]) => see(x, y));
      ops.push({ op: 'polygon', pts, color });
    } else if ((n.kind === 'image' || n.kind === 'text') && fr.look.frame) {
      const index = n.kind === 'image' ? fr.images++ : fr.texts++;
      ops.push({ op: n.kind, data: n.data, index, look: fr.look, scope: fr.scope });
    } else if (n.kind === 'container' && fr.depth + 1 <= MAX_DRAWN_DEPTH) {
      frames.push(enter(n.children, fr.scope, fr.depth + 1));
    }
  }
  return { ops, bounds };
}

// The width at each point of a stroke: its W channel where it has one, else
// its pen's width at the pressure (as orvel svg draws it); `ink` is the
// width of a stroke without one.
function strokeWidths(op, ink) {
  const least = ink / 10;
  const pen = (v) => Math.max(least, (op.base !== null ? op.base : ink) * (0.2 + 1.6 * v));
  const w = op.channelWidths;
  return op.pts.map((_, k) => (w ? Math.max(least, w[Math.min(k, w.length - 1)]) : pen(op.pressure(k))));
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

// A track's first n points as one shape: a dot for one point, one stroked
// path where its width does not change, else the filled outline of its pen
// (the package's outline, the library's own, as orvel svg draws it).
function drawTrack(ctx, op, n, color, outline) {
  const pts = op.pts.slice(0, n);
  const widths = op.widths.slice(0, n);
  const even = widths.every((v) => v === widths[0]);
  ctx.fillStyle = color;
  ctx.strokeStyle = color;
  ctx.beginPath();
  if (n === 1) {
    ctx.arc(pts[0][0], pts[0][1], widths[0] / 2, 0, 2 * Math.PI);
    ctx.fill();
    return;
  }
  if (even || !outline) {
    pts.forEach(([x, y], k) => (k ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.lineWidth = Math.max(...widths);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.stroke();
    return;
  }
  const nodes = outline(pts.flat(), widths);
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

// The points of a stroke drawn up to `until` seconds (all without times).
function shownPoints(op, until) {
  if (until === undefined || until === null || !op.times) return op.pts.length;
  let n = 0;
  while (n < op.pts.length && op.times[n] <= until) ++n;
  return n;
}

// Draws the document on the canvas, sized to it; options.outline (the
// package's) gives the outlines of tracks whose width changes (without it,
// such a track is one path at its widest); with options.until (seconds), only
// the points of timed strokes up to that time (the view stays that of the
// whole page). Resolves when the images are drawn.
export async function render(doc, canvas, options) {
  const until = options && options.until;
  const outline = options && options.outline;
  const { ops, bounds } = layout(doc);
  const ink = bounds.minx <= bounds.maxx ? inkWidth(bounds) : 1;
  let maxw = 0;
  for (const op of ops) {
    if (op.op !== 'track') continue;
    op.widths = strokeWidths(op, ink);
    for (const w of op.widths) maxw = Math.max(maxw, w);
  }
  let x0 = 0;
  let y0 = 0;
  let w = 1;
  let h = 1;
  if (bounds.minx <= bounds.maxx) {
    const margin = maxw / 2 + Math.min(2, (ink / INK_WIDTH_PER_DIAGONAL) / 20);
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
  // Borders of outlines and rectangles: a unit, or the ink's width where the ink is small.
  const border = Math.min(1, ink);
  for (const op of ops) {
    if (op.op === 'image' || op.op === 'text') {
      await drawSource(ctx, op);
      continue;
    }
    const color = colorText(op.color);
    const n = op.op === 'polygon' ? op.pts.length : shownPoints(op, until);
    if (n === 0) continue;
    if (op.op === 'track') {
      drawTrack(ctx, op, n, color, outline);
      continue;
    }
    ctx.beginPath();
    op.pts.slice(0, n).forEach(([x, y], k) => (k ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.closePath();
    ctx.lineWidth = border;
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
  return { x0, y0, w, h, scale: s, inkWidth: ink };
}
