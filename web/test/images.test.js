// Images kept in the module's memory: scaleImage() against the closed form
// at both levels, the views of their samples, and its errors.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { closedForm } from './closed_form.js';

const packageUrl = new URL('../dist/lib/index.js', import.meta.url);
const simd = await import(`${packageUrl}?images-simd`);
const portable = await import(`${packageUrl}?images-portable`);
await simd.init();
await portable.init({ simd: false });
const levels = [simd, portable];

test('scaleImage gives what scale gives, for random sizes, channels and sample types', () => {
  let state = 5;
  const next = (lowest, highest) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return lowest + (state % (highest - lowest + 1));
  };
  for (let round = 0; round < 60; ++round) {
    const Samples = [Uint8Array, Uint8ClampedArray, Uint16Array][round % 3];
    const channels = next(1, 4);
    const shape = { width: next(1, 300), height: next(1, 30), channels };
    const size = { width: next(1, 300), height: next(1, 30), channels };
    const midFactor = [0.5, 0.75, NaN][round % 3];
    const pixels = Samples.from({ length: shape.width * shape.height * channels },
                                () => next(0, Samples === Uint16Array ? 65535 : 255));
    const expected = closedForm(pixels, shape, { ...size, midFactor });
    for (const level of levels) {
      const source = level.createImage(shape, Samples);
      const target = level.createImage(size, Samples);
      source.pixels.set(pixels);
      assert.equal(level.scaleImage(source, target, { midFactor }), target);
      assert.equal(target.pixels.constructor, Samples);
      assert.deepEqual(target.pixels, expected, `${level.simdLevel()} ${JSON.stringify({ shape, size })}`);
      source.free();
      target.free();
    }
  }
});

test('an image reports its shape, starts at zero, and keeps its samples while memory grows', () => {
  for (const level of levels) {
    const image = level.createImage({ width: 3, height: 2, channels: 2 });
    assert.deepEqual([image.width, image.height, image.channels], [3, 2, 2]);
    assert.deepEqual([...image.pixels], new Array(12).fill(0));
    image.pixels.set([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    const large = level.createImage({ width: 4000, height: 3000, channels: 4 });
    assert.deepEqual([...image.pixels], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    large.free();
    image.free();
    image.free();  // again is harmless
  }
});

test('bad images and options throw, naming what was given', () => {
  const image = simd.createImage({ width: 4, height: 4, channels: 3 });
  const four = simd.createImage({ width: 2, height: 2, channels: 4 });
  const wide = simd.createImage({ width: 2, height: 2, channels: 3 }, Uint16Array);
  const freed = simd.createImage({ width: 1, height: 1, channels: 3 });
  freed.free();
  const other = portable.createImage({ width: 2, height: 2, channels: 3 });
  const cases = [
    [() => simd.createImage({ width: 0, height: 1, channels: 1 }), RangeError, /shape.width must be from 1 .* got 0/],
    [() => simd.createImage({ width: 1, height: 1, channels: 5 }), RangeError, /shape.channels must be from 1 to 4, got 5/],
    [() => simd.createImage(null), TypeError, /shape must be an object, got null/],
    [() => simd.createImage({ width: 1, height: 1, channels: 1 }, Float32Array), TypeError, /Samples must be .* got Float32Array/],
    [() => simd.createImage({ width: 60000, height: 60000, channels: 4 }), RangeError, /more than the module's memory/],
    [() => simd.scaleImage(new Uint8Array(48), image), TypeError, /source must be an image of createImage\(\), got a Uint8Array/],
    [() => simd.scaleImage(image, freed), TypeError, /target must be an image .* got a freed image/],
    [() => freed.pixels, TypeError, /got a freed image/],
    [() => simd.scaleImage(image, four), RangeError, /target.channels must be source.channels \(3\), got 4/],
    [() => simd.scaleImage(image, wide), TypeError, /target must have the samples of source \(Uint8Array\), got Uint16Array/],
    [() => simd.scaleImage(image, image), RangeError, /two images, got the same one/],
    // An image of another instance of the package, with its own memory.
    [() => simd.scaleImage(image, other), TypeError, /target must be an image of createImage\(\), got a ScalerImage/],
  ];
  for (const [call, error, message] of cases)
    assert.throws(call, (thrown) => thrown instanceof error && message.test(thrown.message), `${message}`);
  const target = simd.createImage({ width: 2, height: 2, channels: 3 });
  assert.throws(() => simd.scaleImage(image, target, { midFactor: '1' }),
                { name: 'TypeError', message: /options.midFactor must be a number, got "1"/ });
  for (const each of [image, four, wide, other, target]) each.free();
});
