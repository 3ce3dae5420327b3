// The package's interface over the WebAssembly module: the same file goes
// into the ES module and the CommonJS one (scripts/assemble.mjs), after the
// module's factory createOrvelModule and before the loader of each.

const EVENT_NAMES = ['NONE', 'START_DOCUMENT', 'END_DOCUMENT', 'START_TAG', 'END_TAG', 'VALUE', 'ERROR'];
const VALUE_INT = 1;
const VALUE_FLOAT = 3;
const VALUE_BYTES = 5;
const START_TAG = 3;
const END_TAG = 4;
const VALUE = 5;
const EVENT_FIELDS = 5; // wasm/src/page_walk.h: kEventFields
const TAG_TRACK = 84;
const TAG_OUTLINE = 83;
const TAG_TRANSFORM = 49;
const TAG_ATTRIBUTES = 48;
const TAG_ATTRIB_INT = 82;
const TAG_ATTRIB_FRACTION = 81;
const TAG_IMAGE = 69;
const TAG_IMAGE_VALUE = 77;
const TAG_IMAGE_OLD = 55;
const TAG_TEXT = 70;
const TAG_TEXT_VALUE = 78;
const TAG_TEXT_OLD = 53;
// wasm/src/page_write.h: the write calls.
const OP = { start: 1, end: 2, int: 3, float: 4, bytes: 5, track: 6, outline: 7 };
// wasm/src/bindings.cpp: the read's head, an address and a count per array
// in this order, then the status and the count of channels.
const READ_VIEWS = [
  ['points', Float32Array],
  ['pressure', Float32Array],
  ['verbs', Uint8Array],
  ['offsets', Uint32Array],
  ['pressureOffsets', Uint32Array],
  ['verbOffsets', Uint32Array],
  ['tag', Uint8Array],
  ['container', Int32Array],
  ['attributeFlags', Uint8Array],
  ['attributeInt', Int32Array],
  ['attributeFraction', Float32Array],
  ['transform', Float32Array],
  ['strokeTransform', Int32Array],
  ['containerTag', Int32Array],
  ['containerParent', Int32Array],
  ['containerTransform', Int32Array],
  ['containerAttributeFlags', Uint8Array],
  ['containerAttributeInt', Int32Array],
  ['containerAttributeFraction', Float32Array],
  ['transformOwn', Float32Array],
  ['transformMatrix', Float64Array],
];
const READ_STATUS = 2 * READ_VIEWS.length;
const READ_CHANNELS = READ_STATUS + 1;
const READ_HEAD_FIELDS = READ_STATUS + 2;
// Deeper than any document the parser reads.
const MAX_NESTING = 100001;
// Lines kept for lines() when no sink is set.
const KEPT_LINES = 1000;

class OrvelError extends Error {
  constructor(message, details) {
    super(message);
    this.name = 'OrvelError';
    // The library's own line(s), the byte offset of the damage and what it is
    // an offset in ('document' or 'images'; both null when it cannot be
    // located), and the events read before it (events() only).
    this.libraryMessage = details && details.libraryMessage !== undefined ? details.libraryMessage : null;
    this.offset = details && details.offset !== undefined ? details.offset : null;
    this.offsetIn = details && details.offsetIn !== undefined ? details.offsetIn : null;
    if (details && details.events) this.events = details.events;
    if (details && details.cause) this.cause = details.cause;
  }
}

// Bytes in: the bytes a typed array or a DataView spans (always one run of
// memory), or a whole ArrayBuffer or SharedArrayBuffer. The entry points copy
// them into the module's memory; nothing else (a plain array) is taken.
function isBuffer(value) {
  return value instanceof ArrayBuffer || (typeof SharedArrayBuffer !== 'undefined' && value instanceof SharedArrayBuffer);
}

function isBytes(value) {
  return ArrayBuffer.isView(value) || isBuffer(value);
}

function bytesOf(value, what) {
  if (value === undefined || value === null) return new Uint8Array(0);
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (isBuffer(value)) return new Uint8Array(value);
  throw new TypeError(
    `orvel: ${what} must be a typed array, a DataView, an ArrayBuffer or a SharedArrayBuffer of its bytes`,
  );
}

// Points and pressure are stored in fixed point, which keeps only the low
// bits of a value beyond its range (5000 would read back as 904): such values
// are refused rather than written wrong.
const COORDINATE_LIMIT = 4096;
function checkRange(values, what, coordinates) {
  for (let i = 0; i < values.length; ++i) {
    const v = values[i];
    if (coordinates ? v >= 0 && v < COORDINATE_LIMIT : v >= 0 && v <= 1) continue;
    const range = coordinates ? '0 to 4095.9375 (writePage(page, { fit: true }) takes any range)' : '0 to 1';
    throw new RangeError(`orvel: ${what}[${i}]: ${v} is outside ${range}`);
  }
}

