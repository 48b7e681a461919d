// The scaler's C interface for JavaScript: checks the arguments, copies the
// source rows that the call reads into the module's memory, calls
// bresenhamScalePixels (or its 16-bit twin) and copies the result out; or
// scales images that live in the module's memory, with no copy at all.
import { portableModule, simdModule } from './modules.js';

const OK = 0;
const OUT_OF_MEMORY = -7;
// What 32-bit addresses reach, less room for the stack and line buffers.
const MAX_BYTES = 2 ** 32 - 2 ** 26;

let instance = null;
let loading = null;
// The buffers of scale(), kept from call to call and grown when too small.
const held = { source: { pointer: 0, bytes: 0 }, target: { pointer: 0, bytes: 0 } };

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The module is standalone: its only imports are the few WASI calls that
// the C library links, none of which a scaling call reaches but the
// environment (empty here: no BRESENHAM_SCALER_SIMD in a browser).
function wasiImports(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    environ_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return 0;
    },
    environ_get() { return 0; },
    clock_time_get() { return 52; },  // ENOSYS: the scaler reads no clock
    proc_exit(code) { throw new Error(`bresenham-scaler: the module exited with ${code}`); },
  };
}

function text(exports, pointer) {
  const bytes = new Uint8Array(exports.memory.buffer, pointer >>> 0);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

/**
 * Compiles the module once: the SIMD build where the engine validates it,
 * the portable build otherwise (or when options.simd is false).
 */
export function init(options = {}) {
  if (options === null || typeof options !== 'object')
    throw new TypeError(`options must be an object, got ${describe(options)}`);
  if (instance || loading) return loading ?? Promise.resolve();
  const simdBytes = bytesOf(simdModule);
  const useSimd = options.simd !== false && WebAssembly.validate(simdBytes);
  const bytes = useSimd ? simdBytes : bytesOf(portableModule);
  let exports = null;
  loading = WebAssembly.instantiate(bytes, {
    wasi_snapshot_preview1: wasiImports(() => exports.memory),
    env: { emscripten_notify_memory_growth() {} },  // views are made anew after every call
  }).then(({ instance: made }) => {
    exports = made.exports;
    if (exports._initialize) exports._initialize();
    instance = made;
  }, (error) => {
    loading = null;
    throw error;
  });
  return loading;
}

function module() {
  if (!instance) throw new Error('bresenham-scaler: call and await init() before using it');
  return instance.exports;
}

/** The kernels in use: "wasm-simd128" or "portable". */
export function simdLevel() {
  const exports = module();
  return text(exports, exports.bresenhamScalerSimdLevel());
}

/** The library's version, as the C interface gives it. */
export function version() {
  const exports = module();
  return text(exports, exports.bresenhamScalerVersion());
}

function describe(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return `an Array of length ${value.length}`;
  if (ArrayBuffer.isView(value)) return `a ${value.constructor.name} of length ${value.length}`;
  if (typeof value === 'object') return value.constructor ? `a ${value.constructor.name}` : 'an object';
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'bigint') return `${value}n`;
  return String(value);
}

function checkObject(value, name) {
  if (value === null || typeof value !== 'object' || ArrayBuffer.isView(value))
    throw new TypeError(`${name} must be an object, got ${describe(value)}`);
}

function checkInteger(value, name, lowest, highest) {
  if (typeof value !== 'number' || !Number.isInteger(value))
    throw new TypeError(`${name} must be an integer, got ${describe(value)}`);
  if (value < lowest || value > highest)
    throw new RangeError(`${name} must be from ${lowest} to ${highest}, got ${value}`);
}

function sampleKind(pixels, name) {
  if (pixels instanceof Uint8Array || pixels instanceof Uint8ClampedArray) return 1;
  if (pixels instanceof Uint16Array) return 2;
  throw new TypeError(
    `${name} must be a Uint8Array, Uint8ClampedArray or Uint16Array, got ${describe(pixels)}`);
}

/**
 * Scales interleaved pixels. source: { width, height, channels, stride? }
 * (stride in samples, at least width x channels); target: { width, height,
 * midFactor?, out? }. Returns a packed array of the pixels' own type, or
 * `out` written in place.
 */
