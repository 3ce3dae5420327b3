// The npm package through require(): reading the tool's bytes, round trips of
// random documents, damaged input, the line sink and a failing module.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { packageDir, smallDocument, random, randomDocument } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

// Strokes of a read document as plain arrays, in document order.
function strokesOf(doc) {
  const out = [];
  for (let i = 0; i + 1 < doc.offsets.length; ++i) {
    out.push({
      tag: doc.tag[i],
      points: Array.from(doc.points.subarray(2 * doc.offsets[i], 2 * doc.offsets[i + 1])),
      pressure: Array.from(doc.pressure.subarray(doc.pressureOffsets[i], doc.pressureOffsets[i + 1])),
      verbs: Array.from(doc.verbs.subarray(doc.verbOffsets[i], doc.verbOffsets[i + 1])),
      transform: Array.from(doc.transform.subarray(6 * i, 6 * i + 6)),
    });
  }
  return out;
}

test('the tool\'s document of every kind reads into arrays and a tree', () => {
  const small = smallDocument();
  const doc = orvel.read(small.data, small);
  const strokes = strokesOf(doc);
  // The outline at the top level is not reported by the parser; bare points
  // are strokes of their own tag.
  assert.deepEqual(
    strokes.map((s) => [s.tag, s.points]),
    [
      [84, [1, 2, 3.5, 0.25, 10, 12, 14.0625, 3]],
      [83, [1, 1, 9, 1, 9, 9, 1, 9]],
      [84, [30, 30, 31, 33]],
      [50, [5, 6, 7, 8]],
    ],
  );
  // Pressure is kept in 1/256 steps below 1.
  assert.deepEqual(strokes[0].pressure, [0.5, 0.99609375, 0.25, 0.75]);
  assert.deepEqual(strokes[1].verbs, [0, 1, 1, 1, 4]);
  // The first container's transform applies to its strokes, not to the
  // second container's.
  assert.deepEqual(strokes[0].transform, [2, 0, 10, 0, 2, 5]);
  assert.deepEqual(strokes[2].transform, [1, 0, 0, 0, 1, 0]);
  assert.equal(doc.attributes.int[0], 16711680);
  assert.equal(doc.attributes.fraction[0], 1.5);
  assert.equal(doc.attributes.given[0], 3);
  assert.deepEqual(doc.tree[0], { kind: 'value', tag: 100, type: 'int', value: 300 });
  assert.deepEqual(doc.tree[1], { kind: 'rect', tag: 2, rect: [0, 0, 64, 48] });
  const sources = doc.tree[3].children;
  const image = sources.find((n) => n.kind === 'image');
  assert.deepEqual(Array.from(image.data.subarray(0, 4)), [0x89, 0x50, 0x4e, 0x47]);
  const text = sources.find((n) => n.kind === 'text');
  assert.equal(String.fromCharCode(...new Uint16Array(text.data.slice().buffer)), 'Hi \u2713');
});

test('events give the parser\'s walk, values and strokes included', () => {
  const small = smallDocument();
  const ev = orvel.events(small.data, small);
  assert.deepEqual(ev.slice(0, 3), [
    { event: 'START_DOCUMENT', tag: 85 },
    { event: 'START_TAG', tag: 85 },
    { event: 'VALUE', tag: 100, type: 'int', value: 300 },
  ]);
  assert.deepEqual(ev[ev.length - 1].event, 'END_DOCUMENT');
  const track = ev.find((e) => e.type === 'stroke');
  assert.deepEqual(Array.from(track.value.pressure), [0.5, 0.99609375, 0.25, 0.75]);
  // Every container but the root is closed.
  const starts = ev.filter((e) => e.event === 'START_TAG').length;
  const ends = ev.filter((e) => e.event === 'END_TAG').length;
  assert.equal(starts, ends + 1);
});

