// bresenham-scaler against OpenCV.js's cv.resize INTER_NEAREST in Node, on
// the same pixels, 3- and 4-channel, at the sweep's size classes (those of
// bench/scale_bench.cpp), with the ratios from this one run, two ways:
//   from arrays: scale() from a JavaScript array into one, against the same
//     with OpenCV.js (its Mats made once; the pixels copied into the
//     source Mat's memory, cv.resize, the result copied out);
//   in memory: scaleImage() between images of createImage(), against
//     cv.resize between Mats, the pixels already in each module's memory.
// And the in-memory call against the native library at the level that
// NATIVE_TIMING runs (BRESENHAM_SCALER_SIMD=avx2).
//   node bench/bench.mjs [NATIVE_TIMING]
import { execFileSync } from 'node:child_process';

import cvModule from '@techstark/opencv-js';

import { createImage, init, scale, scaleImage, simdLevel, version } from '../dist/lib/index.js';

function sizeClasses() {
  const cases = [];
  for (const [fw, fh] of [[640, 480], [1920, 1080]]) {
    for (const percent of [50, 33, 99, 200, 250, 499, 500]) {
      const w = Math.floor(fw * percent / 100);
      const width = 4 * Math.floor((w + 1) / 4), height = Math.floor(fh * percent / 100);
      cases.push([fw, fh, width, height], [width, height, fw, fh]);
    }
  }
  // The 499 % round trip of a 1920 x 1280 photograph.
  cases.push([1920, 1280, 9580, 6387], [9580, 6387, 1920, 1280]);
  return cases;
}

// The best time of a call in milliseconds: the fastest of 5 rounds, each
// of as many calls as fit in about 0.1 s.
function best(call) {
  call();
  let started = performance.now();
  call();
  const once = performance.now() - started;
  const calls = Math.max(1, Math.floor(100 / Math.max(once, 1e-3)));
  let fastest = Infinity;
  for (let round = 0; round < 5; ++round) {
    started = performance.now();
    for (let i = 0; i < calls; ++i) call();
    fastest = Math.min(fastest, (performance.now() - started) / calls);
  }
  return fastest;
}

let cv = cvModule;
if (cv instanceof Promise) cv = await cv;
else if (!cv.Mat) await new Promise((resolve) => { cv.onRuntimeInitialized = resolve; });
await init();

const cases = sizeClasses().flatMap((size) => [3, 4].map((channels) => [...size, channels]));
const nativeTiming = process.argv[2];
const native = new Map();
let nativeLevel = null;
if (nativeTiming) {
  const lines = execFileSync(nativeTiming, {
    input: cases.map((c) => c.join(' ')).join('\n') + '\n',
    env: { ...process.env, BRESENHAM_SCALER_SIMD: 'avx2' },
    maxBuffer: 1 << 20,
  }).toString().trim().split('\n');
  nativeLevel = lines.shift().split(' ')[1];
  for (const line of lines) {
    const fields = line.split(' ');
    native.set(fields.slice(0, 5).join(' '), Number(fields[5]));
  }
}

const cvVersion = cv.getBuildInformation().match(/Version control:\s*(\S+)/)?.[1] ?? '?';
console.log(`bresenham-scaler ${version()} (${simdLevel()}) against OpenCV.js ${cvVersion} ` +
            `cv.resize INTER_NEAREST, Node ${process.versions.node}` +
            (nativeLevel ? `; native library at ${nativeLevel}` : ''));
console.log('from arrays: scale() / (copy in, cv.resize, copy out); in memory: scaleImage() / cv.resize');
console.log(['source', 'target', 'ch', 'scale ms', 'cv.js ms', 'ratio', 'image ms', 'Mat ms', 'ratio',
             ...(nativeLevel ? ['native ms', 'wasm/native'] : [])]
  .map((h, i) => h.padStart(i < 2 ? 11 : 9)).join(' '));
let worstArrays = 0, worstMemory = 0;
for (const [sw, sh, dw, dh, channels] of cases) {
  const pixels = new Uint8Array(sw * sh * channels);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (i * 2654435761) >>> 24;
  const out = new Uint8Array(dw * dh * channels);
  const source = { width: sw, height: sh, channels };
  const target = { width: dw, height: dh, out };
  const ours = best(() => scale(pixels, source, target));
  const from = createImage(source);
  from.pixels.set(pixels);
  const into = createImage({ width: dw, height: dh, channels });
  const oursInMemory = best(() => scaleImage(from, into));
  from.free();
  into.free();

  const type = channels === 3 ? cv.CV_8UC3 : cv.CV_8UC4;
  const src = new cv.Mat(sh, sw, type);
  const dst = new cv.Mat(dh, dw, type);
  const dsize = new cv.Size(dw, dh);
  const theirs = best(() => {
    src.data.set(pixels);
    cv.resize(src, dst, dsize, 0, 0, cv.INTER_NEAREST);
    out.set(dst.data);
  });
  const theirsInMemory = best(() => cv.resize(src, dst, dsize, 0, 0, cv.INTER_NEAREST));
  src.delete();
  dst.delete();

  worstArrays = Math.max(worstArrays, ours / theirs);
  worstMemory = Math.max(worstMemory, oursInMemory / theirsInMemory);
  const row = [`${sw}x${sh}`.padStart(11), `${dw}x${dh}`.padStart(11), String(channels).padStart(9),
               ...[ours, theirs, ours / theirs, oursInMemory, theirsInMemory, oursInMemory / theirsInMemory]
                 .map((value, i) => value.toFixed(i % 3 === 2 ? 2 : 3).padStart(9))];
  const key = [sw, sh, dw, dh, channels].join(' ');
  if (native.has(key))
    row.push(native.get(key).toFixed(3).padStart(9), (oursInMemory / native.get(key)).toFixed(2).padStart(9));
  console.log(row.join(' '));
}
console.log(`worst ratio from arrays: ${worstArrays.toFixed(2)}, in memory: ${worstMemory.toFixed(2)} ` +
            '(target: at or below 1.00)');
