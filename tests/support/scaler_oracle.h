// The scaler's output in closed form, computed by division for each sample
// independently of the stepping walk: the oracle that the scaler is checked
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Samples = std::vector<uint8_t>;

// Averaging threshold for a destination length under a mid-point factor;
// factors below 0.5 count as 0.5, products beyond int as "never".
long long oracleThreshold(int dstLength, float midFactor);

// Source row scaled to dstWidth samples.
Samples oracleRow(const uint8_t* src, int srcWidth, int dstWidth,
                  float midFactor);

// One destination row of a plane scaled to dstWidth x dstHeight.
Samples oraclePlaneRow(const uint8_t* src, int srcWidth, int srcHeight,
                       int dstWidth, int dstHeight, int row, float midFactor);

// A whole destination plane, rows concatenated.
Samples oraclePlane(const Samples& src, int srcWidth, int srcHeight,
                    int dstWidth, int dstHeight, float midFactor);

// Interleaved pixels of `channels` samples of either type, row y of the
// source at src + y x srcStride: the destination packed (dstWidth x
// channels samples a row), each sample from the closed form of its own
// channel's plane.
template <typename Sample>
std::vector<Sample> oraclePixels(const Sample* src, std::ptrdiff_t srcStride, int srcWidth,
                                 int srcHeight, int dstWidth, int dstHeight, int channels,
                                 float midFactor);
