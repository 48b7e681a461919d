// The scaler's C interface for JavaScript: checks the arguments, copies the
// samples into the module's memory, calls bresenhamScalePixels (or its
// 16-bit twin) and copies the result out. Nothing else of its own.
import { portableModule, simdModule } from './modules.js';

const OK = 0;
const OUT_OF_MEMORY = -7;
// What 32-bit addresses reach, less room for the stack and line buffers.
const MAX_BYTES = 2 ** 32 - 2 ** 26;

let instance = null;
let loading = null;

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

  // Addresses past 2 GB come back as negative i32s.
  const src = exports.malloc(sourceBytes) >>> 0;
  const dst = src && exports.malloc(targetBytes) >>> 0;
  try {
    if (!src || !dst)
      throw new RangeError(`the images take ${sourceBytes + targetBytes} bytes, more than the ` +
                           `module's memory could grow to`);
    const Samples = sampleBytes === 1 ? Uint8Array : Uint16Array;
    const input = pixels.subarray(0, needed);
    new Samples(exports.memory.buffer, src, needed).set(
      input instanceof Uint8ClampedArray ? new Uint8Array(input.buffer, input.byteOffset, needed) : input);
    const call = sampleBytes === 1 ? exports.bresenhamScalePixels : exports.bresenhamScalePixels16;
    const code = call(dst, target.width * channels, src, stride, width, height, target.width,
                      target.height, channels, midFactor);
    if (code === OUT_OF_MEMORY)
      throw new RangeError('the images and the line buffers do not fit in the module\'s memory');
    if (code !== OK)
      throw new Error(`bresenham-scaler: ${text(exports, exports.bresenhamScalerErrorText(code))}`);
    // The memory may have grown during the call: a new view of it.
    const result = new Samples(exports.memory.buffer, dst, samples);
    if (out === undefined) out = new pixels.constructor(samples);
    if (out instanceof Uint8ClampedArray)
      new Uint8Array(out.buffer, out.byteOffset, samples).set(result);
    else
      out.set(result);
    return out;
  } finally {
    if (dst) exports.free(dst);
    if (src) exports.free(src);
  }
}
