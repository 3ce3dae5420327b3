// The viewer page: opens a document and its pools (file input, drag and
// drop, or ?doc=URL with URL.images and URL.texts beside it), draws it
// (render.mjs), shows its summary and its events as a tree, and says what is
// wrong with a damaged one. A page with a time channel (T) gets a replay
// slider that draws its ink up to a time, and each stroke's times in its
// details. It draws the strokes' boxes on request, and erases with the
// pointer (the library's geometry: the erased page, its channels carried
// along, is written back and shown). The package comes from the build
// (build/wasm/js/package), or from ?module=URL.
import { ProgressiveDrawing } from './progressive.mjs';
import { channelHead, render, strokeTimes, timeRange } from './render.mjs';

const params = new URLSearchParams(location.search);
const moduleUrl = params.get('module') || '../build/wasm/js/package/index.mjs';
const $ = (id) => document.getElementById(id);
const MAX_EVENTS_SHOWN = 20000;

let orvel = null;
const ERASER_PIXELS = 6;
const BOX_COLOUR = '#00a0a0';

// The document shown, where it was read whole: its name, bytes, arrays, where
// the canvas puts it, its time range (null without times) and the time it is
// drawn up to (undefined: all of it).
let current = null;

function setStatus(state, text) {
  $('status').dataset.state = state;
  $('status').textContent = text;
}

function showError(message) {
  $('error').textContent = message;
  setStatus('error', 'The document could not be read.');
}

// The rows of `orvel stat`'s report (the module's stat): a label and its
// figures where the line has both, else the line alone.
function summary(report) {
  const rows = [];
  for (const line of report.split('\n')) {
    if (!line.trim()) continue;
    const m = /^(\s*\S.*?)\s{2,}(\S.*)$/.exec(line);
    rows.push(m ? [m[1].trim(), m[2]] : [line.trim()]);
  }
  return rows;
}

function showSummary(rows) {
  const table = $('stat');
  table.replaceChildren();
  for (const [name, value] of rows) {
    const tr = table.insertRow();
    tr.insertCell().textContent = name;
    if (value !== undefined) tr.insertCell().textContent = value;
  }
}

const seconds = (t) => `${t.toFixed(3)} s`;

// A stroke's times: from its first to its last point, from the page's first
// time, and the absolute start where the origin is one (seconds since 1970).
function timesText(times, range) {
  if (!times || times.length === 0) return '';
  const start = times[0];
  const since1970 = start > 1e8 && start < 1e11 ? ` (${new Date(start * 1000).toISOString()})` : '';
  return `, time ${seconds(start - range.first)} to ${seconds(times[times.length - 1] - range.first)}${since1970}`;
}

function channelText(bytes) {
  const c = channelHead(bytes);
  if (!c) return null;
  return `channel ${c.name} (${c.units || 'no units'}, scale ${c.scale}), ${c.count} values`;
}

// stroke: the stroke's index in the page (tracks, outlines and bare points in
// document order, as the arrays number them).
function valueText(e, doc, stroke, range) {
  const times = stroke !== null && range ? timesText(strokeTimes(doc, stroke), range) : '';
  if (e.type === 'stroke') {
    const n = e.value.points.length / 2;
    return (e.value.pressure ? `track, ${n} points` : `outline, ${n} points, ${e.value.verbs.length} verbs`) + times;
  }
  if (e.type === 'bytes' && stroke !== null) return `bare points, ${Math.floor(e.value.length / 8)} points${times}`;
  if (e.type === 'bytes' && e.tag === 224 && channelText(e.value)) return channelText(e.value);
  if (e.type === 'bytes') {
    const hex = Array.from(e.value.subarray(0, 16), (b) => b.toString(16).padStart(2, '0')).join(' ');
    return `${e.value.length} bytes: ${hex}${e.value.length > 16 ? ' ...' : ''}`;
  }
  return String(e.value);
}

function showEvents(list, doc, range) {
  const root = document.createElement('details');
  root.open = true;
  root.append(Object.assign(document.createElement('summary'), { textContent: 'document' }));
  const open = [root];
  let shown = 0;
  let strokes = 0;
  for (const e of list) {
    const isStroke =
      e.event === 'VALUE' && (e.type === 'stroke' || (e.type === 'bytes' && (e.tag === 50 || e.tag === 67)));
    const stroke = isStroke ? strokes++ : null;
    if (shown++ >= MAX_EVENTS_SHOWN) {
      root.append(Object.assign(document.createElement('div'), { textContent: `... ${list.length - MAX_EVENTS_SHOWN} more events` }));
      break;
    }
    const parent = open[open.length - 1];
    if (e.event === 'START_TAG') {
      const d = document.createElement('details');
      d.append(Object.assign(document.createElement('summary'), { textContent: `tag ${e.tag}` }));
      parent.append(d);
      open.push(d);
    } else if (e.event === 'END_TAG') {
      if (open.length > 1) open.pop();
    } else if (e.event === 'VALUE') {
      parent.append(Object.assign(document.createElement('div'), { textContent: `${e.tag}: ${valueText(e, doc, stroke, range)}` }));
    }
  }
  $('events').replaceChildren(root);
}

