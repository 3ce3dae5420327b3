// The live session page: strokes drawn here are written as a batch (one
// document, docs/format.md "Streams of documents") and sent over a
// WebSocket; the bytes that come from the others are fed to one incremental
// reader, which gives their strokes batch by batch, drawn at once.
// ?ws=URL the session's WebSocket, ?module=URL the package.
const params = new URLSearchParams(location.search);
const moduleUrl = params.get('module') || '../build/wasm/js/package/index.mjs';
const canvas = document.getElementById('canvas');
const status = document.getElementById('status');
const ctx = canvas.getContext('2d');
// What the page has sent and drawn, for its tests: { time, points } each.
window.live = { sent: [], received: [] };

function line(points, color) {
  ctx.strokeStyle = color;
  ctx.lineWidth = 2;
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(points[0], points[1]);
  for (let i = 2; i < points.length; i += 2) ctx.lineTo(points[i], points[i + 1]);
  ctx.stroke();
}

function setStatus(state, text) {
  status.dataset.state = state;
  status.textContent = text;
}

async function main() {
  const orvel = (await import(moduleUrl)).default;
  await orvel.ready();
  orvel.setLineSink(() => {});
  const socket = new WebSocket(params.get('ws'));
  socket.binaryType = 'arraybuffer';
  const reader = new orvel.IncrementalReader();

  socket.addEventListener('message', (ev) => {
    reader.feed(new Uint8Array(ev.data));
    for (;;) {
      const batch = reader.read();
      for (let k = 0; k + 1 < batch.offsets.length; ++k) {
        const pts = batch.points.subarray(2 * batch.offsets[k], 2 * batch.offsets[k + 1]);
        line(pts, '#c03020');
        window.live.received.push({ time: Date.now(), points: pts.length / 2 });
      }
      if (!reader.ended) break;
      reader.nextDocument();
    }
  });
  socket.addEventListener('open', () => setStatus('ready', 'Connected: draw here.'));
  socket.addEventListener('close', () => setStatus('closed', 'The session has ended.'));

  let drawing = null;
  const at = (ev) => {
    const r = canvas.getBoundingClientRect();
    return [Math.max(0, Math.min(4095, ev.clientX - r.left)), Math.max(0, Math.min(4095, ev.clientY - r.top))];
  };
  canvas.addEventListener('pointerdown', (ev) => {
    drawing = { points: [...at(ev)], pressure: [ev.pressure || 0.5] };
  });
  canvas.addEventListener('pointermove', (ev) => {
    if (!drawing) return;
    const n = drawing.points.length;
    drawing.points.push(...at(ev));
    drawing.pressure.push(ev.pressure || 0.5);
    line(drawing.points.slice(n - 2), '#202020');
  });
  canvas.addEventListener('pointerup', () => {
    if (!drawing) return;
    const { points, pressure } = drawing;
    drawing = null;
    // The stroke as a batch: a document of one container, with its own tables.
    const batch = orvel.write({
      tree: [{ kind: 'container', tag: 57, children: [{ kind: 'stroke', tag: 84, index: 0 }] }],
      points: Float32Array.from(points),
      pressure: Float32Array.from(pressure),
      offsets: Uint32Array.from([0, pressure.length]),
      pressureOffsets: Uint32Array.from([0, pressure.length]),
    });
    window.live.sent.push({ time: Date.now(), points: pressure.length });
    socket.send(batch.data);
  });
}

main().catch((e) => setStatus('error', `The session could not start: ${e.message}`));
