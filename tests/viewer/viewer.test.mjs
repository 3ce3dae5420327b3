// The viewer page (viewer/) in headless Chromium, driven by playwright-core,
// against the repository served on 127.0.0.1: the tool's document of every
// kind and a page with an image and a text drawn where `orvel svg` puts
// them, a damaged file showing its error, a page of 10,000 strokes drawn;
// widths (the ink's default, a W channel) and the replay of timed ink, each
// track one shape; the strokes' boxes and the pointer's eraser, on pages
// with channels too.
//
// Environment: ORVEL_JS_PACKAGE (the assembled package), ORVEL_PLAYWRIGHT
// (a folder whose node_modules holds playwright-core), ORVEL_SHOTS (where the
// screenshots go; optional). Chromium is Debian's, found on PATH.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';

const require = createRequire(import.meta.url);
const { packageDir, repo, smallDocument } = require('../js/support.cjs');
const orvel = require(join(packageDir, 'index.cjs'));
const { chromium } = createRequire(join(resolve(process.env.ORVEL_PLAYWRIGHT || '.'), 'package.json'))(
  'playwright-core',
);
const shots = process.env.ORVEL_SHOTS ? resolve(process.env.ORVEL_SHOTS) : null;

// A PNG of w x h pixels from RGB rows (node's zlib; the CRC by hand).
function png(w, h, pixel) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows = Buffer.alloc(h * (1 + 3 * w));
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) rows.set(pixel(x, y), y * (1 + 3 * w) + 1 + 3 * x);
  }
  return new Uint8Array(
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', header),
      chunk('IDAT', deflateSync(rows)),
      chunk('IEND', Buffer.alloc(0)),
    ]),
  );
}

const RED = [255, 0, 0];
const BLUE = [0, 0, 255];

// A frame (rectangle 0,0 to 80,40) holding a 2x1 PNG (red, blue) and a text,
// and a blue track beside it, under a transform.
function sourcesDocument() {
  const text = new Uint8Array(new Uint16Array([...'Hello'].map((c) => c.charCodeAt(0))).buffer);
  return orvel.write({
    tree: [
      {
        kind: 'container',
        tag: 57,
        children: [
          { kind: 'transform', tag: 49, matrix: [1, 0, 10, 0, 1, 10] },
          { kind: 'attributes', tag: 48, int: 0x0000ff, fraction: 3 },
          { kind: 'rect', tag: 54, rect: [0, 0, 80, 40] },
          { kind: 'image', tag: 69, data: png(2, 1, (x) => (x === 0 ? RED : BLUE)) },
          { kind: 'text', tag: 70, data: text },
          { kind: 'stroke', tag: 84, index: 0 },
        ],
      },
    ],
    points: new Float32Array([100, 5, 100, 45]),
    pressure: new Float32Array([0.5, 0.5]),
    offsets: new Uint32Array([0, 2]),
    pressureOffsets: new Uint32Array([0, 2]),
  });
}

// 10,000 tracks on a grid of 100 x 100 cells, five points each, at a pen's width of 2.
function largeDocument() {
  const points = [];
  const pressure = [];
  const offsets = [0];
  const pressureOffsets = [0];
  const children = [];
  for (let i = 0; i < 10000; ++i) {
    const x = (i % 100) * 10;
    const y = Math.floor(i / 100) * 10;
    for (let k = 0; k < 5; ++k) {
      points.push(x + 2 * k, y + (k % 2) * 4);
      pressure.push(0.5);
    }
    offsets.push(points.length / 2);
    pressureOffsets.push(pressure.length);
    children.push({ kind: 'stroke', tag: 84, index: i });
  }
  return orvel.write({
    // The pen's width given (2 units): the ink's own width (1/300 of its
    // diagonal, 4.7 units) would leave no paper between the rows of the grid.
    tree: [{ kind: 'container', tag: 57, children: [{ kind: 'attributes', tag: 48, fraction: 2 }, ...children] }],
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    offsets: Uint32Array.from(offsets),
    pressureOffsets: Uint32Array.from(pressureOffsets),
  });
}

