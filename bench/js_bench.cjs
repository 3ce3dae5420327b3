// The npm package's read and write on a document, in Node, next to the
// native figures of orvel_bench (make bench; docs/performance.md):
//   node bench/js_bench.cjs PACKAGE_DIR DOCUMENT [RUNS]
// PACKAGE_DIR is the assembled package (build/wasm/js/package); DOCUMENT e.g.
// the ink page that `orvel_bench --save-ink-page=FILE` writes. Prints the
// median time of each step over RUNS runs (default 30), after a warm-up.
const fs = require('node:fs');
const path = require('node:path');

const [packageDir, file, runsText] = process.argv.slice(2);
if (!file) {
  console.error('usage: node bench/js_bench.cjs PACKAGE_DIR DOCUMENT [RUNS]');
  process.exit(2);
}
const runs = Number(runsText || 30);
const orvel = require(path.resolve(packageDir, 'index.cjs'));

function median(fn) {
  for (let k = 0; k < 5; ++k) fn();
  const t = [];
  for (let k = 0; k < runs; ++k) {
    const start = process.hrtime.bigint();
    fn();
    t.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  t.sort((a, b) => a - b);
  return t[Math.floor(t.length / 2)];
}

orvel.ready().then(() => {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const doc = orvel.read(bytes);
  const module = orvel.__moduleForTests();
  const empty = new Uint8Array(0);
  const rows = [
    ['walk into flat arrays (the module alone)', () => module.walk(bytes, empty, new Uint16Array(0))],
    ['read (arrays, tree, transforms and attributes)', () => orvel.read(bytes)],
    ['events', () => orvel.events(bytes)],
    ['write', () => orvel.write(doc)],
  ];
  console.log(`${file}: ${bytes.length} bytes, ${doc.tag.length} strokes, ${doc.points.length / 2} points`);
  for (const [name, fn] of rows) console.log(`${name.padEnd(50)} ${median(fn).toFixed(3)} ms`);
});
