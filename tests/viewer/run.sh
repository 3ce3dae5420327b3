#!/usr/bin/env bash
# The viewer's browser tests: playwright-core from npm (no browser download;
# Debian's Chromium is driven) into WORK_DIR, then node --test.
#   run.sh PACKAGE_DIR WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
export npm_config_cache="$work/npm-cache" npm_config_userconfig="$work/npmrc" npm_config_update_notifier=false \
    npm_config_fund=false npm_config_audit=false PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f "$work/node_modules/playwright-core/package.json" ] || [ ! -f "$work/node_modules/ws/package.json" ]; then
    echo '{ "name": "orvel-browser-tests", "version": "1.0.0", "private": true }' >"$work/package.json"
    # ws: the live session test's WebSocket server.
    (cd "$work" && npm install --silent --no-save playwright-core@1 ws@8)
fi
command -v chromium >/dev/null || { echo "run.sh: chromium not found (scripts/install-deps wasm)" >&2; exit 1; }
ORVEL_JS_PACKAGE="$package" ORVEL_PLAYWRIGHT="$work" ORVEL_SHOTS="$work/screenshots" \
    node --test "$here/viewer.test.mjs" "$here/live.test.mjs"
