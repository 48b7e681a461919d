#!/usr/bin/env bash
# Every test of web/, once ./scripts/web has built it: the scaler's own C++
# tests built by emcc and run under Node (the SIMD build at its two levels,
# the portable build at its one), the package's Node tests, npm pack, and
# the sweep page in headless Chromium against scale-compare.
#   web/test/run.sh SCALE_COMPARE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scale_compare=$(realpath "$1")
cd "$root"

# WebAssembly here has no threads and 32-bit addresses: the tests of the
# worker pool's threads, of fork, of plans run on several threads and of
# planes past 2^31 samples cannot run there.
skipped=WorkerPool.ServesManyCallersAtOnce:WorkerPool.WorksInAChildAfterFork:*.RunsOnSeveralThreadsAtOnce:PlaneWalk.ScalesPlanesBeyondTwoGigasamples
for variant in wasm-simd wasm; do
  echo "C++ scaler tests, $variant build, under Node"
  node "build/$variant/tests/scaler_tests.js" --gtest_filter="-$skipped" --gtest_brief=1
done
(cd web && node --test test/)
web/test/pack_test.sh web
/usr/bin/python3 web/test/page_test.py "$scale_compare" scripts/with-xvfb web/dist data
