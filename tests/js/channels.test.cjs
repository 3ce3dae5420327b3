// Per-point channels and the coordinate fit in the npm package: channels of
// random pages through writePage and read (the same bytes again), a stroke's
// channels, the library's refusals, and every fitted point back within the
// step the fit reports.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { packageDir, random } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

// A random page of bare points, tracks and outlines, some strokes with time
// (int32, milliseconds, an absolute start), tilt (float32 degrees) and a
// width, each channel on a random share of the strokes.
function pageWithChannels(seed) {
  const r = random(seed);
  const strokes = 1 + r.int(12);
  const points = [];
  const pressure = [];
  const verbs = [];
  const offsets = [0];
  const pressureOffsets = [0];
  const verbOffsets = [0];
  const tag = [];
  for (let s = 0; s < strokes; ++s) {
    const n = 1 + r.int(20);
    const t = r.pick([84, 83, 50]);
    for (let i = 0; i < n; ++i) points.push(r.int(65536) / 16, r.int(65536) / 16);
    if (t === 84) for (let i = 0; i < n; ++i) pressure.push(r.int(256) / 256);
    if (t === 83) for (let i = 0; i < n; ++i) verbs.push(i === 0 ? 0 : 1);
    offsets.push(points.length / 2);
    pressureOffsets.push(pressure.length);
    verbOffsets.push(verbs.length);
    tag.push(t);
  }
  const channel = (name, kind, units, scale, value, withOrigin) => {
    const values = [];
    const offs = [0];
    const origins = [];
    for (let s = 0; s < strokes; ++s) {
      const has = r.int(3) !== 0;
      if (has) for (let i = offsets[s]; i < offsets[s + 1]; ++i) values.push(value(i - offsets[s]));
      offs.push(values.length);
      origins.push(has && withOrigin ? BigInt(1700000000000 + r.int(1e9)) : 0n);
    }
    const c = { name, kind, units, scale, values, offsets: Uint32Array.from(offs) };
    if (withOrigin) c.origins = BigInt64Array.from(origins);
    return c;
  };
  return {
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    verbs: Uint8Array.from(verbs),
    offsets: Uint32Array.from(offsets),
    pressureOffsets: Uint32Array.from(pressureOffsets),
    verbOffsets: Uint32Array.from(verbOffsets),
    tag: Uint8Array.from(tag),
    // Outlines are read inside a container: every stroke in one under the body.
    container: new Int32Array(strokes).fill(1),
    containers: {
      tag: Int32Array.of(85, 57),
      parent: Int32Array.of(-1, 0),
      transform: Int32Array.of(-1, -1),
      attributeFlags: new Uint8Array(2),
      attributeInt: new Int32Array(2),
      attributeFraction: new Float32Array(2),
    },
    channels: [
      channel('T', 'int32', 's', 0.001, (i) => 8 * i + r.int(8), true),
      channel('OTx', 'float32', 'deg', 1, () => Math.fround(r.next() * 120 - 60), false),
      channel('W', 'float32', '', 1, () => Math.fround(0.5 + r.next() * 3), false),
    ].filter(() => r.int(4) !== 0),
  };
}