// Ink in real coordinates (pixels 0 to 20,000, or 0 to 1) written through
// the fit, without a width: a zigzag of bare points per stroke, each stroke
// with a time channel (T, ms) 1 s after the one before.
function fittedInk(span, strokes = 6) {
  const xy = [];
  const offsets = [0];
  const t = [];
  for (let s = 0; s < strokes; ++s) {
    for (let k = 0; k < 8; ++k) {
      xy.push((span * (s + k / 8)) / strokes, span * (k % 2 ? 0.6 : 0.4));
      t.push(1000 * s + 50 * k);
    }
    offsets.push(xy.length / 2);
  }
  const origins = new Array(strokes).fill(1700000000000);
  return orvel.writePage(
    {
      points: xy,
      offsets: Uint32Array.from(offsets),
      tag: new Uint8Array(strokes).fill(50),
      channels: [{ name: 'T', kind: 'int32', units: 's', scale: 0.001, values: t, offsets: offsets, origins }],
    },
    { fit: true },
  );
}

// Two horizontal tracks at y 20 and y 60 from x 10 to 190: the first at its
// pen's width, the second with a width channel W growing from 1 to 16 units.
function widthDocument() {
  const points = [];
  const pressure = [];
  for (const y of [20, 60]) {
    for (let k = 0; k <= 18; ++k) {
      points.push(10 + 10 * k, y);
      pressure.push(0.5);
    }
  }
  const widths = Array.from({ length: 19 }, (_, k) => 1 + (15 * k) / 18);
  return orvel.writePage({
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    offsets: Uint32Array.of(0, 19, 38),
    pressureOffsets: Uint32Array.of(0, 19, 38),
    tag: Uint8Array.of(84, 84),
    channels: [{ name: 'W', kind: 'float32', values: widths, offsets: [0, 0, 19] }],
  });
}

// A timed track at y 20 from x 10 to 190, a point every 10 units and 0.1 s,
// with a width channel W growing from 1 to 16 units.
function timedWidthDocument() {
  const points = [];
  for (let k = 0; k <= 18; ++k) points.push(10 + 10 * k, 20);
  const t = Array.from({ length: 19 }, (_, k) => 100 * k);
  const w = Array.from({ length: 19 }, (_, k) => 1 + (15 * k) / 18);
  return orvel.writePage({
    points: Float32Array.from(points),
    pressure: new Float32Array(19).fill(0.5),
    offsets: Uint32Array.of(0, 19),
    pressureOffsets: Uint32Array.of(0, 19),
    tag: Uint8Array.of(84),
    channels: [
      { name: 'T', kind: 'int32', units: 's', scale: 0.001, values: t, offsets: [0, 19], origins: [1700000000000] },
      { name: 'W', kind: 'float32', values: w, offsets: [0, 19] },
    ],
  });
}

