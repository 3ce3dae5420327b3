// Shared helpers of the package's tests: the package under test (the folder
// ORVEL_JS_PACKAGE, which the build assembles), fixtures and random documents.
const fs = require('node:fs');
const path = require('node:path');

const packageDir = process.env.ORVEL_JS_PACKAGE && path.resolve(process.env.ORVEL_JS_PACKAGE);
if (!packageDir) throw new Error('ORVEL_JS_PACKAGE must name the assembled package (build/wasm/js/package)');
const repo = path.resolve(__dirname, '..', '..');

// The tool's bytes of tests/tools/fixtures/small.json (one item of each kind).
function smallDocument() {
  const parts = {};
  for (const line of fs.readFileSync(path.join(repo, 'tests/tools/golden/from_json_small.hex'), 'utf8').split('\n')) {
    const [name, ...hex] = line.trim().split(/\s+/);
    if (name) parts[name] = Uint8Array.from(hex.map((h) => parseInt(h, 16)));
  }
  return { data: parts.document, images: parts.images, texts: parts.texts };
}

// A small deterministic generator (xorshift), so that a failure repeats.
function random(seed) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 4294967296;
  };
  return { next, int: (n) => Math.floor(next() * n), pick: (a) => a[Math.floor(next() * a.length)] };
}

// A random document as write() takes it: containers, tracks and outlines,
// values of each type, rectangles, transforms, attributes, images and texts.
function randomDocument(seed) {
  const r = random(seed);
  const points = [];
  const pressure = [];
  const verbs = [];
  const offsets = [0];
  const pressureOffsets = [0];
  const verbOffsets = [0];
  let strokes = 0;
  const coordinate = () => r.int(16 * 4000) / 16;
  const stroke = (outline) => {
    const n = 1 + r.int(12);
    for (let i = 0; i < n; ++i) points.push(coordinate(), coordinate());
    if (outline) for (let i = 0; i < n; ++i) verbs.push(i === 0 ? 0 : r.pick([1, 1, 2, 3]));
    else for (let i = 0; i < n; ++i) pressure.push(r.int(256) / 256);
    offsets.push(points.length / 2);
    pressureOffsets.push(pressure.length);
    verbOffsets.push(verbs.length);
    return { kind: 'stroke', tag: outline ? 83 : 84, index: strokes++ };
  };
  const leaf = (top) => {
    switch (r.int(top ? 6 : 9)) {
      case 0:
        return { kind: 'value', tag: 96 + r.int(16), type: 'int', value: r.int(2000000) - 1000000 };
      case 1:
        return { kind: 'value', tag: 112 + r.int(15), type: 'float', value: Math.fround(r.next() * 100 - 50) };
      case 2:
        return { kind: 'value', tag: 128 + r.int(128), type: 'bytes', value: Uint8Array.from({ length: 1 + r.int(9) }, () => r.int(256)) };
      case 3:
        return { kind: 'rect', tag: 54, rect: [coordinate(), coordinate(), coordinate(), coordinate()] };
      case 4:
        return stroke(false);
      case 5:
        return { kind: 'image', tag: 69, data: Uint8Array.from({ length: 1 + r.int(20) }, () => r.int(256)) };
      case 6:
        return stroke(true);
      case 7:
        return { kind: 'attributes', tag: 48, int: r.int(1 << 24), fraction: r.int(256 * 16) / 256 };
      default:
        return { kind: 'text', tag: 70, data: new Uint8Array(new Uint16Array([0x48, 0x69, 0x2713]).buffer) };
    }
  };
  const container = (depth) => {
    const children = [];
    if (r.int(2) === 0) children.push({ kind: 'transform', tag: 49, matrix: [1 + r.int(3), 0, r.int(50), 0, 1 + r.int(3), r.int(50)] });
    const n = r.int(8);
    for (let i = 0; i < n; ++i) children.push(depth < 4 && r.int(4) === 0 ? container(depth + 1) : leaf(false));
    return { kind: 'container', tag: r.pick([10, 11, 57, 58, 86]), children };
  };
  const tree = [];
  const n = 1 + r.int(6);
  for (let i = 0; i < n; ++i) tree.push(r.int(2) === 0 ? container(0) : leaf(true));
  return {
    tree,
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    verbs: Uint8Array.from(verbs),
    offsets: Uint32Array.from(offsets),
    pressureOffsets: Uint32Array.from(pressureOffsets),
    verbOffsets: Uint32Array.from(verbOffsets),
  };
}

module.exports = { packageDir, repo, smallDocument, random, randomDocument };
