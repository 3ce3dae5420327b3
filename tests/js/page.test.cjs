// The package's flat arrays from the library's bulk page reader and writer:
// where damage lies, the tree's strokes against the arrays, writePage's bytes
// against the serializer's, views without a copy, and warm reads.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { packageDir, smallDocument, random, randomDocument } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

const hex = (text) => Uint8Array.from(text.split(' ').map((h) => parseInt(h, 16)));

test('damaged documents give the library\'s line and the byte where the read stopped', () => {
  const cases = [
    { name: 'no bytes', doc: new Uint8Array(0), message: 'version check error', offset: 0 },
    { name: 'wrong version', doc: hex('01 00'), message: 'version check error', offset: 0 },
    { name: 'wrong body length', doc: hex('00 05 64 AC 02'), message: 'data size error,dataSize=5, remain=3', offset: 1 },
    { name: 'a top-level tag without a record kind', doc: hex('00 01 00'), offset: 2 },
    { name: 'a container larger than what follows', doc: hex('00 04 39 05 60 01'), offset: 4 },
    { name: 'a child tag without a record kind', doc: hex('00 03 39 01 00'), offset: 4 },
  ];
  for (const c of cases) {
    for (const call of [orvel.read, orvel.events]) {
      assert.throws(
        () => call(c.doc),
        (e) => {
          assert.ok(e instanceof orvel.OrvelError, `${c.name}: ${e}`);
          if (c.message) assert.equal(e.libraryMessage, c.message, c.name);
          assert.equal(e.offset, c.offset, `${c.name}: ${call.name}`);
          assert.equal(e.offsetIn, 'document', c.name);
          assert.match(e.message, new RegExp(`\\(at byte ${c.offset}\\)$`), c.name);
          return true;
        },
      );
    }
  }
});

test('damage inside a record kept in the image pool is placed there', () => {
  const tree = [
    { kind: 'container', tag: 57, children: [{ kind: 'container', tag: 72, children: [{ kind: 'points', tag: 50, points: [1, 2] }] }] },
  ];
  const written = orvel.write({ tree });
  // The candidate holds the points record: 48 08 32 06 01 40 ...; spoil its marker.
  assert.deepEqual(Array.from(written.images), [0x48, 0x08, 0x32, 0x06, 0x01, 0x40, 0x10, 0x00, 0x20, 0x00]);
  assert.deepEqual(Array.from(orvel.read(written.data, written).tag), [50]);
  const images = written.images.slice();
  images[5] = 0;
  assert.throws(
    () => orvel.read(written.data, { images }),
    (e) => e.libraryMessage === 'Points check fix error' && e.offset === 4 && e.offsetIn === 'images',
  );
});

test('every truncation and byte flip is located inside the input', () => {
  const small = smallDocument();
  const r = random(11);
  const cases = [];
  for (let n = 0; n < small.data.length; ++n) cases.push(small.data.slice(0, n));
  for (let k = 0; k < 300; ++k) {
    const d = small.data.slice();
    d[r.int(d.length)] = r.int(256);
    cases.push(d);
  }
  for (const bytes of cases) {
    try {
      orvel.read(bytes, small);
    } catch (e) {
      assert.ok(e instanceof orvel.OrvelError);
      const limit = e.offsetIn === 'images' ? small.images.length : bytes.length;
      assert.ok(Number.isInteger(e.offset) && e.offset >= 0 && e.offset <= limit, `offset ${e.offset} of ${limit}`);
    }
  }
});

// Every node of the tree, depth first.
function* nodesOf(tree) {
  const pending = [tree];
  while (pending.length > 0) {
    for (const n of pending.pop()) {
      yield n;
      if (n.kind === 'container') pending.push(n.children);
    }
  }
}

test('the tree numbers its strokes and bare points as the arrays do', () => {
  const check = (doc, what) => {
    const seen = new Map();
    for (const n of nodesOf(doc.tree)) {
      if (n.index === undefined) continue;
      assert.equal(n.kind === 'stroke' || n.kind === 'points' || n.kind === 'value', true, what);
      assert.equal(doc.tag[n.index], n.tag, `${what}: stroke ${n.index}`);
      if (n.kind === 'points') {
        assert.deepEqual(Array.from(n.points), Array.from(doc.points.subarray(2 * doc.offsets[n.index], 2 * doc.offsets[n.index + 1])));
      }
      seen.set(n.index, true);
    }
    assert.equal(seen.size, doc.tag.length, `${what}: every stroke in the tree`);
  };
  const small = smallDocument();
  check(orvel.read(small.data, small), 'the tool\'s document');
  for (let seed = 1; seed <= 100; ++seed) {
    const written = orvel.write(randomDocument(seed));
    check(orvel.read(written.data, written), `seed ${seed}`);
  }
});

