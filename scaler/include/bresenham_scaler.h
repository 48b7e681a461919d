/* Integer-only Bresenham scaler for 8- and 16-bit images.
 *
 * Along a row a source cursor steps by a whole step plus an accumulated
 * remainder; a destination sample is the sample under the cursor, or the
 * floor mean of it and the next one once the cursor lies at least midFactor
 * of the way to it. Rows that keep or gain length end with copies of the
 * last source sample. Down an image the same rule applies to whole rows.
 *
 * This header compiles as C99 and as C++. The C interface below takes any
 * row stride (negative for bottom-up buffers), 1 to 4 interleaved channels,
 * 8- or 16-bit samples, I420 and NV12 frames, bands of destination rows and
 * several threads. Every function returns BRESENHAM_SCALER_OK (0) or one of
 * the negative codes below, and on a refusal writes nothing. When several
 * arguments are wrong, the code is that of the first in this order: null
 * pointers, sizes, channels, strides, an image too large, the band, the
 * thread count (a frame checks its planes in the order of its arguments).
 * Nothing throws, prints or keeps state between calls, and any number of
 * calls may run at once on different images. Sources are only read; source
 * and destination must not overlap (not checked).
 *
 * Each channel comes out exactly as bresenhamScalePlane makes that channel's
 * plane: scaling interleaved pixels equals splitting them into planes,
 * scaling each plane and merging, bit for bit. 16-bit samples follow the
 * same rule, the mean being the floor of the sum over two (65535 and 65535
 * give 65535).
 */
#ifndef BRESENHAM_SCALER_H
#define BRESENHAM_SCALER_H

#include <stddef.h>
#include <stdint.h>

#define BRESENHAM_SCALER_OK 0
/* A pointer argument is null. */
#define BRESENHAM_SCALER_ERROR_NULL_POINTER (-1)
/* A width or height below 1. */
#define BRESENHAM_SCALER_ERROR_SIZE (-2)
/* channels outside 1..4. */
#define BRESENHAM_SCALER_ERROR_CHANNELS (-3)
/* A stride whose magnitude is smaller than a row (width x channels). */
#define BRESENHAM_SCALER_ERROR_STRIDE (-4)
/* A band outside 0 <= firstRow <= endRow <= dstHeight. */
#define BRESENHAM_SCALER_ERROR_BAND (-5)
/* An image whose byte count does not fit the address space (ptrdiff_t). */
#define BRESENHAM_SCALER_ERROR_TOO_LARGE (-6)
/* The working memory could not be allocated. */
#define BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY (-7)
/* A negative thread count. */
#define BRESENHAM_SCALER_ERROR_THREADS (-8)