test('random documents: strokes, transforms and attributes survive write and read, and the bytes settle', () => {
  for (let seed = 1; seed <= 300; ++seed) {
    const doc = randomDocument(seed);
    const first = orvel.write(doc);
    const read = orvel.read(first.data, first);
    // Coordinates are multiples of 1/16 and pressure of 1/256: kept exactly.
    assert.deepEqual(Array.from(read.points), Array.from(doc.points), `seed ${seed}: points`);
    assert.deepEqual(Array.from(read.pressure), Array.from(doc.pressure), `seed ${seed}: pressure`);
    assert.deepEqual(Array.from(read.verbs), Array.from(doc.verbs), `seed ${seed}: verbs`);
    assert.deepEqual(read.offsets, doc.offsets, `seed ${seed}: offsets`);
    const second = orvel.write(read);
    const again = orvel.read(second.data, second);
    for (const key of ['points', 'pressure', 'verbs', 'offsets', 'tag', 'transform', 'attributes']) {
      assert.deepEqual(again[key], read[key], `seed ${seed}: ${key}`);
    }
    // The draw-attribute records may move within their container on the first
    // write (the serializer places their index record); from then on the
    // document is written the same.
    const third = orvel.write(again);
    assert.deepEqual(third.data, second.data, `seed ${seed}: document`);
    assert.deepEqual(third.images, second.images, `seed ${seed}: image pool`);
    assert.deepEqual(third.texts, second.texts, `seed ${seed}: text pool`);
    assert.deepEqual(second.images, first.images, `seed ${seed}: image pool`);
    assert.deepEqual(second.texts, first.texts, `seed ${seed}: text pool`);
  }
});

test('damaged documents raise OrvelError with the library\'s message, and the module stays', () => {
  const small = smallDocument();
  const r = random(7);
  const cases = [];
  for (let n = 0; n < small.data.length; ++n) cases.push(small.data.slice(0, n)); // every truncation
  for (let k = 0; k < 300; ++k) {
    const d = small.data.slice();
    d[r.int(d.length)] = r.int(256);
    cases.push(d);
  }
  let damaged = 0;
  let withEvents = 0;
  for (const bytes of cases) {
    let error = null;
    try {
      orvel.read(bytes, small);
    } catch (e) {
      error = e;
    }
    if (!error) continue;
    assert.ok(error instanceof orvel.OrvelError, `${error}`);
    assert.match(error.message, /^damaged document: /);
    assert.equal(typeof error.libraryMessage, 'string');
    assert.ok(error.libraryMessage.length > 0);
    ++damaged;
    // events() fails alike, with the events read before the damage.
    assert.throws(
      () => orvel.events(bytes, small),
      (e) => {
        assert.equal(e.libraryMessage, error.libraryMessage);
        if (e.events.length > 2) ++withEvents;
        return true;
      },
    );
  }
  // Every truncation is damage (the header gives the length), and some flips
  // are found inside the body.
  assert.ok(damaged >= small.data.length);
  assert.ok(withEvents > 0);
  // Still the same working module: the sample reads as before.
  assert.equal(orvel.read(small.data, small).offsets.length, 5);
});

test('the library\'s lines go to the sink, never to the console', () => {
  const printed = [];
  const saved = [console.log, console.warn, console.error, process.stdout.write, process.stderr.write];
  const catchAll = (...a) => {
    printed.push(a.join(' '));
    return true;
  };
  console.log = console.warn = console.error = catchAll;
  process.stdout.write = process.stderr.write = catchAll;
  const lines = [];
  try {
    orvel.setLineSink((l) => lines.push(l));
    const small = smallDocument();
    assert.throws(() => orvel.read(small.data.slice(0, 10)), orvel.OrvelError);
    orvel.write({ tree: [{ kind: 'value', tag: 100, type: 'int', value: 1 }] });
  } finally {
    [console.log, console.warn, console.error, process.stdout.write, process.stderr.write] = saved;
    orvel.setLineSink(null);
  }
  assert.deepEqual(printed, []);
  assert.ok(lines.length > 0);
  orvel.takeLines();
  assert.throws(() => orvel.read(new Uint8Array([0, 9, 1])), orvel.OrvelError);
  assert.ok(orvel.takeLines().length > 0, 'kept without a sink');
});

test('documents nested 100000 deep are written and read without a trap', () => {
  let tree = [{ kind: 'value', tag: 100, type: 'int', value: 5 }];
  for (let i = 0; i < 100000; ++i) tree = [{ kind: 'container', tag: 10, children: tree }];
  const written = orvel.write({ tree });
  const doc = orvel.read(written.data, written);
  let node = doc.tree[0];
  let depth = 1;
  while (node.kind === 'container' && node.children.length === 1 && node.children[0].kind === 'container') {
    node = node.children[0];
    ++depth;
  }
  assert.equal(depth, 100000);
  assert.deepEqual(node.children[0], { kind: 'value', tag: 100, type: 'int', value: 5 });
});