const TYPES = { '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The repository at /, the package at /__package/, the fixtures at /__fixtures/.
// The same strokes as largeDocument, a top-level container per row of 100:
// records that the incremental reader hands over one after another.
function rowsDocument() {
  const points = [];
  const pressure = [];
  const offsets = [0];
  const pressureOffsets = [0];
  const tree = [];
  for (let i = 0; i < 10000; ++i) {
    if (i % 100 === 0) tree.push({ kind: 'container', tag: 57, children: [] });
    const x = (i % 100) * 10;
    const y = Math.floor(i / 100) * 10;
    for (let k = 0; k < 5; ++k) {
      points.push(x + 2 * k, y + (k % 2) * 4);
      pressure.push(0.5);
    }
    offsets.push(points.length / 2);
    pressureOffsets.push(pressure.length);
    tree[tree.length - 1].children.push({ kind: 'stroke', tag: 84, index: i });
  }
  return orvel.write({
    tree,
    points: Float32Array.from(points),
    pressure: Float32Array.from(pressure),
    offsets: Uint32Array.from(offsets),
    pressureOffsets: Uint32Array.from(pressureOffsets),
  });
}

// /__slow/NAME: the fixture NAME sent 8 KiB every 40 ms, as a slow download.
function trickle(res, body) {
  res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
  let at = 0;
  const next = () => {
    if (at >= body.length) {
      res.end();
      return;
    }
    res.write(body.subarray(at, at + 8192));
    at += 8192;
    setTimeout(next, 40);
  };
  next();
}

function serve(fixtures) {
  const roots = [
    ['/__package/', packageDir],
    ['/__fixtures/', fixtures],
    ['/', repo],
  ];
  const server = createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (url.startsWith('/__slow/') && !url.includes('..')) {
      try {
        trickle(res, readFileSync(join(fixtures, url.slice('/__slow/'.length))));
      } catch {
        res.writeHead(404).end();
      }
      return;
    }
    const [prefix, root] = roots.find(([p]) => url.startsWith(p));
    const file = normalize(join(root, url.slice(prefix.length)));
    if (!file.startsWith(normalize(root))) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

let server;
let browser;
let base;
let home;

test.before(async () => {
  await orvel.ready();
  home = mkdtempSync(join(tmpdir(), 'orvel-viewer-'));
  const fixtures = join(home, 'fixtures');
  mkdirSync(fixtures);
  const save = (name, w) => {
    writeFileSync(join(fixtures, name), w.data);
    if (w.images.length) writeFileSync(join(fixtures, `${name}.images`), w.images);
    if (w.texts.length) writeFileSync(join(fixtures, `${name}.texts`), new Uint8Array(w.texts.buffer));
  };
  save('small.orvel', smallDocument());
  save('sources.orvel', sourcesDocument());
  save('large.orvel', largeDocument());
  save('rows.orvel', rowsDocument());
  writeFileSync(join(fixtures, 'damaged.orvel'), smallDocument().data.slice(0, 60));
  // The page of an image and a text without its pools beside it.
  writeFileSync(join(fixtures, 'alone.orvel'), sourcesDocument().data);
  save('pixels.orvel', fittedInk(20000));
  save('normalised.orvel', fittedInk(1));
  save('widths.orvel', widthDocument());
  save('timed-widths.orvel', timedWidthDocument());
  // One track of constant pressure, (0, 0) to (100, 40), and a dot at (50, 60).
  save(
    'line.orvel',
    orvel.writePage({
      points: Float32Array.of(0, 0, 50, 20, 100, 40, 50, 60),
      pressure: Float32Array.of(0.5, 0.5, 0.5, 0.5),
      offsets: Uint32Array.of(0, 3, 4),
      pressureOffsets: Uint32Array.of(0, 3, 4),
      tag: Uint8Array.of(84, 84),
    }),
  );
  server = await serve(fixtures);
  base = `http://127.0.0.1:${server.address().port}`;
  // Chromium writes its profile, caches and crash reports under HOME and XDG_*.
  const env = { ...process.env, HOME: home };
  for (const v of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_RUNTIME_DIR']) {
    env[v] = join(home, v.toLowerCase());
    mkdirSync(env[v], { mode: 0o700 });
  }
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  // The sandbox refuses to start as root; elsewhere it stays.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath, headless: true, args, env });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

async function open(name) {
  const page = await browser.newPage();
  const console = [];
  // What the page logs (the library's lines must not be among it).
  page.on('console', (m) => {
    if (m.type() === 'log' || m.type() === 'info') console.push(m.text());
  });
  await page.goto(`${base}/viewer/index.html?module=/__package/index.mjs&doc=/__fixtures/${name}`);
  await page.waitForFunction(() => ['ready', 'error'].includes(document.getElementById('status').dataset.state), null, {
    timeout: 60000,
  });
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
  }
  return { page, console };
}

// The canvas pixel at document coordinates (x, y), as [r, g, b].
function pixelAt(page, x, y) {
  return page.evaluate(
    ([x, y]) => {
      const c = document.getElementById('canvas');
      const v = JSON.parse(c.dataset.view);
      const px = Math.floor((x - v.x0) * v.scale);
      const py = Math.floor((y - v.y0) * v.scale);
      return Array.from(c.getContext('2d').getImageData(px, py, 1, 1).data.slice(0, 3));
    },
    [x, y],
  );
}

// The ink's height (in document units, to a quarter) across a stroke at (x, y).
function inkHeight(page, x, y) {
  return page.evaluate(
    ([x, y]) => {
      const c = document.getElementById('canvas');
      const v = JSON.parse(c.dataset.view);
      const px = Math.floor((x - v.x0) * v.scale);
      let n = 0;
      for (let dy = -12; dy <= 12; dy += 0.25) {
        const py = Math.floor((y + dy - v.y0) * v.scale);
        const d = c.getContext('2d').getImageData(px, py, 1, 1).data;
        if (d[3] === 255 && d[0] + d[1] + d[2] < 384) ++n; // off the canvas is transparent
      }
      return n * 0.25;
    },
    [x, y],
  );
}

const near = (a, b, tolerance = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const WHITE = [255, 255, 255];

test('the document of every kind is drawn: its strokes in their colour, paper elsewhere', async () => {
  const { page, console } = await open('small.orvel');
  assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'ready');
  // The first container is red (0xff0000) under [2 0 10; 0 2 5]: its track
  // from (1, 2) is drawn at (12, 9); the outline, the square (1, 1) to (9, 9),
  // from (12, 7) to (28, 23), filled at 35 %.
  assert.ok(near(await pixelAt(page, 12, 9), RED), 'track');
  // (Probed clear of the track, whose pen is 5.4 wide at its pressure of 1.)
  assert.ok(near(await pixelAt(page, 25, 10), [255, 166, 166]), 'outline');
  // The candidate's track (30, 30) to (31, 33) is black.
  assert.ok(near(await pixelAt(page, 30.5, 31.5), [0, 0, 0], 80), 'candidate track');
  assert.ok(near(await pixelAt(page, 55, 40), WHITE, 0), 'paper');
  const stat = await page.$eval('#stat', (t) => t.textContent);
  // orvel stat's report of the document.
  assert.match(stat, /strokes5 \(tracks 2, outlines 2, bare points 1\)/);
  assert.match(stat, /70 TextSource1/);
  const events = await page.$eval('#events', (e) => e.textContent);
  assert.match(events, /100: 300/);
  assert.deepEqual(console, []);
});

test('an image and a text are drawn in their frame', async () => {
  const { page } = await open('sources.orvel');
  assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'ready');
  // The frame is 0,0 to 80,40 in the container, moved by 10, 10. The text
  // band is its lower 30 % (12 units); the image box above it is padded by
  // 5 % of 28 (1.4) and the 2 x 1 image kept in proportion: 25.2 units a
  // pixel, centred, so x 14.8 to 65.2 and y 1.4 to 26.6, or 24.8 to 75.2 and
  // 11.4 to 36.6 on the page.
  const left = await pixelAt(page, 30, 24);
  const right = await pixelAt(page, 70, 24);
  assert.ok(near(left, RED), `left pixel ${left}`);
  assert.ok(near(right, BLUE), `right pixel ${right}`);
  assert.ok(near(await pixelAt(page, 20, 24), WHITE, 0), 'beside the image');
  // The text band (y 38 to 50) has ink of the text's colour (blue) somewhere.
  const inked = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const v = JSON.parse(c.dataset.view);
    const x = Math.floor((20 - v.x0) * v.scale);
    const y = Math.floor((39 - v.y0) * v.scale);
    const w = Math.floor(60 * v.scale);
    const h = Math.floor(10 * v.scale);
    const d = c.getContext('2d').getImageData(x, y, w, h).data;
    let n = 0;
    for (let k = 0; k < d.length; k += 4) n += d[k + 2] > 150 && d[k] < 120 ? 1 : 0;
    return n;
  });
  assert.ok(inked > 20, `text pixels: ${inked}`);
  // The blue track beside the frame: (100, 5) to (100, 45), moved by 10, 10.
  assert.ok(near(await pixelAt(page, 110, 35), BLUE), 'track');
});