// The text pool in 16-bit units (little-endian bytes are taken as they are).
function unitsOf(value) {
  if (value === undefined || value === null) return new Uint16Array(0);
  if (value instanceof Uint16Array) return value;
  const b = bytesOf(value, 'texts');
  // An odd byte count is a damaged pool, as Python's DocumentError says.
  if (b.byteLength % 2 !== 0) throw damaged(`the text pool holds 16-bit units, but has ${b.byteLength} bytes`, null);
  const units = new Uint16Array(b.byteLength / 2);
  new Uint8Array(units.buffer).set(b);
  return units;
}

// An OrvelError for a damaged document: the library's line and where the
// read stopped (the bulk reader's offset: in the document, or in the image
// pool when offsetIn is 'images'; null when it is not known).
function damaged(libraryMessage, where, events) {
  const offset = where && where.offset >= 0 ? where.offset : null;
  const offsetIn = offset === null ? null : where.offsetInImages ? 'images' : 'document';
  const at = offset === null ? '' : offsetIn === 'images' ? ` (at byte ${offset} of the image pool)` : ` (at byte ${offset})`;
  return new OrvelError(`damaged document: ${libraryMessage}${at}`, { libraryMessage, offset, offsetIn, events });
}

function floatsAt(view, offset, count) {
  const out = new Array(count);
  for (let k = 0; k < count; ++k) out[k] = view.getFloat32(offset + 4 * k, true);
  return out;
}

const bitsBuffer = new ArrayBuffer(4);
const bitsFloat = new Float32Array(bitsBuffer);
const bitsInt = new Int32Array(bitsBuffer);
function floatFromBits(bits) {
  bitsInt[0] = bits;
  return bitsFloat[0];
}
function bitsFromFloat(value) {
  bitsFloat[0] = value;
  return bitsInt[0];
}

// The tree of a walk: containers, strokes (by index into the arrays), values,
// rectangles, transforms, draw attributes, images, texts and bare points.
// Strokes are numbered as the bulk reader numbers them: tracks, outlines and
// bare points records in document order.
function buildTree(page) {
  const ev = page.events;
  const arena = page.bytes;
  const view = new DataView(arena.buffer, arena.byteOffset, arena.byteLength);
  const body = [];
  const open = [{ node: null, children: body, kind: 'container' }];
  let rootSeen = false;
  let pendingTextEnds = 0;
  let lastAttributes = null; // an attributes node with only its integer yet
  let strokeIndex = 0;
  const append = (node) => {
    for (let i = open.length; i-- > 0; ) {
      if (open[i].children) {
        open[i].children.push(node);
        break;
      }
    }
    lastAttributes = null;
  };
  for (let k = 0; k < ev.length; k += EVENT_FIELDS) {
    const event = ev[k];
    const tag = ev[k + 1];
    const type = ev[k + 2];
    const a = ev[k + 3];
    const b = ev[k + 4];
    if (event === START_TAG) {
      if (!rootSeen) {
        rootSeen = true;
        continue;
      }
      const kind =
        tag === TAG_IMAGE || tag === TAG_IMAGE_VALUE || tag === TAG_IMAGE_OLD
          ? 'image'
          : tag === TAG_TEXT
            ? 'text'
            : 'container';
      const node = { kind, tag: tag === TAG_IMAGE_VALUE ? TAG_IMAGE : tag };
      if (kind === 'container') node.children = [];
      else node.data = new Uint8Array(0);
      append(node);
      open.push({ node, children: node.children || null, kind });
    } else if (event === END_TAG) {
      if (pendingTextEnds > 0 && tag === TAG_TEXT && open[open.length - 1].kind !== 'text') {
        --pendingTextEnds;
        continue;
      }
      if (open.length > 1) open.pop();
      lastAttributes = null;
    } else if (event === VALUE) {
      const top = open[open.length - 1];
      const bytes = () => arena.slice(a, a + b);
      if (type === VALUE_INT && b === -1 && (tag === TAG_TRACK || tag === TAG_OUTLINE)) {
        append({ kind: 'stroke', tag, index: strokeIndex++ });
      } else if (top.kind === 'image' && tag === TAG_IMAGE_VALUE && type === VALUE_BYTES) {
        top.node.data = bytes();
      } else if (tag === TAG_TEXT_VALUE && type === VALUE_BYTES) {
        if (top.kind === 'text') {
          top.node.data = bytes();
        } else {
          // The offset form reports no START_TAG of its own, only the END_TAG.
          append({ kind: 'text', tag: TAG_TEXT_OLD, data: bytes() });
          ++pendingTextEnds;
        }
      } else if (
        tag === TAG_ATTRIB_FRACTION &&
        type === VALUE_FLOAT &&
        lastAttributes &&
        lastAttributes.fraction === undefined
      ) {
        // The fraction of the same index record as the integer just before it.
        lastAttributes.fraction = floatFromBits(a);
        lastAttributes = null;
      } else if ((tag === TAG_ATTRIB_INT && type === VALUE_INT) || (tag === TAG_ATTRIB_FRACTION && type === VALUE_FLOAT)) {
        const node = { kind: 'attributes', tag: TAG_ATTRIBUTES };
        if (tag === TAG_ATTRIB_INT) node.int = a;
        else node.fraction = floatFromBits(a);
        append(node);
        if (tag === TAG_ATTRIB_INT) lastAttributes = node;
      } else if (type === VALUE_BYTES && tag === TAG_TRANSFORM && b === 36) {
        append({ kind: 'transform', tag, matrix: floatsAt(view, a, 6) });
      } else if (type === VALUE_BYTES && (tag === 54 || tag === 2) && b === 16) {
        append({ kind: 'rect', tag, rect: floatsAt(view, a, 4) });
      } else if (type === VALUE_BYTES && (tag === 50 || tag === 67)) {
        // Bare points; a record whose length is no whole number of points is
        // kept as its bytes (the arrays hold its whole points).
        const index = strokeIndex++;
        if (b % 8 === 0) append({ kind: 'points', tag, index, points: new Float32Array(arena.slice(a, a + b).buffer) });
        else append({ kind: 'value', tag, type: 'bytes', value: bytes(), index });
      } else if (type === VALUE_INT) {
        append({ kind: 'value', tag, type: 'int', value: a });
      } else if (type === VALUE_FLOAT) {
        append({ kind: 'value', tag, type: 'float', value: floatFromBits(a) });
      } else if (type === VALUE_BYTES) {
        append({ kind: 'value', tag, type: 'bytes', value: bytes() });
      } else {
        append({ kind: 'value', tag, type: 'none', value: null });
      }
    }
  }
  return body;
}