test('channels of random pages come back from read as written, and write the same bytes again', () => {
  for (let seed = 1; seed <= 60; ++seed) {
    const page = pageWithChannels(seed);
    const written = orvel.writePage(page);
    for (const copy of [true, false]) {
      const doc = orvel.read(written.data, { copy });
      const strokes = doc.offsets.length - 1;
      // Channels without a stroke's values are not on the page.
      const kept = page.channels.filter((c) => c.offsets[strokes] > 0);
      assert.deepEqual(
        doc.channels.map((c) => [c.name, c.kind, c.units, c.scale]),
        kept.map((c) => [c.name, c.kind, c.units, c.scale]),
        `seed ${seed}`,
      );
      for (const [k, c] of kept.entries()) {
        const got = doc.channels[k];
        assert.deepEqual(Array.from(got.offsets), Array.from(c.offsets), `seed ${seed} ${c.name} offsets`);
        assert.deepEqual(Array.from(got.values), Array.from(c.values), `seed ${seed} ${c.name} values`);
        assert.ok(got.values instanceof (c.kind === 'int32' ? Int32Array : Float32Array));
        for (let s = 0; s < strokes; ++s) {
          const has = c.offsets[s + 1] > c.offsets[s];
          assert.equal(got.origins[s], has && c.origins ? c.origins[s] : 0n, `seed ${seed} ${c.name} origin ${s}`);
        }
      }
      // Per stroke: the channels it has values in, views of the page's.
      for (let s = 0; s < strokes; ++s) {
        const mine = orvel.strokeChannels(doc, s);
        const want = kept.filter((c) => c.offsets[s + 1] > c.offsets[s]).map((c) => c.name);
        assert.deepEqual(Object.keys(mine), want, `seed ${seed} stroke ${s}`);
        for (const name of want) assert.equal(mine[name].values.length, doc.offsets[s + 1] - doc.offsets[s]);
      }
      // A read page writes the same bytes, its channels included.
      assert.deepEqual(orvel.writePage(doc).data, written.data, `seed ${seed}`);
      // The tree sees the channel groups as the format reads them: containers 92.
      const groups = doc.tree[0].children.filter((n) => n.kind === 'container' && n.tag === 92);
      const strokesWithChannels = Array.from({ length: strokes }, (_, s) => s).filter((s) =>
        kept.some((c) => c.offsets[s + 1] > c.offsets[s]),
      );
      assert.equal(groups.length, strokesWithChannels.length, `seed ${seed}`);
    }
  }
});

test('a page without channels writes the bytes it wrote before', () => {
  const page = pageWithChannels(3);
  const bare = { ...page, channels: [] };
  const { channels, ...without } = page;
  assert.deepEqual(orvel.writePage(bare).data, orvel.writePage(without).data);
  assert.equal(orvel.writePage(without).fit, undefined);
  assert.deepEqual(orvel.read(orvel.writePage(without).data).channels, []);
});

test('channels the library refuses, or that are not channels, are named', () => {
  const points = Float32Array.of(1, 2, 3, 4);
  const base = { points, offsets: Uint32Array.of(0, 2), tag: Uint8Array.of(50) };
  const T = { name: 'T', kind: 'int32', units: 's', scale: 0.001, values: [0, 5], offsets: [0, 2] };
  const cases = [
    [[{ ...T, kind: 'int64' }], RangeError, /kind is 'int32' or 'float32'/],
    [[{ ...T, offsets: [0] }], RangeError, /offsets need strokes \+ 1 entries/],
    [[{ ...T, values: [0, 0.5] }], RangeError, /0\.5 is no int32 value/],
    [[{ ...T, origins: [1, 2] }], RangeError, /origins need one per stroke/],
    [[{ ...T, name: undefined }], TypeError, /needs a name/],
    [[{ ...T, scale: 0 }], orvel.OrvelError, /channel 0 \(T\): a channel's scale is finite and > 0/],
    [[{ ...T, values: [0], offsets: [0, 1] }], orvel.OrvelError, /channel 0 \(T\): stroke 0 has a range/],
    [[T, { ...T }], orvel.OrvelError, /channels 0 and 1 have the same name/],
    [[{ ...T, name: '' }], orvel.OrvelError, /channel 0 \(\): a channel name has 1 to 63 bytes/],
    [[{ ...T, name: 'x'.repeat(64) }], orvel.OrvelError, /a channel name has 1 to 63 bytes/],
    [[{ ...T, kind: 'float32', origins: [3] }], orvel.OrvelError, /stroke 0 has an origin \(float32 has none\)/],
  ];
  for (const [channels, type, message] of cases) {
    assert.throws(
      () => orvel.writePage({ ...base, channels }),
      (e) => e instanceof type && message.test(e.message),
      JSON.stringify(channels, (k, v) => (typeof v === 'bigint' ? String(v) : v)),
    );
  }
  // The module goes on writing.
  assert.equal(orvel.read(orvel.writePage({ ...base, channels: [T] }).data).channels[0].name, 'T');
});

// The source coordinates a read page's point gives through its stroke's transform.
function realOf(doc, s, i) {
  const m = doc.transform.subarray(6 * s, 6 * s + 6);
  const x = doc.points[2 * i];
  const y = doc.points[2 * i + 1];
  return [m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]];
}