// Draws an SVG text (orvel.toSvg) on the canvas at its own size; the view
// (x0, y0, scale) from its viewBox, as render() gives it.
async function drawSvg(svg, canvas) {
  const box = /viewBox="([^"]+)"/.exec(svg)[1].split(' ').map(Number);
  const width = Number(/ width="([^"]+)"/.exec(svg)[1]);
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    const img = new Image();
    await new Promise((done, failed) => {
      img.onload = done;
      img.onerror = () => failed(new Error('the drawing could not be shown'));
      img.src = url;
    });
    canvas.width = Math.ceil(img.naturalWidth);
    canvas.height = Math.ceil(img.naturalHeight);
    canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
  } finally {
    URL.revokeObjectURL(url);
  }
  return { x0: box[0], y0: box[1], scale: width / box[2] };
}

// Every stroke's box after its transform, widths included, over the drawing.
function drawBoxes(doc, view) {
  const { boxes } = orvel.bounds(doc, { transformed: true, widths: true });
  const ctx = $('canvas').getContext('2d');
  ctx.setTransform(view.scale, 0, 0, view.scale, -view.x0 * view.scale, -view.y0 * view.scale);
  ctx.strokeStyle = BOX_COLOUR;
  ctx.lineWidth = 2 / view.scale;
  for (let k = 0; k + 3 < boxes.length; k += 4) {
    if (boxes[k] <= boxes[k + 2]) ctx.strokeRect(boxes[k], boxes[k + 1], boxes[k + 2] - boxes[k], boxes[k + 3] - boxes[k + 1]);
  }
}

// Draws a document up to `until` (seconds; undefined: all of it), tracks as
// the package outlines them, and its strokes' boxes when they are asked for.
async function draw(doc, until) {
  const view = await render(doc, $('canvas'), { until, outline: orvel.outline });
  if ($('boxes').checked) drawBoxes(doc, view);
  return view;
}

// The eraser's path (document coordinates) while the pointer is down.
let erasing = null;

function pointAt(ev) {
  const v = current.view;
  return [v.x0 + ev.offsetX / v.scale, v.y0 + ev.offsetY / v.scale];
}

// Erases along the path and shows the document that gives: the strokes cut
// into their pieces outside the eraser (the library's erase, which carries
// each point's channel values along and interpolates them where it cuts).
async function eraseAlong(path) {
  try {
    const page = orvel.erase(current.doc, path, ERASER_PIXELS / current.view.scale, { transformed: true });
    const w = orvel.writePage(page);
    await show(current.name, { document: w.data, images: w.images, texts: w.texts });
  } catch (e) {
    $('error').textContent = `Erasing: ${e.message}`;
  }
}

function watchPointer() {
  const canvas = $('canvas');
  canvas.addEventListener('pointerdown', (ev) => {
    if (!current || !$('erase').checked) return;
    erasing = pointAt(ev);
    canvas.setPointerCapture(ev.pointerId);
  });
  canvas.addEventListener('pointermove', (ev) => {
    if (erasing) erasing.push(...pointAt(ev));
  });
  canvas.addEventListener('pointerup', (ev) => {
    if (!erasing) return;
    const path = erasing;
    erasing = null;
    path.push(...pointAt(ev));
    eraseAlong(path);
  });
  $('boxes').addEventListener('change', async () => {
    if (current) await draw(current.doc, current.until);
  });
}

async function show(name, bytes) {
  current = null;
  $('error').textContent = '';
  setStatus('loading', `Reading ${name} ...`);
  // A pool that is not there is not given: the package names it (NAME.images) as missing.
  const options = { images: bytes.images, texts: bytes.texts, name };
  try {
    let doc = null;
    let missing = null;
    try {
      doc = orvel.read(bytes.document, options);
    } catch (e) {
      if (!e.missingPool) throw e;
      missing = e;
    }
    // Without its pool the document is drawn as orvel svg draws it: the ink,
    // and a placeholder where each source of the missing pool stands.
    const view = doc ? await draw(doc) : await drawSvg(orvel.toSvg(bytes.document, options), $('canvas'));
    if (doc) current = { name, bytes, doc, view, range: timeRange(doc), until: undefined };
    $('canvas').dataset.view = JSON.stringify(view);
    showReplay(current && current.range);
    if (doc) {
      showSummary(summary(orvel.stat(bytes.document, options)));
      showEvents(orvel.events(bytes.document, options), doc, current.range);
      setStatus('ready', `${name}: ${doc.tag.length} strokes drawn.`);
    } else {
      $('stat').replaceChildren();
      try {
        orvel.events(bytes.document, options);
      } catch (e) {
        showEvents(e.events || []);
      }
      const pool = missing.missingPool === 'images' ? 'image' : 'text';
      setStatus('ready', `${name}: drawn without its ${pool} pool, ${name}.${missing.missingPool}, which is missing: placeholders stand for its ${missing.missingPool}.`);
    }
  } catch (e) {
    $('stat').replaceChildren();
    $('events').replaceChildren();
    showError(`${name}: ${e.message}`);
  }
}

