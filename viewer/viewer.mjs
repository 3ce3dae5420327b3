// The viewer page: opens a document and its pools (file input, drag and
// drop, or ?doc=URL with URL.images and URL.texts beside it), draws it
// (render.mjs), shows its summary and its events as a tree, and says what is
// wrong with a damaged one. The package comes from the build
// (build/wasm/js/package), or from ?module=URL.
import { ProgressiveDrawing } from './progressive.mjs';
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

async function show(name, bytes) {
  $('error').textContent = '';
  setStatus('loading', `Reading ${name} ...`);
  try {
    const doc = orvel.read(bytes.document, bytes);
    const view = await render(doc, $('canvas'));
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