test('wrong trees are refused with the node named', () => {
  assert.throws(() => orvel.write({ tree: [{ kind: 'nonsense', tag: 10 }] }), /tree\[0\]: unknown node kind/);
  assert.throws(() => orvel.write({ tree: [{ kind: 'container', tag: 10, children: [{ kind: 'value', tag: 0 }] }] }),
    /tree\[0\]\.children\[0\] has no tag/);
  assert.throws(() => orvel.write({ tree: [{ kind: 'stroke', tag: 84, index: 3 }] }), /stroke's arrays are missing/);
  assert.throws(() => orvel.read('not bytes'), TypeError);
});

test('a module that failed is replaced, not used again', () => {
  const failing = orvel.__moduleForTests();
  failing.readFlat = failing.walk = () => {
    throw new WebAssembly.RuntimeError('memory access out of bounds');
  };
  assert.throws(() => orvel.read(new Uint8Array(4)), /module failed \(memory access out of bounds\); it has been replaced/);
  assert.notEqual(orvel.__moduleForTests(), failing);
  const small = smallDocument();
  assert.equal(orvel.read(small.data, small).offsets.length, 5);
});

test('documents and pools are taken as the bytes any view or buffer spans, wherever it starts', () => {
  const small = smallDocument();
  const json = orvel.toJson(small.data, small);
  const read = orvel.read(small.data, small);
  // The same bytes at an odd offset of a larger buffer, with bytes around them.
  const placed = (bytes, at) => {
    const b = new Uint8Array(bytes.length + at + 3).fill(0xa5);
    b.set(bytes, at);
    return { buffer: b.buffer, at, length: bytes.length };
  };
  const shared = (bytes) => {
    const b = new SharedArrayBuffer(bytes.length);
    new Uint8Array(b).set(bytes);
    return b;
  };
  const forms = {
    'Uint8Array at an odd offset': (bytes, k) => {
      const p = placed(bytes, 2 * k + 1);
      return new Uint8Array(p.buffer, p.at, p.length);
    },
    'DataView at an odd offset': (bytes, k) => {
      const p = placed(bytes, 2 * k + 3);
      return new DataView(p.buffer, p.at, p.length);
    },
    'Int8Array': (bytes) => new Int8Array(bytes.slice().buffer),
    'Node Buffer': (bytes) => Buffer.from(bytes),
    'ArrayBuffer': (bytes) => bytes.slice().buffer,
    'SharedArrayBuffer': (bytes) => shared(bytes),
    'Uint8Array of a SharedArrayBuffer': (bytes) => new Uint8Array(shared(bytes)),
  };
  for (const [name, form] of Object.entries(forms)) {
    const input = [form(small.data, 0), { images: form(small.images, 1), texts: form(small.texts, 2) }];
    assert.equal(orvel.toJson(...input), json, name);
    assert.deepEqual(Array.from(orvel.read(...input).points), Array.from(read.points), name);
    assert.deepEqual(orvel.read(...input).tree, read.tree, name);
    assert.equal(orvel.check(...input).whole, true, name);
    assert.deepEqual(orvel.events(...input).length, orvel.events(small.data, small).length, name);
  }
  // Texts as 16-bit units: a Uint16Array, or an Int16Array of the same bits.
  const units = new Uint16Array(small.texts.slice().buffer);
  const offset = new Uint16Array(units.length + 5);
  offset.set(units, 3);
  for (const texts of [offset.subarray(3, 3 + units.length), new Int16Array(units.buffer)]) {
    assert.equal(orvel.toJson(small.data, { images: small.images, texts }), json);
  }
  // A value's bytes given as a DataView or a buffer are written as bytes.
  const bytes = Uint8Array.of(1, 2, 3);
  for (const value of [new DataView(bytes.buffer), bytes.buffer, shared(bytes)]) {
    const written = orvel.write({ tree: [{ kind: 'container', tag: 57, children: [{ kind: 'value', tag: 130, value }] }] });
    assert.deepEqual(orvel.read(written.data).tree[0].children[0], { kind: 'value', tag: 130, type: 'bytes', value: bytes });
  }
  // Plain arrays are refused, naming what is wanted.
  assert.throws(() => orvel.read(Array.from(small.data)), (e) => e instanceof TypeError && /typed array/.test(e.message));
});

test('a text pool of an odd byte count is a damaged document for every entry point', () => {
  const small = smallDocument();
  const texts = small.texts.subarray(0, small.texts.length - 1);
  for (const name of ['read', 'events', 'toJson', 'toSvg', 'stat', 'check']) {
    assert.throws(
      () => orvel[name](small.data, { images: small.images, texts }),
      (e) =>
        e instanceof orvel.OrvelError &&
        e.libraryMessage === `the text pool holds 16-bit units, but has ${texts.length} bytes` &&
        /^damaged document: /.test(e.message) &&
        e.offset === null,
      name,
    );
  }
});