// The serializer calls of a document (page_write.h), its strokes gathered
// into one set of arrays.
function writeCalls(doc) {
  if (!doc || typeof doc !== 'object') throw new TypeError('orvel: write takes a document ({ tree, ... })');
  const tree = Array.isArray(doc) ? doc : doc.tree;
  if (!Array.isArray(tree)) throw new TypeError('orvel: the document has no tree (an array of nodes)');
  const ops = [];
  const byteParts = [];
  let byteLength = 0;
  const strokes = { points: [], pressure: [], verbs: [], n: 0, np: 0, ne: 0, nv: 0 };
  const offsets = [0];
  const pressureOffsets = [0];
  const verbOffsets = [0];
  const addBytes = (tag, bytes) => {
    ops.push(OP.bytes, tag, byteLength, bytes.byteLength);
    byteParts.push(bytes);
    byteLength += bytes.byteLength;
  };
  const floatBytes = (values) => new Uint8Array(Float32Array.from(values).buffer);
  const slice = (array, offs, i) =>
    array && offs && Number.isInteger(i) && i >= 0 && i + 1 < offs.length ? array.subarray(offs[i], offs[i + 1]) : null;
  const frames = [{ list: tree, next: 0, tag: -1, path: 'tree' }];
  while (frames.length > 0) {
    const fr = frames[frames.length - 1];
    if (fr.next >= fr.list.length) {
      if (fr.tag >= 0) ops.push(OP.end, fr.tag, 0, 0);
      frames.pop();
      continue;
    }
    const path = `${fr.path}[${fr.next}]`;
    const node = fr.list[fr.next++];
    const tag = node && node.tag;
    if (!node || typeof node !== 'object' || typeof node.kind !== 'string') {
      throw new TypeError(`orvel: ${path} is not a document node`);
    }
    if (!Number.isInteger(tag) || tag < 1 || tag > 255) {
      throw new RangeError(`orvel: ${path} has no tag from 1 to 255`);
    }
    switch (node.kind) {
      case 'container':
        if (!Array.isArray(node.children)) throw new TypeError(`orvel: ${path}.children must be an array`);
        if (frames.length > MAX_NESTING) {
          throw new RangeError(`orvel: ${path}: containers nest deeper than the parser reads (100000 levels)`);
        }
        ops.push(OP.start, tag, 0, 0);
        frames.push({ list: node.children, next: 0, tag, path: `${path}.children` });
        break;
      case 'stroke': {
        const i = node.index;
        const points =
          node.points ||
          (doc.points && doc.offsets && Number.isInteger(i) && i >= 0 && i + 1 < doc.offsets.length
            ? doc.points.subarray(2 * doc.offsets[i], 2 * doc.offsets[i + 1])
            : null);
        const track = tag === TAG_TRACK;
        const extra = track
          ? node.pressure || slice(doc.pressure, doc.pressureOffsets, i)
          : node.verbs || slice(doc.verbs, doc.verbOffsets, i);
        if (tag !== TAG_TRACK && tag !== TAG_OUTLINE) throw new RangeError(`orvel: ${path}: a stroke is 84 or 83`);
        if (!points || !extra) throw new TypeError(`orvel: ${path}: the stroke's arrays are missing`);
        checkRange(points, `${path}.points`, true);
        if (track) checkRange(extra, `${path}.pressure`, false);
        strokes.points.push(points);
        strokes.np += points.length;
        offsets.push(strokes.np / 2);
        if (track) {
          strokes.pressure.push(extra);
          strokes.ne += extra.length;
        } else {
          strokes.verbs.push(extra);
          strokes.nv += extra.length;
        }
        pressureOffsets.push(strokes.ne);
        verbOffsets.push(strokes.nv);
        ops.push(track ? OP.track : OP.outline, tag, strokes.n++, 0);
        break;
      }
      case 'value': {
        const v = node.value;
        const type =
          node.type || (isBytes(v) ? 'bytes' : Number.isInteger(v) ? 'int' : 'float');
        if (type === 'int') ops.push(OP.int, tag, Number(v) | 0, 0);
        else if (type === 'float') ops.push(OP.float, tag, bitsFromFloat(Number(v)), 0);
        else if (type === 'bytes') addBytes(tag, bytesOf(v, `${path}.value`));
        else throw new TypeError(`orvel: ${path}: a value of type '${type}' cannot be written`);
        break;
      }
      case 'attributes':
        if (node.int === undefined && node.fraction === undefined) {
          throw new RangeError(`orvel: ${path}: draw attributes without a value are not read back`);
        }
        if (node.int !== undefined) ops.push(OP.int, TAG_ATTRIB_INT, node.int | 0, 0);
        if (node.fraction !== undefined) ops.push(OP.float, TAG_ATTRIB_FRACTION, bitsFromFloat(node.fraction), 0);
        break;
      case 'rect':
        checkRange(node.rect, `${path}.rect`, true);
        addBytes(tag, floatBytes(node.rect));
        break;
      case 'transform': {
        const m = node.matrix;
        addBytes(TAG_TRANSFORM, floatBytes([m[0], m[1], m[2], m[3], m[4], m[5], 0, 0, 1]));
        break;
      }
      case 'image':
        addBytes(TAG_IMAGE, bytesOf(node.data, `${path}.data`));
        break;
      case 'text':
        addBytes(TAG_TEXT, bytesOf(node.data, `${path}.data`));
        break;
      case 'points':
        checkRange(node.points, `${path}.points`, true);
        addBytes(tag, floatBytes(node.points));
        break;
      default:
        throw new TypeError(`orvel: ${path}: unknown node kind '${node.kind}'`);
    }
  }
  const join = (parts, Type, n) => {
    const out = new Type(n);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  };
  return {
    ops: Int32Array.from(ops),
    bytes: join(byteParts, Uint8Array, byteLength),
    points: join(strokes.points, Float32Array, strokes.np),
    pressure: join(strokes.pressure, Float32Array, strokes.ne),
    verbs: join(strokes.verbs, Uint8Array, strokes.nv),
    offsets: Uint32Array.from(offsets),
    pressureOffsets: Uint32Array.from(pressureOffsets),
    verbOffsets: Uint32Array.from(verbOffsets),
  };
}

