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
    // The library's own line(s), the byte offset of the damage (null when it
    // cannot be located) and the events read before it (events() only).
    this.libraryMessage = details && details.libraryMessage !== undefined ? details.libraryMessage : null;
    this.offset = details && details.offset !== undefined ? details.offset : null;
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

// Where the damage lies. The library reports no position; the conversion
// library's check (convert/) will give the record's offset here. Until then
// null.
function locateDamage(/* document, images, texts */) {
  return null;
}

function damaged(libraryMessage, input, events) {
  const offset = locateDamage(input.document, input.images, input.texts);
  const where = offset === null ? '' : ` (at byte ${offset})`;
  return new OrvelError(`damaged document: ${libraryMessage}${where}`, { libraryMessage, offset, events });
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
function buildTree(page) {
  const ev = page.events;
  const arena = page.bytes;
  const view = new DataView(arena.buffer, arena.byteOffset, arena.byteLength);
  const body = [];
  const open = [{ node: null, children: body, kind: 'container' }];
  let rootSeen = false;
  let pendingTextEnds = 0;
  let lastAttributes = null; // an attributes node with only its integer yet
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
        append({ kind: 'stroke', tag, index: a });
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
      } else if (type === VALUE_BYTES && (tag === 50 || tag === 67) && b > 0 && b % 8 === 0) {
        append({ kind: 'points', tag, points: new Float32Array(arena.slice(a, a + b).buffer) });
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

// this after o: the point goes through o first.
function after(m, o) {
  return [
    m[0] * o[0] + m[1] * o[3],
    m[0] * o[1] + m[1] * o[4],
    m[0] * o[2] + m[1] * o[5] + m[2],
    m[3] * o[0] + m[4] * o[3],
    m[3] * o[1] + m[4] * o[4],
    m[3] * o[2] + m[4] * o[5] + m[5],
  ];
}

// Each stroke's transform and draw attributes: the first transform among a
// container's children, after the container's own; the attribute records of
// the container, each value not given kept from the container around it.
function assignScopes(tree, count) {
  const transform = new Float32Array(6 * count);
  const attributes = { int: new Int32Array(count), fraction: new Float32Array(count), given: new Uint8Array(count) };
  const pending = [{ list: tree, m: [1, 0, 0, 0, 1, 0], int: undefined, fraction: undefined }];
  while (pending.length > 0) {
    const outer = pending.pop();
    let m = outer.m;
    let haveTransform = false;
    let int = outer.int;
    let fraction = outer.fraction;
    for (const node of outer.list) {
      if (!haveTransform && node.kind === 'transform') {
        haveTransform = true;
        m = after(outer.m, node.matrix);
      } else if (node.kind === 'attributes') {
        if (node.int !== undefined) int = node.int;
        if (node.fraction !== undefined) fraction = node.fraction;
      }
    }
    for (const node of outer.list) {
      if (node.kind === 'stroke' && node.index >= 0 && node.index < count) {
        transform.set(m, 6 * node.index);
        const i = node.index;
        attributes.given[i] = (int !== undefined ? 1 : 0) | (fraction !== undefined ? 2 : 0);
        attributes.int[i] = int !== undefined ? int : 0;
        attributes.fraction[i] = fraction !== undefined ? fraction : 0;
      } else if (node.kind === 'container') {
        pending.push({ list: node.children, m, int, fraction });
      }
    }
  }
  return { transform, attributes };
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

  function walk(bytes, options) {
    const input = {
      document: bytesOf(bytes, 'the document'),
      images: bytesOf(options && options.images, 'images'),
      texts: unitsOf(options && options.texts),
    };
    const page = call((m) => m.walk(input.document, input.images, input.texts));
    return { page, input };
  }

  function read(bytes, options) {
    const { page, input } = walk(bytes, options);
    if (!page.ok) {
      lines(page.message);
      throw damaged(page.message, input);
    }
    const tree = buildTree(page);
    const count = page.tag.length;
    const { transform, attributes } = assignScopes(tree, count);
    return {
      points: page.points,
      pressure: page.pressure,
      verbs: page.verbs,
      offsets: page.offsets,
      pressureOffsets: page.pressureOffsets,
      verbOffsets: page.verbOffsets,
      tag: page.tag,
      attributes,
      transform,
      tree,
    };
  }

  function events(bytes, options) {
    const { page, input } = walk(bytes, options);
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
      throw damaged(page.message, input, out);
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

  return {
    ready,
    read,
    events,
    write,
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
