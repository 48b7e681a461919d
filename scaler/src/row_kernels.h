// Row kernels called by the plane walker. Each scaling kernel writes exactly
// dstWidth samples from `steps` (made by makeBresenhamSteps for srcWidth ->
// dstWidth) and reads only the srcWidth samples of its source row.
//
// The reference kernel is the plain walk and is kept as the definition of
// the output; the fast kernel must match it bit for bit.
#pragma once

#include <cstdint>

#include "bresenham_steps.h"

using ScaleRowKernel = void (*)(uint8_t* dst, const uint8_t* src, int srcWidth,
                                int dstWidth, const BresenhamSteps& steps);
using AverageRowsKernel = void (*)(uint8_t* accumulated, const uint8_t* below,
                                   int width);

void scaleRowReference(uint8_t* dst, const uint8_t* src, int srcWidth,
                       int dstWidth, const BresenhamSteps& steps);
void scaleRowFast(uint8_t* dst, const uint8_t* src, int srcWidth, int dstWidth,
                  const BresenhamSteps& steps);

// accumulated[x] = averagePixels(accumulated[x], below[x]) for every x.
void averageRowsReference(uint8_t* accumulated, const uint8_t* below,
                          int width);
void averageRowsFast(uint8_t* accumulated, const uint8_t* below, int width);
