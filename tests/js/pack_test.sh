#!/usr/bin/env bash
# The npm package as a user gets it: `npm pack` of the assembled package, the
# tarball installed into an empty folder, then used from require, from import
# and from TypeScript (tsc, from the npm registry, with the package's types).
#   pack_test.sh PACKAGE_DIR WORK_DIR
set -euo pipefail
package=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work/pack" "$work/app"
work=$(cd "$work" && pwd)
# npm's cache and configuration stay in the work folder.
export npm_config_cache="$work/npm-cache" npm_config_userconfig="$work/npmrc" npm_config_update_notifier=false \
    npm_config_fund=false npm_config_audit=false
tarball=$(cd "$work/pack" && npm pack --silent "$package" | tail -n 1)
echo "pack_test: $tarball"
tar -tzf "$work/pack/$tarball" | sort
# The licence: its text in the tarball, its SPDX identifier in the manifest
# (grep reads to the end: with -q it may stop early, and tar's SIGPIPE would
# fail the pipe).
tar -tzf "$work/pack/$tarball" | grep -x 'package/LICENSE' >/dev/null || { echo "pack_test: no LICENSE in the tarball" >&2; exit 1; }
tar -xzOf "$work/pack/$tarball" package/package.json | grep '"license": "Apache-2.0"' >/dev/null ||
    { echo "pack_test: package.json does not say Apache-2.0" >&2; exit 1; }
cd "$work/app"
cat >package.json <<'JSON'
{ "name": "orvel-pack-check", "version": "1.0.0", "private": true }
JSON
npm install --silent --no-save "$work/pack/$tarball" typescript@5
cat >check.cjs <<'JS'
const orvel = require('orvel');
orvel.ready().then(() => {
  const { data } = orvel.write({ tree: [{ kind: 'value', tag: 100, type: 'int', value: 300 }] });
  const doc = orvel.read(data);
  if (doc.tree[0].value !== 300) throw new Error('require: wrong value');
  console.log('require: ok');
});
JS
cat >check.mjs <<'JS'
import orvel, { ready, read, write, writePage, strokeChannels } from 'orvel';
await ready();
const { data } = write({ tree: [{ kind: 'value', tag: 100, type: 'int', value: 300 }] });
if (read(data).tree[0].value !== 300 || orvel.read !== read) throw new Error('import: wrong value');
if (orvel.writePage !== writePage || orvel.strokeChannels !== strokeChannels) throw new Error('import: names');
console.log('import: ok');
JS
cat >check.ts <<'TS'
import orvel, { OrvelError, type Document, type Page, type Channel, type Fit, type StrokeChannel } from 'orvel';
async function main(): Promise<void> {
  await orvel.ready();
  const written = orvel.write({ tree: [{ kind: 'value', tag: 100, type: 'int', value: 300 }] });
  const doc: Document = orvel.read(written.data, { images: written.images, texts: written.texts });
  const strokes: number = doc.offsets.length - 1;
  const page: Page = { points: Float32Array.of(1, 2), offsets: Uint32Array.of(0, 1), tag: Uint8Array.of(50) };
  const bare: Uint8Array = orvel.writePage(page).data;
  const views: Float32Array = orvel.read(bare, { copy: false }).points;
  const text: string = orvel.toJson(bare, { name: 'bare.orvel' });
  const timed: Page = { ...page, points: [1e6, -3], channels: [{ name: 'T', kind: 'int32', units: 's', scale: 0.001,
    values: [0], offsets: [0, 1], origins: [1700000000000n] }] };
  const fitted = orvel.writePage(timed, { fit: true });
  const fit: Fit = fitted.fit;
  const channels: Channel[] = orvel.read(fitted.data).channels;
  const t: StrokeChannel = orvel.strokeChannels(orvel.read(fitted.data), 0).T;
  const origin: bigint = t.origin + channels[0].origins[0];
  if (fit.step <= 0 || origin !== 3400000000000n) throw new Error('tsc: wrong channel');
  const whole: boolean = orvel.check(orvel.fromJson(text).data).whole && orvel.stat(bare).length > 0;
  try {
    orvel.read(new Uint8Array([1, 2, 3]));
  } catch (e) {
    if (!(e instanceof OrvelError)) throw e;
    const at: number | null = e.offset;
    const where: 'document' | 'images' | null = e.offsetIn;
    console.log('tsc: ok', strokes, at, where, views.length, whole, orvel.toSvg(bare).length);
  }
}
void main();
TS
cat >tsconfig.json <<'JSON'
{ "compilerOptions": { "strict": true, "module": "node16", "moduleResolution": "node16", "target": "es2020",
  "noEmit": true }, "files": ["check.ts"] }
JSON
node check.cjs
node check.mjs
npx --no-install tsc -p tsconfig.json
echo "pack_test: tsc: ok"
