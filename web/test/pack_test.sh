#!/usr/bin/env bash
# `npm pack` makes a tarball that installs offline into an empty folder,
# and the installed package works there from Node and from a page.
#   pack_test.sh WEB_DIR
set -euo pipefail
web=$(cd "$1" && pwd)
work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$web" && npm pack --silent --pack-destination "$work" >/dev/null)
tarball=$(ls "$work"/bresenham-scaler-*.tgz)
# What npm's page shows: the README for npm users, the licence (the
# project's MIT LICENSE, named in package.json), beside the code.
listing=$(tar -tzf "$tarball" | sort)
for file in package/README.md package/LICENSE package/package.json package/dist/lib/index.js; do
  grep -qxF "$file" <<<"$listing" || { echo "the tarball lacks $file: $listing" >&2; exit 1; }
done
tar -xzOf "$tarball" package/LICENSE | cmp -s - "$web/../LICENSE" ||
  { echo "the tarball's LICENSE is not the project's" >&2; exit 1; }
[ "$(tar -xzOf "$tarball" package/package.json | node -p 'JSON.parse(require("fs").readFileSync(0)).license')" = MIT ] ||
  { echo "package.json does not say MIT" >&2; exit 1; }
[ ! -e "$web/LICENSE" ] || { echo "npm pack left web/LICENSE behind" >&2; exit 1; }
mkdir "$work/app"
cd "$work/app"
npm init -y >/dev/null
npm install --offline --no-audit --no-fund --loglevel=error "$tarball"
[ ! -e node_modules/@techstark ] || { echo "a development dependency was installed" >&2; exit 1; }

cat > check.mjs <<'JS'
import { init, scale, simdLevel, version } from 'bresenham-scaler';
await init();
const out = scale(new Uint8Array([0, 100, 200, 50]), { width: 2, height: 2, channels: 1 },
                  { width: 1, height: 1 });
console.log(`${version()} ${simdLevel()} ${out.join(',')}`);
JS
got=$(node check.mjs)
version=$(node -p "require('$web/package.json').version")
[ "$got" = "$version wasm-simd128 87" ] || { echo "from Node: $got" >&2; exit 1; }

# A page that imports the installed package as an ES module, over HTTP.
cat > index.html <<'HTML'
<!doctype html><title>loading</title>
<script type="module">
import { init, scale, simdLevel } from './node_modules/bresenham-scaler/dist/lib/index.js';
await init();
const out = scale(new Uint8ClampedArray([10, 20, 30, 40]), { width: 4, height: 1, channels: 1 },
                  { width: 2, height: 1 });
document.title = `${simdLevel()} ${out.join(',')}`;
</script>
HTML
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
title=$(chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --virtual-time-budget=10000 \
  --dump-dom "http://127.0.0.1:$port/index.html" 2>/dev/null | grep -o '<title>[^<]*' || true)
[ "$title" = "<title>wasm-simd128 10,30" ] || { echo "from a page: $title" >&2; exit 1; }
echo "npm pack: $(basename "$tarball") installs offline and works from Node and from a page"
