// The npm package's read and write on a document, in Node, next to the
// native figures of orvel_bench (make bench: Ink/BulkRead, Ink/BulkWrite;
// docs/performance.md):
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
  const page = {
    points: doc.points,
    pressure: doc.pressure,
    verbs: doc.verbs,
    offsets: doc.offsets,
    pressureOffsets: doc.pressureOffsets,
    verbOffsets: doc.verbOffsets,
    tag: doc.tag,
    container: doc.container,
    containers: doc.containers,
    transforms: doc.transforms,
  };
  const rows = [
    [
      'bulk read in the module, arrays left in it',
      () => {
        const views = module.readInput(bytes.length, 0, 0);
        views.document.set(bytes);
        module.readFlat(bytes.length, 0, 0);
      },
    ],
    ['read into flat arrays (the tree not asked for)', () => orvel.read(bytes)],
    ['read, copy false (views of the module\'s memory)', () => orvel.read(bytes, { copy: false })],
    ['read and its tree', () => orvel.read(bytes).tree],
    ['events', () => orvel.events(bytes)],
    ['write of the tree (serializer calls)', () => orvel.write(doc)],
    ['writePage of the flat arrays (bulk writer)', () => orvel.writePage(page)],
  ];
  console.log(`${file}: ${bytes.length} bytes, ${doc.tag.length} strokes, ${doc.points.length / 2} points`);
  for (const [name, fn] of rows) console.log(`${name.padEnd(50)} ${median(fn).toFixed(3)} ms`);
});