test('a damaged file shows what is wrong with it', async () => {
  const { page } = await open('damaged.orvel');
  assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'error');
  const error = await page.$eval('#error', (e) => e.textContent);
  assert.match(error, /damaged document: \S/);
});

test('a page whose pools are missing is drawn with placeholders, and the missing pool named', async () => {
  const { page } = await open('alone.orvel');
  assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'ready');
  const status = await page.$eval('#status', (e) => e.textContent);
  assert.match(status, /\/__fixtures\/alone\.orvel\.images, which is missing/);
  // The blue track beside the frame is drawn; where the image stood, the placeholder's pale fill.
  assert.ok(near(await pixelAt(page, 110, 35), BLUE), 'track');
  const placeholder = await pixelAt(page, 20, 16);
  assert.ok(near(placeholder, [253, 242, 242], 12), `placeholder pixel ${placeholder}`);
});

test('a page of 10,000 strokes is drawn', async () => {
  const { page } = await open('large.orvel');
  assert.equal(await page.$eval('#status', (e) => e.textContent), '/__fixtures/large.orvel: 10000 strokes drawn.');
  for (const i of [0, 4999, 9999]) {
    const x = (i % 100) * 10;
    const y = Math.floor(i / 100) * 10;
    // Its first segment, (x, y) to (x + 2, y + 4), is about a pixel wide.
    const ink = await pixelAt(page, x + 1, y + 2);
    assert.ok(ink[0] + ink[1] + ink[2] < 500, `stroke ${i}: ${ink}`);
    assert.ok(near(await pixelAt(page, x + 5, y + 7), WHITE, 30), `paper beside stroke ${i}`);
  }
});