// A random page as writePage takes it, and the same page as a tree for write:
// containers in the writer's order (each opens before its first stroke, its
// transform first, its draw attributes last).
function randomPage(seed) {
  const r = random(seed);
  const page = { points: [], pressure: [], verbs: [], offsets: [0], pressureOffsets: [0], verbOffsets: [0], tag: [], container: [] };
  const containers = { tag: [85], parent: [-1], transform: [-1], attributeFlags: [0], attributeInt: [0], attributeFraction: [0] };
  const own = [];
  const tree = [];
  const coordinate = () => r.int(16 * 4000) / 16;
  const addStroke = (list, c) => {
    const kind = c === 0 ? r.pick([84, 50]) : r.pick([84, 83, 67]);
    const n = 1 + r.int(kind === 84 ? 40 : 12);
    const at = page.points.length;
    for (let i = 0; i < n; ++i) page.points.push(coordinate(), coordinate());
    const index = page.tag.length;
    if (kind === 84) for (let i = 0; i < n; ++i) page.pressure.push(r.int(256) / 256);
    if (kind === 83) for (let i = 0; i < n; ++i) page.verbs.push(i === 0 ? 0 : r.pick([1, 1, 2, 3]));
    page.offsets.push(page.points.length / 2);
    page.pressureOffsets.push(page.pressure.length);
    page.verbOffsets.push(page.verbs.length);
    page.tag.push(kind);
    page.container.push(c);
    if (kind === 84 || kind === 83) list.push({ kind: 'stroke', tag: kind, index });
    else list.push({ kind: 'points', tag: kind, points: page.points.slice(at) });
  };
  const addContainer = (list, parent, depth) => {
    const c = containers.tag.length;
    const node = { kind: 'container', tag: r.pick([10, 11, 57, 58, 86]), children: [] };
    containers.tag.push(node.tag);
    containers.parent.push(parent);
    containers.transform.push(-1);
    containers.attributeFlags.push(0);
    containers.attributeInt.push(0);
    containers.attributeFraction.push(0);
    if (r.int(2) === 0) {
      const m = [1 + r.int(3), 0, r.int(50), 0, 1 + r.int(3), r.int(50)];
      containers.transform[c] = own.length / 6;
      own.push(...m);
      node.children.push({ kind: 'transform', tag: 49, matrix: m });
    }
    const n = 1 + r.int(6);
    for (let i = 0; i < n; ++i) {
      if (depth < 3 && r.int(4) === 0) addContainer(node.children, c, depth + 1);
      else addStroke(node.children, c);
    }
    const flags = r.int(4);
    if (flags !== 0) {
      const attributes = { kind: 'attributes', tag: 48 };
      containers.attributeFlags[c] = flags;
      if (flags & 1) attributes.int = containers.attributeInt[c] = r.int(1 << 24);
      if (flags & 2) attributes.fraction = containers.attributeFraction[c] = r.int(256 * 16) / 256;
      node.children.push(attributes);
    }
    list.push(node);
  };
  const n = 1 + r.int(5);
  for (let i = 0; i < n; ++i) {
    if (r.int(3) === 0) addStroke(tree, 0);
    else addContainer(tree, 0, 0);
  }
  const typed = {
    points: Float32Array.from(page.points),
    pressure: Float32Array.from(page.pressure),
    verbs: Uint8Array.from(page.verbs),
    offsets: Uint32Array.from(page.offsets),
    pressureOffsets: Uint32Array.from(page.pressureOffsets),
    verbOffsets: Uint32Array.from(page.verbOffsets),
    tag: Uint8Array.from(page.tag),
    container: Int32Array.from(page.container),
    containers: {
      tag: Int32Array.from(containers.tag),
      parent: Int32Array.from(containers.parent),
      transform: Int32Array.from(containers.transform),
      attributeFlags: Uint8Array.from(containers.attributeFlags),
      attributeInt: Int32Array.from(containers.attributeInt),
      attributeFraction: Float32Array.from(containers.attributeFraction),
    },
    transforms: { own: Float32Array.from(own) },
  };
  return { page: typed, tree };
}

test('writePage writes the serializer\'s bytes for the same page, and read gives the page back', () => {
  for (let seed = 1; seed <= 200; ++seed) {
    const { page, tree } = randomPage(seed);
    const flat = orvel.writePage(page);
    const calls = orvel.write({ ...page, tree });
    assert.deepEqual(flat.data, calls.data, `seed ${seed}: document`);
    assert.deepEqual(flat.images, calls.images, `seed ${seed}: image pool`);
    assert.deepEqual(flat.texts, calls.texts, `seed ${seed}: text pool`);
    const back = orvel.read(flat.data, flat);
    for (const key of ['points', 'pressure', 'verbs', 'offsets', 'pressureOffsets', 'verbOffsets', 'tag', 'container']) {
      assert.deepEqual(back[key], page[key], `seed ${seed}: ${key}`);
    }
    for (const key of Object.keys(page.containers)) {
      assert.deepEqual(back.containers[key], page.containers[key], `seed ${seed}: containers.${key}`);
    }
    assert.deepEqual(back.transforms.own, page.transforms.own, `seed ${seed}: transforms`);
    // What was read writes the same bytes again.
    assert.deepEqual(orvel.writePage(back).data, flat.data, `seed ${seed}: written again`);
  }
});

