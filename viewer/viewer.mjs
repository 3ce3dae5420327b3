// The viewer page: opens a document and its pools (file input, drag and
// drop, or ?doc=URL with URL.images and URL.texts beside it), draws it
// (render.mjs), shows its summary and its events as a tree, and says what is
// wrong with a damaged one; draws the strokes' boxes, and erases with the
// pointer (the library's geometry). The package comes from the build
// (build/wasm/js/package), or from ?module=URL.
import { render } from './render.mjs';

const params = new URLSearchParams(location.search);
const moduleUrl = params.get('module') || '../build/wasm/js/package/index.mjs';
const $ = (id) => document.getElementById(id);
const MAX_EVENTS_SHOWN = 20000;

let orvel = null;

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

function valueText(e) {
  if (e.type === 'stroke') {
    const n = e.value.points.length / 2;
    return e.value.pressure ? `track, ${n} points` : `outline, ${n} points, ${e.value.verbs.length} verbs`;
  }
  if (e.type === 'bytes') {
    const hex = Array.from(e.value.subarray(0, 16), (b) => b.toString(16).padStart(2, '0')).join(' ');
    return `${e.value.length} bytes: ${hex}${e.value.length > 16 ? ' ...' : ''}`;
  }
  return String(e.value);
}

function showEvents(list) {
  const root = document.createElement('details');
  root.open = true;
  root.append(Object.assign(document.createElement('summary'), { textContent: 'document' }));
  const open = [root];
  let shown = 0;
  for (const e of list) {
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
      parent.append(Object.assign(document.createElement('div'), { textContent: `${e.tag}: ${valueText(e)}` }));
    }
  }
  $('events').replaceChildren(root);
}

// The document shown: its name, bytes, arrays and where the canvas puts it.
let current = null;
const ERASER_PIXELS = 6;
const BOX_COLOUR = '#00a0a0';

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

// The eraser's path (document coordinates) while the pointer is down.
let erasing = null;

function pointAt(ev) {
  const v = current.view;
  return [v.x0 + ev.offsetX / v.scale, v.y0 + ev.offsetY / v.scale];
}

// Erases along the path and shows the document that gives: the strokes cut
// into their pieces outside the eraser (the library's erase).
async function eraseAlong(path) {
  try {
    const page = orvel.erase(current.doc, path, ERASER_PIXELS / current.view.scale, { transformed: true });
    const w = orvel.writePage(page);
    await show(current.name, { document: w.data, images: w.images, texts: new Uint8Array(w.texts.buffer) });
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
  $('boxes').addEventListener('change', () => current && show(current.name, current.bytes));
}

async function show(name, bytes) {
  $('error').textContent = '';
  setStatus('loading', `Reading ${name} ...`);
  try {
    const doc = orvel.read(bytes.document, bytes);
    const view = await render(doc, $('canvas'), orvel.outline);
    current = { name, bytes, doc, view };
    if ($('boxes').checked) drawBoxes(doc, view);
    showSummary(summary(orvel.stat(bytes.document, { ...bytes, name })));
    showEvents(orvel.events(bytes.document, bytes));
    $('canvas').dataset.view = JSON.stringify(view);
    setStatus('ready', `${name}: ${doc.tag.length} strokes drawn.`);
  } catch (e) {
    $('stat').replaceChildren();
    $('events').replaceChildren();
    showError(`${name}: ${e.message}`);
  }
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
    images: images ? await asBytes(images) : new Uint8Array(0),
    texts: texts ? await asBytes(texts) : new Uint8Array(0),
  });
}

async function openUrl(url) {
  const fetchBytes = async (u, required) => {
    const r = await fetch(u);
    if (!r.ok) {
      if (required) throw new Error(`cannot load ${u} (${r.status})`);
      return new Uint8Array(0);
    }
    return asBytes(await r.blob());
  };
  try {
    const document = await fetchBytes(url, true);
    const [images, texts] = await Promise.all([fetchBytes(`${url}.images`, false), fetchBytes(`${url}.texts`, false)]);
    await show(url, { document, images, texts });
  } catch (e) {
    showError(e.message);
  }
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