// The bulk writer's arena (wasm/src/bulk_write.h): a head of counts and byte
// offsets, then the page's arrays, its channels and, for a fitted write, its
// real coordinates. A page without containers puts every stroke in the body.
const HEAD_FIELDS = 26;
const PAGE_ARRAYS = 15; // their offsets are head fields 6 to 20
const HEAD_CHANNELS = 21;
const HEAD_FIT = 22;
const HEAD_AT_CHANNEL_HEADS = 23;
const HEAD_AT_CHANNEL_SCALES = 24;
const HEAD_AT_REAL_XY = 25;
const CHANNEL_FIELDS = 8; // bulk_write.h: ChannelField
const CHANNEL_KINDS = { int32: 1, float32: 2 };
const utf8 = new TextEncoder();

// A channel of a page to write: its arrays as the arena holds them.
function channelLayout(c, k, strokes) {
  const what = `the page's channels[${k}]`;
  if (!c || typeof c !== 'object' || typeof c.name !== 'string') throw new TypeError(`orvel: ${what} needs a name`);
  const kind = typeof c.kind === 'number' ? c.kind : CHANNEL_KINDS[c.kind];
  if (kind !== 1 && kind !== 2) throw new RangeError(`orvel: ${what} (${c.name}): kind is 'int32' or 'float32'`);
  const text = (value) => {
    const b = utf8.encode(value === undefined ? '' : String(value));
    const z = new Uint8Array(b.length + 1);
    z.set(b);
    return z;
  };
  const offsets = c.offsets instanceof Uint32Array ? c.offsets : Uint32Array.from(c.offsets || []);
  if (offsets.length !== strokes + 1) {
    throw new RangeError(`orvel: ${what} (${c.name}): offsets need strokes + 1 entries (${strokes + 1})`);
  }
  const Values = kind === 1 ? Int32Array : Float32Array;
  const given = c.values || [];
  if (kind === 1 && !(given instanceof Int32Array)) {
    for (const v of given) {
      if (!Number.isInteger(v) || v < -2147483648 || v > 2147483647) {
        throw new RangeError(`orvel: ${what} (${c.name}): ${v} is no int32 value`);
      }
    }
  }
  const values = given instanceof Values ? given : Values.from(given);
  let origins = null;
  if (c.origins !== undefined && c.origins !== null) {
    origins = c.origins instanceof BigInt64Array ? c.origins : BigInt64Array.from(c.origins, (o) => BigInt(o));
    if (origins.length !== strokes) throw new RangeError(`orvel: ${what} (${c.name}): origins need one per stroke`);
  }
  const scale = c.scale === undefined ? 1 : Number(c.scale);
  const name = text(c.name);
  const units = text(c.units);
  return { kind, scale, name, units, values, offsets, origins };
}

