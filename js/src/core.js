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

function bytesOf(value, what) {
  if (value === undefined || value === null) return new Uint8Array(0);
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`orvel: ${what} must be a Uint8Array, another typed array or an ArrayBuffer`);
}

// The text pool in 16-bit units (little-endian bytes are taken as they are).
function unitsOf(value) {
  if (value === undefined || value === null) return new Uint16Array(0);
  if (value instanceof Uint16Array) return value;
  const b = bytesOf(value, 'texts');
  if (b.byteLength % 2 !== 0) throw new RangeError('orvel: the text pool must hold whole 16-bit units');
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
          node.type || (v instanceof Uint8Array ? 'bytes' : Number.isInteger(v) ? 'int' : 'float');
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
// offsets, then the page's arrays. A page without containers puts every
// stroke in the body.
const HEAD_FIELDS = 21;
function pageLayout(page) {
  if (!page || typeof page !== 'object') throw new TypeError('orvel: writePage takes a page of flat arrays');
  const need = (name, Type) => {
    const v = page[name];
    if (!(v instanceof Type)) throw new TypeError(`orvel: the page's ${name} must be a ${Type.name}`);
    return v;
  };
  const offsets = need('offsets', Uint32Array);
  const strokes = offsets.length - 1;
  if (strokes < 0) throw new RangeError("orvel: the page's offsets need strokes + 1 entries");
  const points = need('points', Float32Array);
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
  if (points.length % 2 !== 0) throw new RangeError("orvel: the page's points must be x, y pairs");
  const head = new Int32Array(HEAD_FIELDS);
  head.set([strokes, points.length / 2, pressure.length, verbs.length, count, own.length / 6]);
  let bytes = 4 * HEAD_FIELDS;
  arrays.forEach(([v], k) => {
    bytes = (bytes + 7) & ~7;
    head[6 + k] = bytes;
    bytes += v.byteLength;
  });
  return { head, arrays, bytes };
}

function fillArena(arena, layout) {
  new Int32Array(arena.buffer, arena.byteOffset, HEAD_FIELDS).set(layout.head);
  layout.arrays.forEach(([v], k) => {
    arena.set(new Uint8Array(v.buffer, v.byteOffset, v.byteLength), layout.head[6 + k]);
  });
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

  function call(fn) {
    if (!mod) throw new OrvelError('orvel: the module is not loaded; await orvel.ready() first');
    try {
      return fn(mod);
    } catch (e) {
      // Anything thrown from inside the module is a trap (out of bounds,
      // out of memory, an abort): its memory is not to be trusted again.
      mod = null;
      try {
        mod = instantiate();
      } catch (again) {
        mod = null;
      }
      throw new OrvelError(`orvel: the WebAssembly module failed (${e && e.message}); it has been replaced`, {
        cause: e,
      });
    }
  }

  function inputOf(bytes, options) {
    return {
      document: bytesOf(bytes, 'the document'),
      images: bytesOf(options && options.images, 'images'),
      texts: unitsOf(options && options.texts),
    };
  }

  // Puts the input into the module's buffers, for readFlat and walk.
  function putInput(m, input) {
    const views = m.readInput(input.document.length, input.images.length, input.texts.length);
    views.document.set(input.document);
    views.images.set(input.images);
    views.texts.set(input.texts);
  }

  function walk(input) {
    return call((m) => {
      putInput(m, input);
      return m.walk(input.document.length, input.images.length, input.texts.length);
    });
  }

  // The bulk reader on the input: its arrays copied out of the module (or,
  // with copy false, views of the module's memory), or the failure.
  function readFlat(input, copy) {
    return call((m) => {
      putInput(m, input);
      const r = m.readFlat(input.document.length, input.images.length, input.texts.length);
      if (r.status !== 0 || !copy) return r;
      const out = { status: 0 };
      for (const key of Object.keys(r)) if (ArrayBuffer.isView(r[key])) out[key] = r[key].slice();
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
    if (r.status !== 0) throw failed(r);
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
    };
    // The tree comes from the pull parser's walk, made when it is first asked
    // for, from a copy of the input taken now (with copy false, from the
    // caller's arrays as they are then).
    const kept = copy
      ? { document: input.document.slice(), images: input.images.slice(), texts: input.texts.slice() }
      : input;
    Object.defineProperty(doc, 'tree', {
      configurable: true,
      enumerable: true,
      get() {
        const page = walk(kept);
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

  function writePage(page) {
    const layout = pageLayout(page);
    const w = call((m) => {
      fillArena(m.writeArena(layout.bytes), layout);
      const r = m.writeFlat(layout.bytes);
      if (r.status !== 0) return { status: r.status, message: r.message };
      return { status: 0, data: r.data.slice(), images: r.images.slice(), texts: r.texts.slice() };
    });
    if (w.status !== 0) throw new OrvelError(`orvel: ${w.message}`);
    return { data: w.data, images: w.images, texts: w.texts };
  }

  // A conversion of the input (conversions.h): the module's result, or an
  // OrvelError for a document that would not convert (damaged: with the
  // byte where the read stopped, from the bulk reader).
  function convert(name, bytes, options) {
    const input = inputOf(bytes, options);
    const label = options && typeof options.name === 'string' ? options.name : 'document';
    const r = call((m) => {
      putInput(m, input);
      return m[name](input.document.length, input.images.length, input.texts.length, label);
    });
    if (!r.ok) {
      const where = readFlat(input, false);
      if (where.status === 1) {
        lines(where.message);
        throw damaged(where.message, where);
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
