/** Interleaved samples: 8-bit (ImageData.data too) or 16-bit. */
export type Samples = Uint8Array | Uint8ClampedArray | Uint16Array;

export interface Source {
  width: number;
  height: number;
  /** Samples per pixel, 1 to 4. */
  channels: number;
  /** Samples from the start of one row to the start of the next; by default width x channels. */
  stride?: number;
}

export interface Target<T extends Samples> {
  width: number;
  height: number;
  /** Where averaging starts between two source pixels; below 0.5, or NaN, counts as 0.5. */
  midFactor?: number;
  /** Written in place (its first width x channels x height samples) and returned. */
  out?: T;
}

export interface InitOptions {
  /** false loads the portable module even where the engine validates SIMD. */
  simd?: boolean;
}

/** Compiles the module, once; every other function throws before it has resolved. */
export function init(options?: InitOptions): Promise<void>;

/** Scales the pixels; the result is packed, of the pixels' own type. */
export function scale<T extends Samples>(pixels: T, source: Source, target: Target<T>): T;

/** "wasm-simd128" or "portable". */
export function simdLevel(): string;

/** The library's version, which is the package's. */
export function version(): string;
