// The package's geometry (js/src/geometry.js over the library's
// OrvelGeometry.h): the same boxes as orvel bbox, pages that writePage takes,
// the erase and simplify properties on a small page, hit tests, refusals.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { packageDir, repo } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

const strokesPage = () => {
  const fixture = fs.readFileSync(path.join(repo, 'tests/tools/fixtures/strokes.json'), 'utf8');
  return orvel.read(orvel.fromJson(fixture).data);
};

test('bounds are the boxes of orvel bbox', () => {
  const page = strokesPage();
  const { boxes, page: all } = orvel.bounds(page);
  const golden = fs.readFileSync(path.join(repo, 'tests/tools/golden/bbox_strokes.txt'), 'utf8').trim().split('\n');
  assert.deepEqual(golden[0].split(' ').slice(1).map(Number), Array.from(all));
  for (let s = 0; s + 1 < golden.length; ++s) {
    const want = golden[s + 1].split(' ').slice(2).map(Number);
    Array.from(boxes.subarray(4 * s, 4 * s + 4)).forEach((v, k) => assert.ok(Math.abs(v - want[k]) <= 0.0006, `stroke ${s}`));
  }
  const wide = orvel.bounds(page, { transformed: true, widths: true }).page;
  assert.ok(wide[2] - wide[0] > all[2] - all[0]);
});

test('simplify, resample and smooth give pages that writePage takes back', () => {
  const page = strokesPage();
  const simple = orvel.simplify(page, 1);
  assert.equal(simple.offsets.length, page.offsets.length);
  assert.ok(simple.points.length < page.points.length);
  const back = orvel.read(orvel.writePage(simple).data);
  assert.deepEqual(back.points, simple.points);
  const five = orvel.resample(page, { count: 5 });
  assert.equal(five.points.length, 2 * 5 * (page.offsets.length - 1));
  const still = orvel.smooth(page, { amount: 0 });
  assert.deepEqual(still.points, page.points);
  assert.deepEqual(orvel.writePage(still).data, orvel.writePage(page).data);
});

test('erase cuts a stroke into its pieces outside the eraser', () => {
  const page = {
    points: Float32Array.of(0, 0, 10, 0, 20, 20),
    pressure: Float32Array.of(0.5, 0.5),
    offsets: Uint32Array.of(0, 2, 3),
    pressureOffsets: Uint32Array.of(0, 2, 2),
    tag: Uint8Array.of(84, 50),
  };
  const out = orvel.erase(page, [5, 0], 1);
  assert.deepEqual(Array.from(out.offsets), [0, 2, 4, 5]);
  assert.deepEqual(Array.from(out.points), [0, 0, 4, 0, 6, 0, 10, 0, 20, 20]);
  assert.deepEqual(Array.from(out.source), [0, 0, 1]);
  assert.deepEqual(Array.from(orvel.hitPoint(page, 5, 0.5, 1)), [0]);
  assert.deepEqual(Array.from(orvel.hitRect(page, 19, 19, 21, 21)), [1]);
  assert.deepEqual(Array.from(orvel.hitLasso(page, [-1, -1, 30, -1, -1, 30], { wholly: true })), [0]);
  assert.deepEqual(Array.from(orvel.hitLasso(page, [-1, -1, 30, -1, 30, 30])), [0, 1]);
  assert.throws(() => orvel.erase(page, [5, 0], 0), orvel.OrvelError);
  assert.throws(() => orvel.simplify(page, -1), /epsilon/);
  assert.throws(() => orvel.resample(page, {}), TypeError);
});

test('erase and resample carry the channels: points made on a segment get values between its ends', () => {
  // A timed track (T in ms from its origin, W from 1 to 3 units) and bare points without channels.
  const page = {
    points: Float32Array.of(0, 0, 10, 0, 20, 20),
    pressure: Float32Array.of(0.5, 0.5),
    offsets: Uint32Array.of(0, 2, 3),
    pressureOffsets: Uint32Array.of(0, 2, 2),
    tag: Uint8Array.of(84, 50),
    channels: [
      { name: 'T', kind: 'int32', units: 's', scale: 0.001, values: [0, 100], offsets: [0, 2, 2],
        origins: [1700000000000n, 0n] },
      { name: 'W', kind: 'float32', values: [1, 3], offsets: [0, 2, 2] },
    ],
  };
  const out = orvel.erase(page, [5, 0], 1);
  const [t, w] = out.channels;
  assert.deepEqual([t.name, t.kind, t.units, t.scale, w.name, w.kind], ['T', 'int32', 's', 0.001, 'W', 'float32']);
  assert.deepEqual(Array.from(t.offsets), [0, 2, 4, 4]);
  assert.deepEqual(Array.from(t.values), [0, 40, 60, 100]);
  assert.deepEqual(Array.from(t.origins), [1700000000000n, 1700000000000n, 0n]);
  Array.from(w.values).forEach((v, k) => assert.ok(Math.abs(v - [1, 1.8, 2.2, 3][k]) < 1e-6, `W ${k}: ${v}`));
  // Written back and read, the pieces keep them.
  const back = orvel.read(orvel.writePage(out).data);
  assert.deepEqual(Array.from(orvel.strokeChannels(back, 1).T.values), [60, 100]);
  assert.equal(orvel.strokeChannels(back, 1).T.origin, 1700000000000n);
  // Resampled at a spacing of 5, the track's middle point is made halfway.
  const five = orvel.resample(page, { spacing: 5 });
  assert.deepEqual(Array.from(five.channels[0].values), [0, 50, 100]);
  // A page without channels gives none.
  assert.deepEqual(orvel.erase({ ...page, channels: undefined }, [5, 0], 1).channels, []);
});

test('the outline of a pen: a closed path of lines and arcs, the one orvel svg draws', () => {
  const nodes = orvel.outline([0, 0, 10, 0], [2, 2]);
  assert.deepEqual(Array.from(nodes), [0, 1, 0, 10, 1, 0, 10, -1, 1, 0, -1, 0, 0, 1, 1]);
  assert.equal(orvel.outline([3, 4], [4]).length, 9);
  assert.throws(() => orvel.outline([0, 0, 1], [1]), orvel.OrvelError);
});