export function scale(pixels, source, target) {
  const exports = module();
  const sampleBytes = sampleKind(pixels, 'pixels');
  checkObject(source, 'source');
  checkObject(target, 'target');
  const INT_MAX = 2 ** 31 - 1;
  checkInteger(source.width, 'source.width', 1, INT_MAX);
  checkInteger(source.height, 'source.height', 1, INT_MAX);
  checkInteger(source.channels, 'source.channels', 1, 4);
  checkInteger(target.width, 'target.width', 1, INT_MAX);
  checkInteger(target.height, 'target.height', 1, INT_MAX);
  const { width, height, channels } = source;
  const row = width * channels;
  const stride = source.stride ?? row;
  checkInteger(stride, 'source.stride', row, INT_MAX);
  const midFactor = target.midFactor ?? 0.5;
  if (typeof midFactor !== 'number')
    throw new TypeError(`target.midFactor must be a number, got ${describe(midFactor)}`);
  const needed = (height - 1) * stride + row;
  if (pixels.length < needed)
    throw new RangeError(`pixels must hold (source.height - 1) x stride + width x channels = ` +
                         `${needed} samples, got ${pixels.length}`);
  const samples = target.width * channels * target.height;
  let out = target.out;
  if (out !== undefined) {
    if (sampleKind(out, 'target.out') !== sampleBytes)
      throw new TypeError(`target.out must have the samples of pixels (a ${pixels.constructor.name}),` +
                          ` got ${describe(out)}`);
    if (out.length < samples)
      throw new RangeError(`target.out must hold target.width x channels x target.height = ` +
                           `${samples} samples, got ${out.length}`);
  }
  const sourceBytes = needed * sampleBytes;
  const targetBytes = samples * sampleBytes;
  if (sourceBytes + targetBytes > MAX_BYTES)
    throw new RangeError(`the images take ${sourceBytes + targetBytes} bytes, more than the ` +
                         `module's memory can hold (${MAX_BYTES})`);

  let src = reserve(exports, held.source, sourceBytes);
  let dst = src && reserve(exports, held.target, targetBytes);
  if (!src || !dst) {
    // The buffers kept from larger calls may be what stands in the way.
    release(exports);
    src = reserve(exports, held.source, sourceBytes);
    dst = src && reserve(exports, held.target, targetBytes);
  }
  if (!src || !dst)
    throw new RangeError(`the images take ${sourceBytes + targetBytes} bytes, more than the ` +
                         `module's memory could grow to`);
  const Samples = sampleBytes === 1 ? Uint8Array : Uint16Array;
  const input = pixels instanceof Uint8ClampedArray
    ? new Uint8Array(pixels.buffer, pixels.byteOffset, needed) : pixels;
  const memory = new Samples(exports.memory.buffer, src, needed);
  // Rows that the call does not read keep whatever an earlier call left.
  for (const [first, end] of rowsRead(height, target.height, midFactor)) {
    const from = first * stride, to = (end - 1) * stride + row;
    memory.set(input.subarray(from, to), from);
  }
  const call = sampleBytes === 1 ? exports.bresenhamScalePixels : exports.bresenhamScalePixels16;
  const code = call(dst, target.width * channels, src, stride, width, height, target.width,
                    target.height, channels, midFactor);
  check(exports, code);
  // The memory may have grown during the call: a new view of it.
  const result = new Samples(exports.memory.buffer, dst, samples);
  if (out === undefined) out = new pixels.constructor(samples);
  if (out instanceof Uint8ClampedArray)
    new Uint8Array(out.buffer, out.byteOffset, samples).set(result);
  else
    out.set(result);
  return out;
}

function check(exports, code) {
  if (code === OUT_OF_MEMORY)
    throw new RangeError('the images and the line buffers do not fit in the module\'s memory');
  if (code !== OK)
    throw new Error(`bresenham-scaler: ${text(exports, exports.bresenhamScalerErrorText(code))}`);
}

// A buffer of at least `bytes` in the module's memory, kept in `buffer`;
// 0 when the memory cannot grow to it.
function reserve(exports, buffer, bytes) {
  if (buffer.bytes >= bytes) return buffer.pointer;
  if (buffer.pointer) exports.free(buffer.pointer);
  buffer.bytes = 0;
  // Addresses past 2 GB come back as negative i32s.
  buffer.pointer = exports.malloc(bytes) >>> 0;
  if (buffer.pointer) buffer.bytes = bytes;
  return buffer.pointer;
}

function release(exports) {
  for (const buffer of [held.source, held.target]) {
    if (buffer.pointer) exports.free(buffer.pointer);
    buffer.pointer = buffer.bytes = 0;
  }
}

// The source rows that scaling srcLength rows to dstLength reads, as runs
// [first, end): the library's walk down the plane (its row under each
// destination row, and the row below where that one averages), stepped as
// the library steps it so that no product passes 2^53.
function rowsRead(srcLength, dstLength, midFactor) {
  // Every row, when the rows keep or gain length.
  if (dstLength >= srcLength) return [[0, srcLength]];
  const factor = Math.fround(midFactor) >= 0.5 ? Math.fround(midFactor) : 0.5;
  const product = dstLength * factor;
  const threshold = product >= 2 ** 31 - 1 ? Infinity : Math.floor(product);
  const whole = Math.floor(srcLength / dstLength), fractionStep = srcLength % dstLength;
  const carryAt = dstLength - fractionStep;
  const runs = [];
  let position = 0, fraction = 0;
  for (let y = 0; y < dstLength; ++y) {
    const end = position + (fraction >= threshold ? 2 : 1);
    const last = runs[runs.length - 1];
    if (last && position <= last[1]) last[1] = Math.max(last[1], end);
    else runs.push([position, end]);
    position += whole;
    if (fraction >= carryAt) {
      fraction -= carryAt;
      ++position;
    } else {
      fraction += fractionStep;
    }
  }
  return runs;
}