function pageLayout(page, options) {
  if (!page || typeof page !== 'object') throw new TypeError('orvel: writePage takes a page of flat arrays');
  const fit = !!(options && options.fit);
  const need = (name, Type) => {
    const v = page[name];
    if (!(v instanceof Type)) throw new TypeError(`orvel: the page's ${name} must be a ${Type.name}`);
    return v;
  };
  const offsets = need('offsets', Uint32Array);
  const strokes = offsets.length - 1;
  if (strokes < 0) throw new RangeError("orvel: the page's offsets need strokes + 1 entries");
  // A fitted write takes real coordinates: any numbers, as doubles.
  let realXY = new Float64Array(0);
  let points;
  if (fit) {
    const given = page.points;
    if (!given || typeof given.length !== 'number') throw new TypeError("orvel: the page's points must be x, y numbers");
    realXY = given instanceof Float64Array ? given : Float64Array.from(given);
    points = new Float32Array(0);
  } else {
    points = need('points', Float32Array);
  }
  const pointCount = (fit ? realXY.length : points.length) / 2;
  const pressure = page.pressure || new Float32Array(0);
  const verbs = page.verbs || new Uint8Array(0);
  const zeros = () => new Uint32Array(strokes + 1);
  const pressureOffsets = page.pressureOffsets || zeros();
  const verbOffsets = page.verbOffsets || zeros();
  const tag = need('tag', Uint8Array);
  const c = page.containers;
  const container = page.container || new Int32Array(strokes);
  const containers = c || {
    tag: Int32Array.of(85),
    parent: Int32Array.of(-1),
    transform: Int32Array.of(-1),
    attributeFlags: new Uint8Array(1),
    attributeInt: new Int32Array(1),
    attributeFraction: new Float32Array(1),
  };
  const own = (page.transforms && page.transforms.own) || new Float32Array(0);
  const count = containers.tag.length;
  const arrays = [
    [points, Float32Array, points.length],
    [pressure, Float32Array, pressure.length],
    [verbs, Uint8Array, verbs.length],
    [offsets, Uint32Array, strokes + 1],
    [pressureOffsets, Uint32Array, strokes + 1],
    [verbOffsets, Uint32Array, strokes + 1],
    [tag, Uint8Array, strokes],
    [container, Int32Array, strokes],
    [containers.tag, Int32Array, count],
    [containers.parent, Int32Array, count],
    [containers.transform, Int32Array, count],
    [containers.attributeFlags, Uint8Array, count],
    [containers.attributeInt, Int32Array, count],
    [containers.attributeFraction, Float32Array, count],
    [own, Float32Array, own.length],
  ];
  for (const [v, Type, n] of arrays) {
    if (!(v instanceof Type) || v.length !== n) {
      throw new RangeError(`orvel: the page's arrays must be typed arrays of their counts (a ${Type.name} of ${n})`);
    }
  }
  if (!Number.isInteger(pointCount)) throw new RangeError("orvel: the page's points must be x, y pairs");
  if (!fit) checkRange(points, "the page's points", true);
  checkRange(pressure, "the page's pressure", false);
  const given = page.channels || [];
  if (!Array.isArray(given)) throw new TypeError("orvel: the page's channels must be an array");
  const channels = given.map((ch, k) => channelLayout(ch, k, strokes));
  const channelHeads = new Int32Array(CHANNEL_FIELDS * channels.length);
  const channelScales = Float64Array.from(channels, (ch) => ch.scale);
  arrays.push([channelHeads], [channelScales], [realXY]);
  for (const ch of channels) arrays.push([ch.name], [ch.units], [ch.values], [ch.offsets], [ch.origins || new BigInt64Array(0)]);
  const head = new Int32Array(HEAD_FIELDS);
  head.set([strokes, pointCount, pressure.length, verbs.length, count, own.length / 6]);
  let bytes = 4 * HEAD_FIELDS;
  const at = arrays.map(([v]) => {
    bytes = (bytes + 7) & ~7;
    const offset = bytes;
    bytes += v.byteLength;
    return offset;
  });
  for (let k = 0; k < PAGE_ARRAYS; ++k) head[6 + k] = at[k];
  head[HEAD_CHANNELS] = channels.length;
  head[HEAD_FIT] = fit ? 1 : 0;
  head[HEAD_AT_CHANNEL_HEADS] = at[PAGE_ARRAYS];
  head[HEAD_AT_CHANNEL_SCALES] = at[PAGE_ARRAYS + 1];
  head[HEAD_AT_REAL_XY] = at[PAGE_ARRAYS + 2];
  channels.forEach((ch, k) => {
    const a = PAGE_ARRAYS + 3 + 5 * k;
    channelHeads.set(
      [at[a], ch.name.length - 1, at[a + 1], ch.units.length - 1, ch.kind, at[a + 2], at[a + 3], ch.origins ? at[a + 4] : -1],
      CHANNEL_FIELDS * k,
    );
  });
  return { head, arrays, at, bytes };
}