// The share of the canvas's pixels that are ink (not white), and the bounds
// of those pixels in document coordinates.
function inkOf(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const v = JSON.parse(c.dataset.view);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    let minx = Infinity;
    let maxx = -Infinity;
    for (let k = 0; k < d.length; k += 4) {
      if (d[k] + d[k + 1] + d[k + 2] > 600) continue;
      ++n;
      const x = (k / 4) % c.width;
      minx = Math.min(minx, x);
      maxx = Math.max(maxx, x);
    }
    return { share: n / (c.width * c.height), minx: v.x0 + minx / v.scale, maxx: v.x0 + (maxx + 1) / v.scale };
  });
}

test('ink of any coordinate range without a width is drawn at 1/300 of its diagonal', async () => {
  for (const [name, span] of [['pixels.orvel', 20000], ['normalised.orvel', 1]]) {
    const { page } = await open(name);
    assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'ready', name);
    const view = JSON.parse(await page.$eval('#canvas', (c) => c.dataset.view));
    // The ink spans (0, 0.4) to (0.979, 0.6) of the span: its diagonal / 300.
    const diagonal = Math.hypot((span * 47) / 48, span * 0.2);
    assert.ok(Math.abs(view.inkWidth - diagonal / 300) < 1e-3 * view.inkWidth, `${name}: ${view.inkWidth}`);
    const ink = await inkOf(page);
    assert.ok(ink.share > 0.001 && ink.share < 0.35, `${name}: ink in ${(100 * ink.share).toFixed(2)} % of the pixels`);
    assert.ok(Math.abs(ink.minx) < span * 0.02 && Math.abs(ink.maxx - (span * 47) / 48) < span * 0.02, `${name}: ${JSON.stringify(ink)}`);
  }
});

test('a width channel draws its stroke\'s widths', async () => {
  const { page } = await open('widths.orvel');
  assert.equal(await page.$eval('#status', (e) => e.dataset.state), 'ready');
  const thickness = (x, y) => inkHeight(page, x, y);
  // W grows from 1 to 16 units along the second track, drawn as its pen's
  // outline, whose width runs from one point's to the next: 2.25 at x 25,
  // 14.75 at x 175; the first keeps its pen's width.
  const [early, late] = [await thickness(25, 60), await thickness(175, 60)];
  assert.ok(Math.abs(early - 2.25) < 1, `W near 2.25 units at x 25: ${early}`);
  assert.ok(Math.abs(late - 14.75) < 1.5, `W near 14.75 units at x 175: ${late}`);
  const pen = [await thickness(25, 20), await thickness(175, 20)];
  assert.ok(Math.abs(pen[0] - pen[1]) <= 0.5, `the pen's width along the first track: ${pen}`);
});