test('fit: every point of any range comes back within the step reported', () => {
  const r = random(31);
  const ranges = [
    [0, 1],
    [0, 20000],
    [-1e6, 1e6],
    [1e7, 1e7 + 3],
    [-0.001, 0.001],
    [5000, 5000],
    [0, 4095.9375],
    [-3.5e9, 2.1e9],
  ];
  for (const [lo, hi] of ranges) {
    for (let round = 0; round < 5; ++round) {
      const strokes = 1 + r.int(5);
      const xy = [];
      const offsets = [0];
      for (let s = 0; s < strokes; ++s) {
        const n = 1 + r.int(30);
        for (let i = 0; i < 2 * n; ++i) xy.push(lo + (hi - lo) * r.next());
        offsets.push(xy.length / 2);
      }
      const page = { points: Float64Array.from(xy), offsets: Uint32Array.from(offsets), tag: new Uint8Array(strokes).fill(50) };
      const written = orvel.writePage(page, { fit: true });
      const { fit } = written;
      assert.equal(fit.scale, 2 ** fit.exponent, `${lo}..${hi}`);
      assert.equal(fit.step, 2 ** (fit.exponent - 4));
      const doc = orvel.read(written.data);
      for (let s = 0; s < strokes; ++s) {
        assert.deepEqual(Array.from(doc.transform.subarray(6 * s, 6 * s + 6)), [fit.scale, 0, fit.tx, 0, fit.scale, fit.ty]);
        for (let i = offsets[s]; i < offsets[s + 1]; ++i) {
          const [x, y] = realOf(doc, s, i);
          const slack = fit.step / 2 + 1e-12 * Math.max(Math.abs(lo), Math.abs(hi));
          assert.ok(Math.abs(x - xy[2 * i]) <= slack, `${lo}..${hi}: x ${xy[2 * i]} came back as ${x}, step ${fit.step}`);
          assert.ok(Math.abs(y - xy[2 * i + 1]) <= slack, `${lo}..${hi}: y ${xy[2 * i + 1]} came back as ${y}`);
        }
      }
    }
  }
});

test('fit takes plain numbers and channels, and refuses what has no map', () => {
  const page = {
    points: [0, 0, 640, 480, 1920, 1080],
    offsets: Uint32Array.of(0, 3),
    tag: Uint8Array.of(50),
    channels: [{ name: 'T', kind: 'int32', units: 's', scale: 0.001, values: [0, 16, 33], offsets: [0, 3], origins: [1700000000123n] }],
  };
  const written = orvel.writePage(page, { fit: true });
  // The finest power of two that holds 0 to 1920 in codes up to 65535.
  assert.deepEqual(written.fit, { exponent: -1, scale: 0.5, tx: 0, ty: 0, step: 0.03125 });
  const doc = orvel.read(written.data);
  assert.deepEqual(Array.from(doc.points), [0, 0, 1280, 960, 3840, 2160]);
  assert.equal(orvel.strokeChannels(doc, 0).T.origin, 1700000000123n);
  // A fit without strokes' points out of range still reports its map.
  assert.equal(orvel.writePage({ ...page, points: [0.25, 0.5, 0.75, 1, 0, 0] }, { fit: true }).fit.exponent < 0, true);
  for (const bad of [[NaN, 0, 1, 1, 2, 2], [0, 0, Infinity, 1, 2, 2]]) {
    assert.throws(() => orvel.writePage({ ...page, points: bad }, { fit: true }), (e) => e instanceof orvel.OrvelError && /finite/.test(e.message));
  }
  assert.throws(() => orvel.writePage({ ...page, points: [1, 2, 3] }, { fit: true }), RangeError);
});