// Images in the module's memory: the samples stay there between calls, as a
// video frame would, so that scaleImage() copies nothing in or out.
const liveImages = new WeakMap();  // image -> its buffer and shape
const freeOnCollect = new FinalizationRegistry(({ exports, pointer }) => exports.free(pointer));

class ScalerImage {
  constructor(state) {
    liveImages.set(this, state);
    freeOnCollect.register(this, { exports: state.exports, pointer: state.pointer }, this);
  }
  get width() { return imageState(this, 'this').width; }
  get height() { return imageState(this, 'this').height; }
  get channels() { return imageState(this, 'this').channels; }
  /** A view of the packed samples, made anew on each read: growing the memory detaches older views. */
  get pixels() {
    const { exports, pointer, Samples, samples } = imageState(this, 'this');
    return new Samples(exports.memory.buffer, pointer, samples);
  }
  /** Gives the memory back; the image is unusable after it. */
  free() {
    const state = liveImages.get(this);
    if (!state) return;
    liveImages.delete(this);
    freeOnCollect.unregister(this);
    state.exports.free(state.pointer);
  }
}

function imageState(image, name) {
  const state = image instanceof ScalerImage ? liveImages.get(image) : undefined;
  if (!state) {
    const what = image instanceof ScalerImage ? 'a freed image' : describe(image);
    throw new TypeError(`${name} must be an image of createImage(), got ${what}`);
  }
  return state;
}

/**
 * An image of { width, height, channels } packed samples in the module's
 * memory, of the given type (Uint8Array by default, Uint8ClampedArray or
 * Uint16Array), its samples zero.
 */
export function createImage(shape, Samples = Uint8Array) {
  const exports = module();
  checkObject(shape, 'shape');
  const INT_MAX = 2 ** 31 - 1;
  checkInteger(shape.width, 'shape.width', 1, INT_MAX);
  checkInteger(shape.height, 'shape.height', 1, INT_MAX);
  checkInteger(shape.channels, 'shape.channels', 1, 4);
  if (Samples !== Uint8Array && Samples !== Uint8ClampedArray && Samples !== Uint16Array)
    throw new TypeError(`Samples must be Uint8Array, Uint8ClampedArray or Uint16Array, got ` +
                        `${typeof Samples === 'function' ? Samples.name : describe(Samples)}`);
  const { width, height, channels } = shape;
  const samples = width * channels * height;
  const bytes = samples * Samples.BYTES_PER_ELEMENT;
  if (bytes > MAX_BYTES)
    throw new RangeError(`the image takes ${bytes} bytes, more than the module's memory can ` +
                         `hold (${MAX_BYTES})`);
  let pointer = exports.malloc(bytes) >>> 0;
  if (!pointer) {
    release(exports);
    pointer = exports.malloc(bytes) >>> 0;
  }
  if (!pointer)
    throw new RangeError(`the image takes ${bytes} bytes, more than the module's memory could ` +
                         `grow to`);
  new Uint8Array(exports.memory.buffer, pointer, bytes).fill(0);
  return new ScalerImage({ exports, pointer, width, height, channels, Samples, samples });
}

/**
 * Scales image `source` into image `target` (of the same channels and
 * sample width), both from createImage(), as scale() would; returns target.
 */
export function scaleImage(source, target, options = {}) {
  const exports = module();
  const from = imageState(source, 'source');
  const to = imageState(target, 'target');
  checkObject(options, 'options');
  if (source === target) throw new RangeError('source and target must be two images, got the same one');
  if (from.channels !== to.channels)
    throw new RangeError(`target.channels must be source.channels (${from.channels}), got ${to.channels}`);
  const sampleBytes = from.Samples.BYTES_PER_ELEMENT;
  if (to.Samples.BYTES_PER_ELEMENT !== sampleBytes)
    throw new TypeError(`target must have the samples of source (${from.Samples.name}), got ` +
                        `${to.Samples.name}`);
  const midFactor = options.midFactor ?? 0.5;
  if (typeof midFactor !== 'number')
    throw new TypeError(`options.midFactor must be a number, got ${describe(midFactor)}`);
  const call = sampleBytes === 1 ? exports.bresenhamScalePixels : exports.bresenhamScalePixels16;
  const channels = from.channels;
  check(exports, call(to.pointer, to.width * channels, from.pointer, from.width * channels,
                      from.width, from.height, to.width, to.height, channels, midFactor));
  return target;
}