function fillArena(arena, layout) {
  new Int32Array(arena.buffer, arena.byteOffset, HEAD_FIELDS).set(layout.head);
  layout.arrays.forEach(([v], k) => {
    arena.set(new Uint8Array(v.buffer, v.byteOffset, v.byteLength), layout.at[k]);
  });
}

// A channel of a read page: its origins (int64 per stroke, given as pairs of
// int32) as a BigInt64Array over the same memory.
function channelOf(c) {
  const o = c.origins;
  return {
    name: c.name,
    kind: c.kind,
    units: c.units,
    scale: c.scale,
    values: c.values,
    offsets: c.offsets,
    origins:
      o.byteOffset % 8 === 0
        ? new BigInt64Array(o.buffer, o.byteOffset, o.length / 2)
        : new BigInt64Array(o.slice().buffer, 0, o.length / 2),
  };
}

// Stroke i's channels by name: { kind, units, scale, origin, values } with
// values a view into the page's (a value means (origin + raw) * scale in
// units). Strokes without a channel do not list it.
function strokeChannels(page, i) {
  const out = {};
  for (const c of (page && page.channels) || []) {
    const from = c.offsets[i];
    const to = c.offsets[i + 1];
    if (!(to > from)) continue;
    out[c.name] = {
      kind: c.kind,
      units: c.units || '',
      scale: c.scale === undefined ? 1 : c.scale,
      origin: c.origins ? BigInt(c.origins[i] || 0) : 0n,
      values: typeof c.values.subarray === 'function' ? c.values.subarray(from, to) : c.values.slice(from, to),
    };
  }
  return out;
}

