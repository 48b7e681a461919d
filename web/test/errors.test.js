// Bad arguments: a TypeError or RangeError that names the argument and what
// was given, and nothing written into out.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const packageUrl = new URL('../dist/lib/index.js', import.meta.url);
// The package's version is the library's.
const { version: packageVersion } =
  JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));

test('every function but init throws before init', async () => {
  const fresh = await import(`${packageUrl}?fresh`);
  for (const call of [() => fresh.scale(new Uint8Array(1), { width: 1, height: 1, channels: 1 },
                                         { width: 1, height: 1 }),
                      () => fresh.simdLevel(), () => fresh.version()])
    assert.throws(call, /call and await init\(\)/);
  await fresh.init();
  await fresh.init();  // once is enough; again is harmless
  assert.equal(fresh.version(), packageVersion);
});

test('bad arguments throw, naming the argument and the value, and leave out alone', async () => {
  const bresenham = await import(packageUrl);
  await bresenham.init();
  const pixels = new Uint8Array(4 * 3 * 3);
  const source = { width: 4, height: 3, channels: 3 };
  const target = { width: 2, height: 2 };
  const cases = [
    // [pixels, source, target, error, message]
    [[1, 2, 3], source, target, TypeError, /pixels must be a Uint8Array.*got an Array of length 3/],
    [new Float32Array(36), source, target, TypeError, /pixels .*got a Float32Array of length 36/],
    [pixels, null, target, TypeError, /source must be an object, got null/],
    [pixels, source, 5, TypeError, /target must be an object, got 5/],
    [pixels, { ...source, width: 0 }, target, RangeError, /source.width must be from 1 .* got 0/],
    [pixels, { ...source, width: 2.5 }, target, TypeError, /source.width must be an integer, got 2.5/],
    [pixels, { ...source, height: '3' }, target, TypeError, /source.height .* got "3"/],
    [pixels, { ...source, channels: 5 }, target, RangeError, /source.channels must be from 1 to 4, got 5/],
    [pixels, { ...source, channels: undefined }, target, TypeError, /source.channels .* got undefined/],
    [pixels, { ...source, stride: 11 }, target, RangeError, /source.stride must be from 12 .* got 11/],
    [pixels, { ...source, stride: 13 }, target, RangeError, /pixels must hold .* 38 samples, got 36/],
    [pixels.subarray(1), source, target, RangeError, /pixels must hold .* 36 samples, got 35/],
    [pixels, source, { ...target, height: -1 }, RangeError, /target.height must be from 1 .* got -1/],
    [pixels, source, { ...target, width: 2 ** 31 }, RangeError, /target.width .* got 2147483648/],
    [pixels, source, { ...target, midFactor: '0.5' }, TypeError, /target.midFactor must be a number, got "0.5"/],
    [pixels, source, { ...target, out: new Uint16Array(12) }, TypeError, /target.out must have the samples of pixels .* got a Uint16Array/],
    [pixels, source, { ...target, out: new Uint8Array(11) }, RangeError, /target.out must hold .* 12 samples, got 11/],
  ];
  for (const [given, from, to, error, message] of cases) {
    const out = to.out ?? new Uint8Array(64).fill(9);
    const copy = out.slice();
    assert.throws(() => bresenham.scale(given, from, typeof to === 'object' ? { ...to, out } : to),
                  (thrown) => thrown instanceof error && message.test(thrown.message),
                  `${message}`);
    assert.deepEqual(out, copy, `${message} wrote into out`);
  }
  assert.throws(() => bresenham.init('simd'), { name: 'TypeError', message: /options .* got "simd"/ });
});
