// The live session page (viewer/live.html) in two headless Chromium pages on
// a WebSocket server of the test's own (ws from npm) on 127.0.0.1, started
// and ended here: strokes drawn in one page appear in the other within
// 100 ms, each sent as a batch of a stream of documents; the median latency
// from a stroke's end to its drawing is reported.
//
// Environment: as viewer.test.mjs; ORVEL_PLAYWRIGHT's node_modules holds ws too.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const require = createRequire(import.meta.url);
const { packageDir, repo } = require('../js/support.cjs');
const fromWork = createRequire(join(resolve(process.env.ORVEL_PLAYWRIGHT || '.'), 'package.json'));
const { chromium } = fromWork('playwright-core');
const { WebSocketServer } = fromWork('ws');
const shots = process.env.ORVEL_SHOTS ? resolve(process.env.ORVEL_SHOTS) : null;

const TYPES = { '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The repository and the package over HTTP, and every WebSocket message
// passed on to the other clients.
function serve() {
  const http = createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const [prefix, root] = url.startsWith('/__package/') ? ['/__package/', packageDir] : ['/', repo];
    const file = normalize(join(root, url.slice(prefix.length)));
    if (!file.startsWith(normalize(root))) return res.writeHead(403).end();
    try {
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' }).end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  const sockets = new WebSocketServer({ server: http });
  sockets.on('connection', (socket) => {
    socket.on('message', (data, binary) => {
      for (const other of sockets.clients) if (other !== socket && other.readyState === 1) other.send(data, { binary });
    });
  });
  return new Promise((ok) => http.listen(0, '127.0.0.1', () => ok({ http, sockets })));
}

let server;
let browser;
let home;

test.before(async () => {
  server = await serve();
  home = mkdtempSync(join(tmpdir(), 'orvel-live-'));
  const env = { ...process.env, HOME: home };
  for (const v of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_RUNTIME_DIR']) {
    env[v] = join(home, v.toLowerCase());
    mkdirSync(env[v], { mode: 0o700 });
  }
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath, headless: true, args, env });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) {
    for (const c of server.sockets.clients) c.terminate();
    server.sockets.close();
    server.http.close();
  }
  if (home) rmSync(home, { recursive: true, force: true });
});

test('strokes drawn in one page appear in the other within 100 ms', async (t) => {
  const port = server.http.address().port;
  const url = `http://127.0.0.1:${port}/viewer/live.html?module=/__package/index.mjs&ws=ws://127.0.0.1:${port}`;
  const [drawer, watcher] = [await browser.newPage(), await browser.newPage()];
  for (const p of [drawer, watcher]) {
    await p.goto(url);
    await p.waitForFunction(() => document.getElementById('status').dataset.state === 'ready', null, { timeout: 60000 });
  }
  const box = await drawer.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  const strokes = 12;
  for (let k = 0; k < strokes; ++k) {
    const x = box.x + 30 + 40 * (k % 12);
    const y = box.y + 60 + 120 * Math.floor(k / 12);
    await drawer.mouse.move(x, y);
    await drawer.mouse.down();
    for (let i = 1; i <= 8; ++i) await drawer.mouse.move(x + 3 * i, y + 10 * i);
    await drawer.mouse.up();
    await watcher.waitForFunction((n) => window.live.received.length >= n, k + 1, { timeout: 5000 });
  }
  const sent = await drawer.evaluate(() => window.live.sent);
  const received = await watcher.evaluate(() => window.live.received);
  assert.equal(sent.length, strokes);
  assert.equal(received.length, strokes);
  const latencies = sent.map((s, k) => received[k].time - s.time);
  for (let k = 0; k < strokes; ++k) {
    assert.equal(received[k].points, sent[k].points, `stroke ${k}: its points`);
    assert.ok(latencies[k] < 100, `stroke ${k}: ${latencies[k]} ms`);
  }
  const sorted = [...latencies].sort((a, b) => a - b);
  t.diagnostic(`latency from a stroke's end to its drawing: median ${sorted[strokes >> 1]} ms, ` +
    `${sorted[0]} to ${sorted[strokes - 1]} ms over ${strokes} strokes`);
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await drawer.screenshot({ path: join(shots, 'live-drawer.png') });
    await watcher.screenshot({ path: join(shots, 'live-watcher.png') });
  }
});