// The interface, on a factory of the module and a loader of the .wasm's bytes.
function makeOrvel(createModule, loadWasm) {
  let compiled = null;
  let mod = null;
  let starting = null;
  let sink = null;
  const kept = [];

  const line = (text) => {
    if (sink) {
      sink(text);
      return;
    }
    kept.push(text);
    if (kept.length > KEPT_LINES) kept.splice(0, kept.length - KEPT_LINES);
  };
  const lines = (text) => {
    for (const l of String(text).split(/; |\n/)) if (l) line(l);
  };

  // A new instance of the compiled module, made synchronously so that a
  // module that trapped is replaced before the next call.
  function instantiate() {
    const m = {
      print: line,
      printErr: line,
      instantiateWasm(imports, receive) {
        const instance = new WebAssembly.Instance(compiled, imports);
        receive(instance, compiled);
        return instance.exports;
      },
    };
    const started = createModule(m);
    if (started && typeof started.catch === 'function') started.catch(() => {});
    if (typeof m.walk !== 'function') throw new OrvelError('orvel: the WebAssembly module did not start');
    return m;
  }

  function ready() {
    if (!starting) {
      starting = (async () => {
        const bytes = await loadWasm();
        compiled = await WebAssembly.compile(bytes);
        mod = instantiate();
      })();
      starting.catch(() => {
        starting = null;
      });
    }
    return starting;
  }

  // The tree of a copy: false read is walked, and such a page written, in an
  // instance of its own (the walker), made on first use: a call may grow the
  // memory it runs in, and growth detaches every view of that memory, so
  // these never run in the memory the views show.
  let walker = null;

  // Runs fn on the module (or on the walker): anything thrown from inside is a
  // trap (out of bounds, out of memory, an abort), after which its memory is
  // not to be trusted again, so the instance is replaced.
  function callOn(which, fn) {
    if (!mod) throw new OrvelError('orvel: the module is not loaded; await orvel.ready() first');
    if (which === 'walker' && !walker) walker = instantiate();
    const m = which === 'walker' ? walker : mod;
    try {
      return fn(m);
    } catch (e) {
      let fresh = null;
      try {
        fresh = instantiate();
      } catch (again) {
        fresh = null;
      }
      if (which === 'walker') walker = fresh;
      else mod = fresh;
      throw new OrvelError(`orvel: the WebAssembly module failed (${e && e.message}); it has been replaced`, {
        cause: e,
      });
    }
  }

  const call = (fn) => callOn('module', fn);

  // Whether an array is a view of an instance's memory (a copy: false read's),
  // which the instance's next growth would detach.
  const inModule = (v) => !!v && ((mod && v.buffer === mod.HEAPU8.buffer) || (walker && v.buffer === walker.HEAPU8.buffer));

  function inputOf(bytes, options) {
    // A pool not given is missing, named after the document (options.name) as
    // the tool names DOC.images: svg draws its sources as placeholders, and a
    // damaged-document error at one of them says that the pool is missing.
    const label = options && typeof options.name === 'string' ? options.name : 'document';
    const given = (pool) => options && options[pool] !== undefined && options[pool] !== null;
    const own = (v) => (inModule(v) ? v.slice() : v);
    return {
      document: own(bytesOf(bytes, 'the document')),
      images: own(bytesOf(options && options.images, 'images')),
      texts: own(unitsOf(options && options.texts)),
      missingImages: given('images') ? '' : `${label}.images`,
      missingTexts: given('texts') ? '' : `${label}.texts`,
    };
  }

  // The error, told that the pool it fails in is missing (error.missingPool
  // 'images' or 'texts') when the damage is a record outside a pool not given.
  function namingMissingPool(error, input) {
    if (!input.missingImages && !input.missingTexts) return error;
    const pool = call((m) => {
      putInput(m, input);
      const n = [input.document.length, input.images.length, input.texts.length];
      return m.missingPool(...n, input.missingImages, input.missingTexts);
    });
    if (!pool) return error;
    const name = pool === 'images' ? input.missingImages : input.missingTexts;
    error.message += `: the ${pool === 'images' ? 'image' : 'text'} pool ${name} is missing`;
    error.missingPool = pool;
    return error;
  }

  // Puts the input into the module's buffers, for readFlat and walk.
  function putInput(m, input) {
    const views = m.readInput(input.document.length, input.images.length, input.texts.length);
    views.document.set(input.document);
    views.images.set(input.images);
    views.texts.set(input.texts);
  }

  function walk(input, which) {
    return callOn(which || 'module', (m) => {
      putInput(m, input);
      return m.walk(input.document.length, input.images.length, input.texts.length);
    });
  }

  // The bulk reader on the input: its arrays copied out of the module (or,
  // with copy false, views of the module's memory), or the failure.
  function readFlat(input, copy) {
    return call((m) => {
      putInput(m, input);
      const at = m.readFlat(input.document.length, input.images.length, input.texts.length);
      let head = new Uint32Array(m.HEAPU8.buffer, at, READ_HEAD_FIELDS);
      const status = head[READ_STATUS];
      if (status !== 0) return { status, ...m.readFailure() };
      // The channels' names are made in the module's memory, which may grow
      // and detach the views made before: the channels come first, asked
      // again until the memory stays, and the views are made last.
      let channels = [];
      if (head[READ_CHANNELS] > 0) {
        do channels = m.readChannels();
        while (channels.some((c) => c.values.buffer !== m.HEAPU8.buffer));
      }
      const memory = m.HEAPU8.buffer;
      head = new Uint32Array(memory, at, READ_HEAD_FIELDS);
      const out = { status: 0 };
      for (let k = 0; k < READ_VIEWS.length; ++k) {
        const [key, Type] = READ_VIEWS[k];
        const view = new Type(memory, head[2 * k], head[2 * k + 1]);
        out[key] = copy ? view.slice() : view;
      }
      out.channels = copy
        ? channels.map((c) => ({ ...c, values: c.values.slice(), offsets: c.offsets.slice(), origins: c.origins.slice() }))
        : channels;
      return out;
    });
  }

  function failed(r) {
    lines(r.message);
    if (r.status === 1) return damaged(r.message, r);
    return new OrvelError(`orvel: ${r.message}`);
  }

  function read(bytes, options) {
    const input = inputOf(bytes, options);
    const copy = !(options && options.copy === false);
    const r = readFlat(input, copy);
    if (r.status !== 0) throw namingMissingPool(failed(r), input);
    const doc = {
      points: r.points,
      pressure: r.pressure,
      verbs: r.verbs,
      offsets: r.offsets,
      pressureOffsets: r.pressureOffsets,
      verbOffsets: r.verbOffsets,
      tag: r.tag,
      container: r.container,
      attributes: { int: r.attributeInt, fraction: r.attributeFraction, given: r.attributeFlags },
      transform: r.transform,
      containers: {
        tag: r.containerTag,
        parent: r.containerParent,
        transform: r.containerTransform,
        attributeFlags: r.containerAttributeFlags,
        attributeInt: r.containerAttributeInt,
        attributeFraction: r.containerAttributeFraction,
      },
      transforms: { own: r.transformOwn, matrix: r.transformMatrix, ofStroke: r.strokeTransform },
      channels: r.channels.map(channelOf),
    };
    // The tree comes from the pull parser's walk, made when it is first asked
    // for, from a copy of the input taken now (with copy false, from the
    // caller's arrays as they are then, in the walker's memory, so that the
    // views stay whole).
    const kept = copy
      ? { document: input.document.slice(), images: input.images.slice(), texts: input.texts.slice() }
      : input;
    Object.defineProperty(doc, 'tree', {
      configurable: true,
      enumerable: true,
      get() {
        const page = walk(kept, copy ? 'module' : 'walker');
        if (!page.ok) throw damaged(page.message, null);
        const tree = buildTree(page);
        Object.defineProperty(doc, 'tree', { value: tree, writable: true, configurable: true, enumerable: true });
        return tree;
      },
      set(value) {
        Object.defineProperty(doc, 'tree', { value, writable: true, configurable: true, enumerable: true });
      },
    });
    return doc;
  }

  function events(bytes, options) {
    const input = inputOf(bytes, options);
    const page = walk(input);
    const ev = page.events;
    const out = [];
    for (let k = 0; k < ev.length; k += EVENT_FIELDS) {
      const e = { event: EVENT_NAMES[ev[k]] || String(ev[k]), tag: ev[k + 1] };
      if (ev[k] === VALUE) {
        const type = ev[k + 2];
        const a = ev[k + 3];
        const b = ev[k + 4];
        if (type === VALUE_INT && b === -1 && (e.tag === TAG_TRACK || e.tag === TAG_OUTLINE)) {
          const points = page.points.subarray(2 * page.offsets[a], 2 * page.offsets[a + 1]);
          e.type = 'stroke';
          e.value =
            e.tag === TAG_TRACK
              ? { points, pressure: page.pressure.subarray(page.pressureOffsets[a], page.pressureOffsets[a + 1]) }
              : { points, verbs: page.verbs.subarray(page.verbOffsets[a], page.verbOffsets[a + 1]) };
        } else if (type === VALUE_INT) {
          e.type = 'int';
          e.value = a;
        } else if (type === VALUE_FLOAT) {
          e.type = 'float';
          e.value = floatFromBits(a);
        } else if (type === VALUE_BYTES) {
          e.type = 'bytes';
          e.value = page.bytes.slice(a, a + b);
        } else {
          e.type = 'none';
          e.value = null;
        }
      }
      out.push(e);
    }
    if (!page.ok) {
      lines(page.message);
      // The bulk reader says where the damage lies.
      const r = readFlat(input, false);
      throw damaged(page.message, r.status === 1 ? r : null, out);
    }
    return out;
  }

  function write(doc) {
    const calls = writeCalls(doc);
    const written = call((m) => m.write(calls));
    if (!written.ok) throw new OrvelError(`orvel: ${written.message}`);
    if (written.lines) lines(written.lines);
    return { data: written.data, images: written.images, texts: written.texts };
  }

  function writePage(page, options) {
    const layout = pageLayout(page, options);
    // A page of a copy: false read is written by the walker, whose memory
    // may grow without detaching the page's views.
    const which = layout.arrays.some(([v]) => inModule(v)) ? 'walker' : 'module';
    const w = callOn(which, (m) => {
      fillArena(m.writeArena(layout.bytes), layout);
      const r = m.writeFlat(layout.bytes);
      if (r.status !== 0) return { status: r.status, message: r.message };
      return { status: 0, data: r.data.slice(), images: r.images.slice(), texts: r.texts.slice(), fit: r.fit };
    });
    if (w.status !== 0) {
      // The library numbers the channels; the name says which one is meant.
      const named = String(w.message).replace(/^channel (\d+):/, (all, k) =>
        page.channels && page.channels[k] ? `channel ${k} (${page.channels[k].name}):` : all,
      );
      throw new OrvelError(`orvel: ${named}`);
    }
    const out = { data: w.data, images: w.images, texts: w.texts };
    if (options && options.fit) out.fit = w.fit;
    return out;
  }

  // A conversion of the input (conversions.h): the module's result, or an
  // OrvelError for a document that would not convert (damaged: with the
  // byte where the read stopped, from the bulk reader).
  function convert(name, bytes, options) {
    const input = inputOf(bytes, options);
    const label = options && typeof options.name === 'string' ? options.name : 'document';
    const r = call((m) => {
      putInput(m, input);
      const n = [input.document.length, input.images.length, input.texts.length];
      return m[name](...n, label, input.missingImages, input.missingTexts);
    });
    if (!r.ok) {
      const where = readFlat(input, false);
      if (where.status === 1) {
        lines(where.message);
        throw namingMissingPool(damaged(where.message, where), input);
      }
      throw new OrvelError(`orvel: ${r.error}`);
    }
    return r;
  }

  return {
    ready,
    toJson: (bytes, options) => convert('toJson', bytes, options).text,
    toSvg: (bytes, options) => convert('toSvg', bytes, options).text,
    stat: (bytes, options) => convert('stat', bytes, options).text,
    check(bytes, options) {
      const r = convert('check', bytes, options);
      return { whole: r.whole, line: r.text };
    },
    fromJson(text) {
      if (typeof text !== 'string') throw new TypeError('orvel: fromJson takes the JSON text');
      const r = call((m) => m.fromJson(text));
      if (!r.ok) throw new OrvelError(`orvel: ${r.error}`);
      return { data: r.data, images: r.images, texts: r.texts };
    },
    read,
    events,
    write,
    writePage,
    ...makeIncremental(call, failed),
    // bounds, resample, simplify, smooth, erase, hitPoint, hitRect, hitLasso (geometry.js)
    ...makeGeometry(call),
    strokeChannels,
    OrvelError,
    // Where the library's lines go: a function taking one line, or null to
    // keep them (the last 1000) for takeLines().
    setLineSink(fn) {
      sink = typeof fn === 'function' ? fn : null;
    },
    takeLines() {
      return kept.splice(0, kept.length);
    },
    TAG_TRACK,
    TAG_OUTLINE,
    // The live module instance, for the package's own tests.
    __moduleForTests() {
      return mod;
    },
  };
}