// The replay slider of a page with times: the ink drawn up to the time it
// gives (its right end: all of it).
function showReplay(range) {
  const slider = $('time');
  $('replay').hidden = !range;
  slider.value = slider.max;
  $('time-text').textContent = range ? `${seconds(range.last - range.first)} of ${seconds(range.last - range.first)}` : '';
  delete $('canvas').dataset.until;
}

async function replayTo(fraction) {
  if (!current || !current.range) return;
  const { doc, range } = current;
  const until = range.first + (range.last - range.first) * fraction;
  current.until = until;
  await draw(doc, until);
  $('canvas').dataset.until = String(until);
  $('time-text').textContent = `${seconds(until - range.first)} of ${seconds(range.last - range.first)}`;
}

const asBytes = async (blob) => new Uint8Array(await blob.arrayBuffer());

// A document and its pools from files: the pools by their names' endings.
async function openFiles(files) {
  const list = Array.from(files);
  const pool = (ending) => list.find((f) => f.name.endsWith(ending));
  const doc = list.find((f) => !f.name.endsWith('.images') && !f.name.endsWith('.texts'));
  if (!doc) {
    showError('No document among the files (only pools).');
    return;
  }
  const images = pool('.images');
  const texts = pool('.texts');
  await show(doc.name, {
    document: await asBytes(doc),
    images: images ? await asBytes(images) : undefined,
    texts: texts ? await asBytes(texts) : undefined,
  });
}

async function openUrl(url) {
  const fetchBytes = async (u, required) => {
    const r = await fetch(u);
    if (!r.ok) {
      if (required) throw new Error(`cannot load ${u} (${r.status})`);
      return undefined; // a pool that is not there: missing
    }
    return asBytes(await r.blob());
  };
  try {
    const [images, texts] = await Promise.all([fetchBytes(`${url}.images`, false), fetchBytes(`${url}.texts`, false)]);
    const document = await download(url, { images, texts });
    await show(url, { document, images, texts });
  } catch (e) {
    showError(e.message);
  }
}

// The document's bytes, its strokes drawn as they arrive (the incremental
// reader on the response's body) with the download's progress; the whole
// document is then drawn by show(). A damaged document is left to show().
async function download(url, pools) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`cannot load ${url} (${r.status})`);
  const total = Number(r.headers.get('content-length')) || 0;
  const progress = $('progress');
  progress.hidden = false;
  progress.value = 0;
  const chunks = [];
  let received = 0;
  const [forReader, forBytes] = r.body.tee();
  const drawing = new ProgressiveDrawing($('canvas'));
  const reading = orvel
    .readStream(forReader, { ...pools, onBatch: (batch) => drawing.add(batch) })
    .catch(() => {});
  const source = forBytes.getReader();
  for (;;) {
    const { done, value } = await source.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    if (total) progress.value = received / total;
    setStatus('loading', `Reading ${url} ... ${received} of ${total || '?'} bytes`);
  }
  await reading;
  drawing.stop();
  progress.hidden = true;
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const c of chunks) {
    bytes.set(c, at);
    at += c.length;
  }
  return bytes;
}

async function main() {
  try {
    orvel = (await import(moduleUrl)).default;
    await orvel.ready();
  } catch (e) {
    showError(`The orvel package could not be loaded from ${moduleUrl} (make wasm builds it): ${e.message}`);
    return;
  }
  orvel.setLineSink(() => {});
  watchPointer();
  $('time').addEventListener('input', (ev) => replayTo(Number(ev.target.value) / Number(ev.target.max)));
  $('files').addEventListener('change', (ev) => openFiles(ev.target.files));
  const drop = $('drop');
  drop.addEventListener('dragover', (ev) => {
    ev.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (ev) => {
    ev.preventDefault();
    drop.classList.remove('over');
    openFiles(ev.dataTransfer.files);
  });
  const doc = params.get('doc');
  if (doc) await openUrl(doc);
  else setStatus('idle', 'No document.');
}

main();