test('the replay slider draws the ink up to a time, and a stroke\'s details give its times', async () => {
  const { page } = await open('pixels.orvel');
  assert.equal(await page.$eval('#replay', (e) => e.hidden), false);
  // Strokes start 1 s apart and last 0.35 s: at 2.4 s three are drawn whole.
  const ink = () => inkOf(page);
  const whole = await ink();
  await page.$eval('#time', (e) => {
    e.value = String((2.4 / 5.35) * Number(e.max));
    e.dispatchEvent(new Event('input'));
  });
  await page.waitForFunction(() => document.getElementById('canvas').dataset.until !== undefined);
  const until = Number(await page.$eval('#canvas', (c) => c.dataset.until));
  assert.ok(Math.abs(until - (1700000000 + 2.4)) < 1e-3, `until ${until}`);
  const part = await ink();
  // The third stroke's last point is at x 20000 * (2 + 7/8) / 6.
  assert.ok(Math.abs(part.maxx - (20000 * 2.875) / 6) < 200, `drawn up to x ${part.maxx}`);
  assert.ok(part.share < whole.share * 0.6 && part.share > whole.share * 0.4, `${part.share} of ${whole.share}`);
  assert.match(await page.$eval('#time-text', (e) => e.textContent), /^2\.400 s of 5\.350 s$/);
  if (shots) await page.screenshot({ path: join(shots, 'pixels-replay.png'), fullPage: true });
  const events = await page.$eval('#events', (e) => e.textContent);
  assert.match(events, /50: bare points, 8 points, time 1\.000 s to 1\.350 s \(2023-11-14T22:13:21\.000Z\)/);
  assert.match(events, /224: channel T \(s, scale 0\.001\), 8 values/);
});

test('the strokes\' boxes are drawn, and the pointer erases across a stroke', async () => {
  const { page } = await open('line.orvel');
  assert.equal(await page.$eval('#status', (e) => e.textContent), '/__fixtures/line.orvel: 2 strokes drawn.');
  // The track's box, 0 to 100 by 0 to 40 (no width attribute to grow it by): its top edge
  // at (75, 0), far from the track (at y = 30 there).
  assert.ok(near(await pixelAt(page, 75, 0), WHITE, 30), 'no box before it is asked for');
  await page.check('#boxes');
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'ready');
  const edge = await pixelAt(page, 75, 0);
  assert.ok(edge[1] > edge[0] + 40 && edge[2] > edge[0] + 40, `the box's edge: ${edge}`);
  // A drag down across the track at x = 25 (y = 10 there) cuts it in two: three strokes then.
  await page.check('#erase');
  const box = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left + c.clientLeft, top: r.top + c.clientTop, view: JSON.parse(c.dataset.view) };
  });
  const at = (x, y) => [box.left + (x - box.view.x0) * box.view.scale, box.top + (y - box.view.y0) * box.view.scale];
  await page.mouse.move(...at(25, -2));
  await page.mouse.down();
  await page.mouse.move(...at(25, 10), { steps: 5 });
  await page.mouse.move(...at(25, 22), { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => /3 strokes drawn/.test(document.getElementById('status').textContent), null, {
    timeout: 10000,
  });
  if (shots) await page.screenshot({ path: join(shots, 'line-boxes-erased.png'), fullPage: true });
  assert.ok(near(await pixelAt(page, 25, 10), WHITE, 30), 'erased where the pointer went');
  assert.ok(!near(await pixelAt(page, 60, 24), WHITE, 30), 'the rest of the track stays');
});

// Moves the replay slider to `seconds` from the page's first time of its `span`.
async function replayAt(page, seconds, span) {
  await page.$eval(
    '#time',
    (e, fraction) => {
      e.value = String(fraction * Number(e.max));
      e.dispatchEvent(new Event('input'));
    },
    seconds / span,
  );
  await page.waitForFunction(() => document.getElementById('canvas').dataset.until !== undefined);
}

// A drag of the pointer over the canvas from (x, y0) to (x, y1), document coordinates.
async function dragDown(page, x, y0, y1) {
  const box = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left + c.clientLeft, top: r.top + c.clientTop, view: JSON.parse(c.dataset.view) };
  });
  const at = (x, y) => [box.left + (x - box.view.x0) * box.view.scale, box.top + (y - box.view.y0) * box.view.scale];
  await page.mouse.move(...at(x, y0));
  await page.mouse.down();
  await page.mouse.move(...at(x, (y0 + y1) / 2), { steps: 5 });
  await page.mouse.move(...at(x, y1), { steps: 5 });
  await page.mouse.up();
}

