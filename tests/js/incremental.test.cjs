// Documents that arrive in pieces: IncrementalReader fed in any split gives
// the strokes read() gives for the whole document; readStream reads a
// ReadableStream (as a fetch's body) of a stream of documents; a cut
// document is damaged where it stopped.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { packageDir, random, randomDocument } = require('./support.cjs');

const orvel = require(path.join(packageDir, 'index.cjs'));

test.before(() => orvel.ready());

// The strokes of the batches joined, as read() lays them out.
function gather(batches) {
  const points = [];
  const pressure = [];
  const verbs = [];
  const offsets = [0];
  const tag = [];
  const container = [];
  for (const b of batches) {
    const base = points.length / 2;
    points.push(...b.points);
    pressure.push(...b.pressure);
    verbs.push(...b.verbs);
    for (let k = 1; k < b.offsets.length; ++k) offsets.push(base + b.offsets[k]);
    tag.push(...b.tag);
    container.push(...b.container);
  }
  return { points, pressure, verbs, offsets, tag, container };
}

function pageOf(doc) {
  return {
    points: [...doc.points],
    pressure: [...doc.pressure],
    verbs: [...doc.verbs],
    offsets: [...doc.offsets].map(Number),
    tag: [...doc.tag],
    container: [...doc.container],
  };
}

function readSplit(data, images, texts, chunk) {
  const reader = new orvel.IncrementalReader({ images, texts });
  const batches = [];
  try {
    for (let at = 0; ; ) {
      const b = reader.read();
      batches.push(b);
      if (reader.ended) break;
      if (at >= data.length) {
        reader.finish();
        continue;
      }
      const n = Math.min(chunk(), data.length - at);
      reader.feed(data.subarray(at, at + n));
      at += n;
    }
  } finally {
    reader.free();
  }
  const g = gather(batches);
  g.offsets = g.offsets.map(Number);
  return g;
}

test('any chunking gives the strokes of the whole read', () => {
  for (let seed = 1; seed <= 12; ++seed) {
    const written = orvel.write(randomDocument(seed));
    const pools = { images: written.images, texts: written.texts };
    const whole = pageOf(orvel.read(written.data, pools));
    const r = random(seed);
    for (const chunk of [() => 1, () => 1 + r.int(9), () => 1 + r.int(500), () => written.data.length]) {
      assert.deepEqual(readSplit(written.data, written.images, written.texts, chunk), whole, `seed ${seed}`);
    }
  }
});

test('readStream reads a ReadableStream of a stream of documents as it arrives', async () => {
  // A stream carries no pools: documents without image and text sources.
  const withoutSources = (nodes) =>
    nodes
      .filter((n) => n.kind !== 'image' && n.kind !== 'text')
      .map((n) => (n.kind === 'container' ? { ...n, children: withoutSources(n.children) } : n));
  const docs = [1, 2, 3].map((seed) => {
    const d = randomDocument(seed * 7);
    return orvel.write({ ...d, tree: withoutSources(d.tree) }).data;
  });
  const joined = new Uint8Array(docs.reduce((n, d) => n + d.length, 0));
  let at = 0;
  for (const d of docs) {
    joined.set(d, at);
    at += d.length;
  }
  const stream = new ReadableStream({
    start(controller) {
      for (let k = 0; k < joined.length; k += 100) controller.enqueue(joined.slice(k, k + 100));
      controller.close();
    },
  });
  const perDocument = [[], [], []];
  const ends = [];
  const result = await orvel.readStream(stream, {
    onBatch: (batch, where) => perDocument[where.document].push(batch),
    onDocument: (k) => ends.push(k),
  });
  assert.equal(result.documents, 3);
  assert.deepEqual(ends, [0, 1, 2]);
  docs.forEach((d, k) => {
    const whole = pageOf(orvel.read(d));
    const g = gather(perDocument[k]);
    g.offsets = g.offsets.map(Number);
    assert.deepEqual(g, whole, `document ${k}`);
  });
});

test('a document cut short is damaged where its input stopped', async () => {
  const data = orvel.write(randomDocument(5)).data;
  const cut = data.subarray(0, data.length - 2);
  const stream = new ReadableStream({
    start(controller) {
      controller.enqueue(cut.slice());
      controller.close();
    },
  });
  await assert.rejects(orvel.readStream(stream), (e) => {
    assert.ok(e instanceof orvel.OrvelError);
    assert.equal(e.offset, cut.length);
    assert.match(e.libraryMessage, /data size error/);
    return true;
  });
});
