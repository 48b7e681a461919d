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

/** The shape of an image of createImage(). */
export interface Shape {
  width: number;
  height: number;
  /** Samples per pixel, 1 to 4. */
  channels: number;
}

/** Packed samples in the module's memory, kept there between calls. */
export interface ScalerImage<T extends Samples> {
  readonly width: number;
  readonly height: number;
  readonly channels: number;
  /** A view of the samples, made anew on each read: growing the memory detaches older views. */
  readonly pixels: T;
  /** Gives the memory back (also done when the image is collected); using the image after it throws. */
  free(): void;
}

export interface ScaleImageOptions {
  /** As Target's midFactor. */
  midFactor?: number;
}

/** An image of packed samples in the module's memory, all zero; Uint8Array by default. */
export function createImage(shape: Shape): ScalerImage<Uint8Array>;
export function createImage(shape: Shape, Samples: Uint8ArrayConstructor): ScalerImage<Uint8Array>;
export function createImage(shape: Shape, Samples: Uint8ClampedArrayConstructor): ScalerImage<Uint8ClampedArray>;
export function createImage(shape: Shape, Samples: Uint16ArrayConstructor): ScalerImage<Uint16Array>;

/**
 * Scales source into target (the same channels and sample width, sizes
 * their own) with nothing copied in or out, as scale() would; returns target.
 */
export function scaleImage<T extends ScalerImage<Samples>>(source: ScalerImage<Samples>, target: T,
                                                           options?: ScaleImageOptions): T;