test('writePage refuses pages it cannot write, naming what is wrong', () => {
  const { page } = randomPage(3);
  const cases = [
    [{ ...page, points: [1, 2] }, TypeError, /points must be a Float32Array/],
    [{ ...page, tag: page.tag.subarray(1) }, RangeError, /typed arrays of their counts/],
    [{ ...page, offsets: new Uint32Array(0) }, RangeError, /strokes \+ 1 entries/],
    // A track without pressure: the bulk writer's own refusal.
    [
      { points: Float32Array.of(1, 2), offsets: Uint32Array.of(0, 1), tag: Uint8Array.of(84) },
      orvel.OrvelError,
      /pressure/,
    ],
  ];
  for (const [bad, type, message] of cases) {
    assert.throws(() => orvel.writePage(bad), (e) => e instanceof type && message.test(e.message));
  }
  // A page of only strokes goes in the body.
  const bare = { points: Float32Array.of(1, 2, 3, 4), offsets: Uint32Array.of(0, 2), tag: Uint8Array.of(50) };
  const written = orvel.writePage(bare);
  assert.deepEqual(Array.from(orvel.read(written.data, written).points), [1, 2, 3, 4]);
});

test('copy false gives views of the module\'s memory with the same values', () => {
  const small = smallDocument();
  const copied = orvel.read(small.data, small);
  const viewed = orvel.read(small.data, { ...small, copy: false });
  for (const key of ['points', 'pressure', 'verbs', 'offsets', 'tag', 'transform']) {
    assert.deepEqual(Array.from(viewed[key]), Array.from(copied[key]), key);
  }
  assert.equal(viewed.points.buffer, orvel.__moduleForTests().HEAPU8.buffer);
  assert.notEqual(copied.points.buffer, viewed.points.buffer);
  assert.deepEqual(viewed.tree, copied.tree);
});

test('warm reads and writes of the same page leave the module\'s memory as it was', () => {
  const { page } = randomPage(9);
  const written = orvel.writePage(page);
  const memory = () => orvel.__moduleForTests().HEAPU8.buffer.byteLength;
  orvel.read(written.data, written);
  orvel.writePage(page);
  const before = memory();
  for (let k = 0; k < 50; ++k) {
    orvel.read(written.data, written);
    orvel.writePage(page);
  }
  assert.equal(memory(), before);
});

test('copy false views stay whole when the tree is made, on pages that grow the memory', () => {
  // One track of 262,144 points: its walk needs more memory than the read.
  for (const n of [262144, 600000]) {
    const points = new Float32Array(2 * n);
    for (let i = 0; i < points.length; ++i) points[i] = (i % 4000) + 0.5;
    const pressure = new Float32Array(n).fill(0.5);
    const page = { points, pressure, offsets: Uint32Array.of(0, n), pressureOffsets: Uint32Array.of(0, n), tag: Uint8Array.of(84) };
    const written = orvel.writePage(page);
    const doc = orvel.read(written.data, { copy: false });
    const arrays = ['points', 'pressure', 'offsets', 'tag', 'transform'].map((key) => [key, doc[key], doc[key].length]);
    assert.equal(doc.points.length, 2 * n);
    const tree = doc.tree;
    assert.deepEqual(tree.map((node) => node.kind), ['stroke']);
    for (const [key, view, length] of arrays) assert.equal(view.length, length, `${key} of ${n} points`);
    assert.equal(doc.points[2 * n - 1], points[2 * n - 1]);
    assert.equal(doc.pressure[n - 1], 0.5);
  }
});

