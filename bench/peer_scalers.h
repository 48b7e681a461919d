// The scalers people pick instead of ours, beyond libyuv and OpenCV: pixman
// (Cairo's, the X server's and WebKit's), FFmpeg's swscale and libvips.
// Each peer sets itself up for one pair of frames (its images, contexts and
// transforms made there, outside any timing) and hands back the call that
// the timed loop repeats. Every peer runs on one thread.
#pragma once

#include <functional>
#include <string>

#include "bench_images.h"

// Scales a whole frame; returns 0 or an error code.
using ScaleFrame = std::function<int(const BenchFrame&, BenchFrame&)>;

// Sets a scaler up for these two frames and returns the call to time, or
// sets `error` and returns an empty function when the peer cannot scale
// them (a format it lacks, an output of another size).
using PrepareScale =
    std::function<ScaleFrame(const BenchFrame& src, BenchFrame& dst, std::string& error)>;

// pixman_image_composite32 with PIXMAN_OP_SRC, a scale transform and
// PIXMAN_FILTER_NEAREST: 8-bit planes (a8), 3-byte (r8g8b8) and 4-byte
// (a8r8g8b8) pixels.
ScaleFrame preparePixman(const BenchFrame& src, BenchFrame& dst, std::string& error);

// sws_scale with SWS_POINT or SWS_FAST_BILINEAR, on one thread: every shape
// of the bench (gray8, ya8, rgb24, rgba, gray16le, rgb48le, yuv420p, nv12).
ScaleFrame prepareSwscalePoint(const BenchFrame& src, BenchFrame& dst, std::string& error);
ScaleFrame prepareSwscaleFastBilinear(const BenchFrame& src, BenchFrame& dst, std::string& error);

// vips_resize with the nearest kernel, concurrency 1 and the operation
// cache off: interleaved 8- and 16-bit pixels (libvips has no I420 or NV12).
ScaleFrame prepareVips(const BenchFrame& src, BenchFrame& dst, std::string& error);
