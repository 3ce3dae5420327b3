// ES module (browsers, bundlers, Node): the .wasm beside this file, fetched in
// browsers and read from disk in Node.
const wasmUrl = new URL('./orvel.wasm', import.meta.url);
const orvel = makeOrvel(createOrvelModule, async () => {
  if (typeof process === 'object' && process.versions && process.versions.node && wasmUrl.protocol === 'file:') {
    const fs = await import('node:fs/promises');
    return fs.readFile(wasmUrl);
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`orvel: cannot load ${wasmUrl} (${response.status})`);
  return response.arrayBuffer();
});
export default orvel;
export const { ready, read, events, write, writePage, toJson, fromJson, toSvg, stat, check } = orvel;
export const { setLineSink, takeLines } = orvel;
export const { IncrementalReader, readStream } = orvel;
export { OrvelError, TAG_TRACK, TAG_OUTLINE, strokeChannels };
