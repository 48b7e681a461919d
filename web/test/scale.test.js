// scale() against the closed form at both levels: the SIMD module and the
// portable one, each loaded as its own instance of the package.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { closedForm } from './closed_form.js';

const packageUrl = new URL('../dist/lib/index.js', import.meta.url);
// The package's version is the library's.
const { version: packageVersion } =
  JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
const simd = await import(`${packageUrl}?simd`);
const portable = await import(`${packageUrl}?portable`);
await simd.init();
await portable.init({ simd: false });
const levels = [simd, portable];

// A small generator, so that a failure can be replayed.
function random(seed) {
  let state = seed >>> 0;
  return (lowest, highest) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return lowest + (state % (highest - lowest + 1));
  };
}

function randomPixels(Samples, length, next) {
  const pixels = new Samples(length);
  const top = Samples === Uint16Array ? 65535 : 255;
  for (let i = 0; i < length; ++i) pixels[i] = next(0, top);
  return pixels;
}

test('each level names itself, and both give the library version', () => {
  assert.equal(simd.simdLevel(), 'wasm-simd128');
  assert.equal(portable.simdLevel(), 'portable');
  for (const level of levels) assert.equal(level.version(), packageVersion);
});

test('random sizes, channels, strides and sample types match the closed form', () => {
  const next = random(7);
  const factors = [0.5, 0.5, 0.3, 0.625, 0.75, 1.0, 3.0, NaN];
  for (let round = 0; round < 300; ++round) {
    const Samples = [Uint8Array, Uint8Array, Uint8ClampedArray, Uint16Array][round % 4];
    const channels = round % 3 === 0 ? 1 : next(1, 4);
    // Widths up to a few hundred, so that the SIMD groups and their windows
    // meet the ends of rows; heights kept small for the time.
    const width = next(1, round % 5 === 0 ? 400 : 70);
    const height = next(1, 40);
    const stride = width * channels + (round % 2 ? next(0, 9) : 0);
    const source = { width, height, channels, stride };
    const target = { width: next(1, round % 5 === 1 ? 400 : 90), height: next(1, 40),
                     midFactor: factors[round % factors.length] };
    const pixels = randomPixels(Samples, (height - 1) * stride + width * channels, next);
    const expected = closedForm(pixels, source, target);
    for (const level of levels) {
      const out = level.scale(pixels, source, target);
      assert.equal(out.constructor, Samples);
      assert.deepEqual(out, expected,
                       `${level.simdLevel()}: ${JSON.stringify({ ...source, target })} ${Samples.name}`);
    }
  }
});

test('the sweep\'s shapes: planes of a photograph down and back up', () => {
  const next = random(11);
  const pixels = randomPixels(Uint8Array, 640 * 480, next);
  const source = { width: 640, height: 480, channels: 1 };
  for (const [width, height] of [[320, 240], [212, 158], [636, 475], [1280, 960], [1600, 1200]]) {
    const target = { width, height };
    const expected = closedForm(pixels, source, target);
    const back = closedForm(expected, { width, height, channels: 1 }, { width: 640, height: 480 });
    for (const level of levels) {
      const scaled = level.scale(pixels, source, target);
      assert.deepEqual(scaled, expected, `${level.simdLevel()} to ${width} x ${height}`);
      assert.deepEqual(level.scale(scaled, { width, height, channels: 1 }, { width: 640, height: 480 }),
                       back, `${level.simdLevel()} back from ${width} x ${height}`);
    }
  }
});

test('out is written in place and returned; the rest of it stays', () => {
  const pixels = Uint8ClampedArray.from({ length: 5 * 3 * 4 }, (_, i) => (i * 37) % 256);
  const source = { width: 5, height: 3, channels: 4 };
  for (const level of levels) {
    const out = new Uint8ClampedArray(8 * 2 * 4 + 3).fill(7);
    const result = level.scale(pixels, source, { width: 8, height: 2, out });
    assert.equal(result, out);
    assert.deepEqual(out.subarray(0, 64), closedForm(pixels, source, { width: 8, height: 2 }));
    assert.deepEqual([...out.subarray(64)], [7, 7, 7]);
  }
});

test('large images grow the memory; one that cannot fit is a RangeError', () => {
  const next = random(3);
  const width = 3000, height = 2000, channels = 4;
  const pixels = randomPixels(Uint8Array, width * height * channels, next);
  const source = { width, height, channels };
  for (const level of levels) {
    const small = level.scale(pixels, source, { width: 61, height: 43 });
    assert.deepEqual(small, closedForm(pixels, source, { width: 61, height: 43 }));
    const big = level.scale(small, { width: 61, height: 43, channels }, { width, height });
    const expected = closedForm(small, { width: 61, height: 43, channels }, { width, height });
    assert.ok(big.every((sample, i) => sample === expected[i]), level.simdLevel());
    assert.throws(() => level.scale(small, { width: 61, height: 43, channels },
                                    { width: 40000, height: 40000 }),
                  { name: 'RangeError', message: /more than the module's memory/ });
    // And the module still works after the refusal.
    assert.deepEqual(level.scale(small, { width: 61, height: 43, channels }, { width: 9, height: 7 }),
                     closedForm(small, { width: 61, height: 43, channels }, { width: 9, height: 7 }));
  }
});

test('a shrink reads only its rows: rows left from an earlier, larger call do not show', () => {
  const next = random(19);
  for (const level of levels) {
    // Fills the kept buffer with other samples first.
    const wide = randomPixels(Uint8Array, 300 * 200 * 3, next);
    level.scale(wide, { width: 300, height: 200, channels: 3 }, { width: 7, height: 5 });
    for (const [height, dstHeight, midFactor] of [[200, 61, 0.5], [200, 100, 0.5], [200, 99, 0.75],
                                                  [197, 3, 0.5], [200, 1, 0.5], [200, 40, 3.0]]) {
      const source = { width: 120, height, channels: 3, stride: 365 };
      const pixels = randomPixels(Uint8Array, (height - 1) * 365 + 360, next);
      const target = { width: 50, height: dstHeight, midFactor };
      assert.deepEqual(level.scale(pixels, source, target), closedForm(pixels, source, target),
                       `${level.simdLevel()}: ${height} rows to ${dstHeight} at ${midFactor}`);
    }
  }
});

test('pixels of 2 to 4 samples halved, and scaled by other whole and near-whole factors', () => {
  const next = random(23);
  for (const channels of [2, 3, 4]) {
    for (const [width, dstWidth] of [[64, 32], [202, 101], [40, 20], [18, 9], [66, 33], [67, 33],
                                     [96, 32], [90, 18], [63, 64], [64, 63], [64, 43], [43, 64]]) {
      for (const Samples of [Uint8Array, Uint16Array]) {
        const source = { width, height: 6, channels };
        const pixels = randomPixels(Samples, width * 6 * channels, next);
        const target = { width: dstWidth, height: 3 };
        const expected = closedForm(pixels, source, target);
        for (const level of levels)
          assert.deepEqual(level.scale(pixels, source, target), expected,
                           `${level.simdLevel()}: ${width} to ${dstWidth} of ${channels} ${Samples.name}`);
      }
    }
  }
});