test('points and pressure outside what the document stores are refused, not written wrong', () => {
  // Fixed point keeps only the low bits: 5000 read back as 904, pressure 1.5 as 0.996.
  const track = (points, pressure) => ({
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    offsets: Uint32Array.of(0, points.length / 2),
    pressureOffsets: Uint32Array.of(0, pressure.length),
    tag: Uint8Array.of(84),
  });
  const inside = track([0, 4095.9375, -0, 1], [0, 1]);
  assert.deepEqual(Array.from(orvel.read(orvel.writePage(inside).data).points), [0, 4095.9375, 0, 1]);
  const cases = [
    [track([0, 0, 5000, 1], [0.5, 0.5]), /the page's points\[2\]: 5000 is outside 0 to 4095\.9375 \(writePage\(page, \{ fit: true \}\)/],
    [track([0, 0, 4096, 1], [0.5, 0.5]), /points\[2\]: 4096 is outside/],
    [track([-1, 0, 1, 1], [0.5, 0.5]), /points\[0\]: -1 is outside/],
    [track([NaN, 0, 1, 1], [0.5, 0.5]), /points\[0\]: NaN is outside/],
    [track([0, 0, 1, 1], [0.5, 1.5]), /the page's pressure\[1\]: 1\.5 is outside 0 to 1/],
    [track([0, 0, 1, 1], [-0.25, 0.5]), /pressure\[0\]: -0\.25 is outside 0 to 1/],
  ];
  for (const [page, message] of cases) {
    assert.throws(() => orvel.writePage(page), (e) => e instanceof RangeError && message.test(e.message), String(message));
  }
  // The tree's strokes, bare points and rectangles alike, the node named.
  const doc = (node, arrays) => ({ tree: [{ kind: 'container', tag: 57, children: [node] }], ...arrays });
  const trees = [
    [doc({ kind: 'points', tag: 50, points: [1, 5000] }), /tree\[0\]\.children\[0\]\.points\[1\]: 5000 is outside/],
    [doc({ kind: 'rect', tag: 54, rect: [0, 0, 4100, 10] }), /tree\[0\]\.children\[0\]\.rect\[2\]: 4100 is outside/],
    [doc({ kind: 'stroke', tag: 84, points: Float32Array.of(1, -2), pressure: Float32Array.of(0.5) }), /children\[0\]\.points\[1\]: -2/],
    [doc({ kind: 'stroke', tag: 84, points: Float32Array.of(1, 2), pressure: Float32Array.of(2) }), /children\[0\]\.pressure\[0\]: 2 is outside 0 to 1/],
  ];
  for (const [d, message] of trees) {
    assert.throws(() => orvel.write(d), (e) => e instanceof RangeError && message.test(e.message), String(message));
  }
});

test('a page read with copy false is written back whole, its views kept, in a fresh module', async () => {
  // A module of its own, at its first size: the write's arena must grow it.
  const file = path.join(packageDir, 'index.cjs');
  delete require.cache[require.resolve(file)];
  const fresh = require(file);
  delete require.cache[require.resolve(file)];
  await fresh.ready();
  const n = 2000000;
  const points = new Float32Array(2 * n);
  for (let i = 0; i < points.length; ++i) points[i] = (i % 4000) + 0.5;
  const page = { points, pressure: new Float32Array(n).fill(0.5), offsets: Uint32Array.of(0, n), pressureOffsets: Uint32Array.of(0, n), tag: Uint8Array.of(84) };
  const data = orvel.writePage(page).data;
  const doc = fresh.read(data, { copy: false });
  assert.deepEqual(fresh.writePage(doc).data, data);
  assert.equal(doc.points.length, 2 * n);
  assert.equal(doc.points[2 * n - 1], points[2 * n - 1]);
});

test('a page with channels read with copy false in a fresh module: every view whole, of the memory as it ends', async () => {
  // The module's first size: the read grows it, and the channels' long names
  // are made in its memory after the read.
  const file = path.join(packageDir, 'index.cjs');
  delete require.cache[require.resolve(file)];
  const fresh = require(file);
  delete require.cache[require.resolve(file)];
  await fresh.ready();
  const n = 1500000;
  const points = new Float32Array(2 * n);
  for (let i = 0; i < points.length; ++i) points[i] = (i % 4000) + 0.5;
  const names = ['T', 'a channel whose name is longer than any short string kept in place'.slice(0, 63)];
  const channels = names.map((name, k) => ({
    name,
    kind: 'float32',
    units: 'units named at length, thirty',
    scale: 1,
    values: new Float32Array(n).fill(k + 0.25),
    offsets: Uint32Array.of(0, n),
  }));
  const page = { points, pressure: new Float32Array(n).fill(0.5), offsets: Uint32Array.of(0, n), pressureOffsets: Uint32Array.of(0, n), tag: Uint8Array.of(84), channels };
  const data = orvel.writePage(page).data;
  const doc = fresh.read(data, { copy: false });
  assert.equal(doc.points.length, 2 * n);
  assert.equal(doc.points[2 * n - 1], points[2 * n - 1]);
  assert.equal(doc.pressure[n - 1], 0.5);
  assert.deepEqual(doc.channels.map((c) => c.name), names);
  const memory = doc.points.buffer;
  for (const [k, c] of doc.channels.entries()) {
    assert.equal(c.values.length, n, c.name);
    assert.equal(c.values[n - 1], k + 0.25, c.name);
    assert.equal(c.values.buffer, memory, c.name);
  }
});
