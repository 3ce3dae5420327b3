// The npm package as an ES module: the same interface as require() gives.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const { packageDir, smallDocument } = require('./support.cjs');

test('import gives ready, read, events and write, and reads the tool\'s document', async () => {
  const orvel = await import(pathToFileURL(join(packageDir, 'index.mjs')).href);
  await orvel.ready();
  assert.equal(orvel.default.read, orvel.read);
  const small = smallDocument();
  const doc = orvel.read(small.data, small);
  // Tracks, outlines and bare points, as the bulk reader gives them.
  assert.deepEqual(Array.from(doc.tag), [84, 83, 84, 50]);
  assert.deepEqual(orvel.write(doc).images, small.images);
  assert.throws(() => orvel.read(small.data.slice(1)), orvel.OrvelError);
});

test('import names every function the types declare', async () => {
  const orvel = await import(pathToFileURL(join(packageDir, 'index.mjs')).href);
  await orvel.ready();
  for (const name of ['read', 'events', 'write', 'writePage', 'strokeChannels', 'toJson', 'fromJson', 'toSvg', 'stat', 'check', 'setLineSink', 'takeLines']) {
    assert.equal(typeof orvel[name], 'function', name);
    assert.equal(orvel[name], orvel.default[name], name);
  }
});