#ifdef __cplusplus
extern "C" {
#endif

/* Scales srcWidth x srcHeight pixels of `channels` interleaved samples to
 * dstWidth x dstHeight. Strides count samples (bytes here, uint16_t below)
 * from the start of one row to the start of the next; row y starts at
 * pointer + y x stride, so a negative stride with a pointer to the last row
 * of a buffer walks it bottom-up. Padding between rows is never written.
 * A midFactor below 0.5 (or NaN) counts as 0.5. */
int bresenhamScalePixels(uint8_t* dst, ptrdiff_t dstStride,
                         const uint8_t* src, ptrdiff_t srcStride,
                         int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                         int channels, float midFactor);
int bresenhamScalePixels16(uint16_t* dst, ptrdiff_t dstStride,
                           const uint16_t* src, ptrdiff_t srcStride,
                           int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                           int channels, float midFactor);

/* The same, writing only destination rows firstRow <= y < endRow, each equal
 * byte for byte to that row of the whole call: bands of one image may run in
 * any order on any threads. dst still points at destination row 0.
 * firstRow == endRow writes nothing and succeeds. */
int bresenhamScalePixelsRows(uint8_t* dst, ptrdiff_t dstStride,
                             const uint8_t* src, ptrdiff_t srcStride,
                             int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                             int channels, float midFactor, int firstRow, int endRow);
int bresenhamScalePixels16Rows(uint16_t* dst, ptrdiff_t dstStride,
                               const uint16_t* src, ptrdiff_t srcStride,
                               int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                               int channels, float midFactor, int firstRow, int endRow);

/* The same as bresenhamScalePixels(16), split into bands of destination rows
 * on up to `threads` threads (0: one per hardware thread; 1: the calling
 * thread only). The output equals the single-threaded call byte for byte.
 * Each band is a run of consecutive rows of some two million samples written
 * and read or more, so small images run on the calling thread whatever
 * `threads` says. The bands run on the calling thread and on worker threads
 * that the library starts on first need and keeps for later calls; the call
 * returns when all are done (if no worker can be started, the calling
 * thread runs them all). To use a thread pool of your own instead, hand it
 * bands of bresenhamScalePixelsRows. */
int bresenhamScalePixelsThreaded(uint8_t* dst, ptrdiff_t dstStride,
                                 const uint8_t* src, ptrdiff_t srcStride,
                                 int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                 int channels, float midFactor, int threads);
int bresenhamScalePixels16Threaded(uint16_t* dst, ptrdiff_t dstStride,
                                   const uint16_t* src, ptrdiff_t srcStride,
                                   int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                   int channels, float midFactor, int threads);

/* I420: the luma plane is scaled as one plane; each chroma plane is
 * (width + 1) / 2 x (height + 1) / 2 on both sides and scaled as its own
 * plane. */
int bresenhamScaleI420(uint8_t* dstY, ptrdiff_t dstStrideY, uint8_t* dstU, ptrdiff_t dstStrideU,
                       uint8_t* dstV, ptrdiff_t dstStrideV,
                       const uint8_t* srcY, ptrdiff_t srcStrideY, const uint8_t* srcU, ptrdiff_t srcStrideU,
                       const uint8_t* srcV, ptrdiff_t srcStrideV,
                       int srcWidth, int srcHeight, int dstWidth, int dstHeight, float midFactor);
/* NV12: as I420, the interleaved UV plane scaled as 2-channel pixels. */
int bresenhamScaleNV12(uint8_t* dstY, ptrdiff_t dstStrideY, uint8_t* dstUV, ptrdiff_t dstStrideUV,
                       const uint8_t* srcY, ptrdiff_t srcStrideY, const uint8_t* srcUV, ptrdiff_t srcStrideUV,
                       int srcWidth, int srcHeight, int dstWidth, int dstHeight, float midFactor);

/* A plan: everything a scaling of one shape works out before its first
 * sample, made once and run on every frame of that shape (video). Sizes
 * count pixels of `channels` interleaved samples of bytesPerSample bytes (1
 * or 2: uint8_t or uint16_t samples); a bytesPerSample other than 1 or 2 is
 * refused with BRESENHAM_SCALER_ERROR_CHANNELS. On success *plan points at
 * the new plan; on a refusal *plan is left as it was. The plan takes the
 * SIMD level in use when it is made. */
typedef struct BresenhamScalerPlan BresenhamScalerPlan;
int bresenhamScalerPlanCreate(BresenhamScalerPlan** plan, int srcWidth, int srcHeight,
                              int dstWidth, int dstHeight, int channels, int bytesPerSample,
                              float midFactor);
/* Scales one image by the plan: destination rows firstRow <= y < endRow (0
 * and dstHeight for the whole image), as bresenhamScalePixels(16)Rows does,
 * byte for byte. dst and src point at row 0 and their strides count samples.
 * A plan is read-only once made: any number of threads may run it at once
 * on different images. A null plan is BRESENHAM_SCALER_ERROR_NULL_POINTER. */
int bresenhamScalerPlanRun(const BresenhamScalerPlan* plan, void* dst, ptrdiff_t dstStride,
                           const void* src, ptrdiff_t srcStride, int firstRow, int endRow);
/* The whole image by the plan on up to `threads` threads, as
 * bresenhamScalePixels(16)Threaded does. */
int bresenhamScalerPlanRunThreaded(const BresenhamScalerPlan* plan, void* dst,
                                   ptrdiff_t dstStride, const void* src, ptrdiff_t srcStride,
                                   int threads);
/* Frees a plan; a null plan does nothing. */
void bresenhamScalerPlanDestroy(BresenhamScalerPlan* plan);

/* The SIMD level in use: "portable", "ssse3", "avx2", "avx512", "neon",
 * "wasm-simd128" or "rvv".
 * BRESENHAM_SCALER_SIMD caps it (see the library's reference page). */
const char* bresenhamScalerSimdLevel(void);
/* The library's version, "MAJOR.MINOR.PATCH". */
const char* bresenhamScalerVersion(void);
/* A short English text for a return code ("out of memory", ...). */
const char* bresenhamScalerErrorText(int code);

#ifdef __cplusplus
} /* extern "C" */

/* The packed 8-bit plane functions, for C++ callers (row stride = width). */

// Scales one row of srcWidth samples to dstWidth samples. Widths below 1
// make the call return without touching either row; a midFactor below 0.5
// (or NaN) is taken as 0.5, so no read passes the row.
void bresenhamScaleRow(uint8_t* dst, const uint8_t* src, int srcWidth,
                       int dstWidth, float midFactor);

// Scales a srcWidth x srcHeight plane to dstWidth x dstHeight: each
// destination row is one source row scaled along its length, averaged with
// the scaled row below once the accumulated fraction reaches the mid-point
// threshold. Sizes below 1 make the call return without touching either
// plane. Throws std::bad_alloc if its two line buffers cannot be obtained.
void bresenhamScalePlane(uint8_t* dst, const uint8_t* src, int srcWidth,
                         int srcHeight, int dstWidth, int dstHeight,
                         float midFactor);

// Mean of two samples, rounded down.
inline int averagePixels(uint8_t first, uint8_t second) {
  return (first + second) >> 1;
}
#endif /* __cplusplus */

#endif /* BRESENHAM_SCALER_H */