test('a track replayed up to a time is the outline of its points shown, at their widths', async () => {
  const { page } = await open('timed-widths.orvel');
  // At 0.936 s its points to x 100 are shown (W 8.5 there, its cap to x 104.25).
  await replayAt(page, 0.936, 1.8);
  if (shots) await page.screenshot({ path: join(shots, 'timed-widths-replay.png'), fullPage: true });
  assert.ok(!near(await pixelAt(page, 102, 20), WHITE, 30), 'the last point shown');
  assert.ok(near(await pixelAt(page, 108, 20), WHITE, 30), 'after the time');
  // Its widths follow W (one path at its widest would be 8.5 units all along).
  const [early, middle] = [await inkHeight(page, 25, 20), await inkHeight(page, 55, 20)];
  assert.ok(Math.abs(early - 2.25) < 1, `W near 2.25 units at x 25: ${early}`);
  assert.ok(Math.abs(middle - 4.75) < 1, `W near 4.75 units at x 55: ${middle}`);
  // The boxes asked for during the replay keep it: the ink up to the time, the box of the whole
  // track (of no height: a line along it, y 20 from x 10 to 190).
  await page.check('#boxes');
  assert.ok(near(await pixelAt(page, 150, 24), WHITE, 30), 'still up to the time');
  if (shots) await page.screenshot({ path: join(shots, 'timed-widths-replay-boxes.png'), fullPage: true });
  const edge = await pixelAt(page, 150, 20);
  assert.ok(edge[1] > edge[0] + 40 && edge[2] > edge[0] + 40, `the box's edge beyond the time: ${edge}`);
});

test('erasing a page with channels keeps them: the pieces keep their times and widths', async () => {
  const { page } = await open('timed-widths.orvel');
  await page.check('#erase');
  // Across the track at x 25 (the eraser 6 pixels, 2 units, wide each side; W 2.25 there).
  await dragDown(page, 25, 10, 30);
  await page.waitForFunction(() => /2 strokes drawn/.test(document.getElementById('status').textContent), null, {
    timeout: 10000,
  });
  if (shots) await page.screenshot({ path: join(shots, 'timed-widths-erased.png'), fullPage: true });
  assert.ok(near(await pixelAt(page, 25, 20), WHITE, 30), 'erased where the pointer went');
  const late = await inkHeight(page, 175, 20);
  assert.ok(Math.abs(late - 14.75) < 1.5, `W near 14.75 units at x 175: ${late}`);
  const events = await page.$eval('#events', (e) => e.textContent);
  assert.equal(events.match(/224: channel T \(s, scale 0\.001\), \d+ values/g).length, 2, events);
  assert.match(events, /84: track, \d+ points, time 0\.000 s to 0\.\d+ s/);
  // The replay still draws the pieces up to a time: at 0.936 s to x 100.
  assert.equal(await page.$eval('#replay', (e) => e.hidden), false);
  await replayAt(page, 0.936, 1.8);
  assert.ok(!near(await pixelAt(page, 102, 20), WHITE, 30), 'the last point shown');
  assert.ok(near(await pixelAt(page, 108, 20), WHITE, 30), 'after the time');
});

test('a document is drawn while it downloads, with its progress', async () => {
  const page = await browser.newPage();
  await page.goto(`${base}/viewer/index.html?module=/__package/index.mjs&doc=/__slow/rows.orvel`);
  // Strokes are on the canvas while the download is still under way.
  await page.waitForFunction(
    () =>
      Number(document.getElementById('canvas').dataset.drawnStrokes || 0) >= 200 &&
      document.getElementById('status').dataset.state === 'loading',
    null,
    { timeout: 60000 },
  );
  const during = await page.evaluate(() => {
    const p = document.getElementById('progress');
    return { strokes: Number(document.getElementById('canvas').dataset.drawnStrokes), value: p.value, hidden: p.hidden };
  });
  assert.ok(!during.hidden && during.value > 0 && during.value < 1, JSON.stringify(during));
  assert.ok(during.strokes < 10000, JSON.stringify(during));
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'rows-downloading.png'), fullPage: true });
  }
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'ready', null, {
    timeout: 60000,
  });
  assert.match(await page.$eval('#status', (e) => e.textContent), /10000 strokes drawn/);
  assert.equal(await page.$eval('#progress', (e) => e.hidden), true);
  if (shots) await page.screenshot({ path: join(shots, 'rows.orvel.png'), fullPage: true });
  await page.close();
});
