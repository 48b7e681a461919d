/*
 * Holds constant kernel sets for each sample type and hands out a copy of the one for a pixel
 * size, at index channels - 1.
 */
#include "kernel_table.h"

namespace {

// The initialisers are positional and must follow the member order of PlaneKernelsOf. The two
// members after scaleTwoRowsFor stay null, so PlaneWalk keeps scaleRow as given here.
template <typename Sample, int kChannels>
constexpr PlaneKernelsOf<Sample> kPixelKernels{
    scaleRowPixels<Sample, kChannels>,
    scaleRowPairPixels<Sample, kChannels>,
    averageRowsFast,
    scaleBelowAndAveragePixels<Sample, kChannels>,
    averageRowsIntoFast,
    scaleBelowAndAverageIntoPixels<Sample, kChannels>,
    scaleBelowAndAverageStreamedPixels<Sample, kChannels>,
    averageRowsStreamedFast,
    scaleTwoRowsKernelFor<Sample, kChannels>};

constexpr PlaneKernelsOf<uint8_t> kBytePixelKernels[] = {
    kSampleKernels, kPixelKernels<uint8_t, 2>, kPixelKernels<uint8_t, 3>, kPixelKernels<uint8_t, 4>};
constexpr PlaneKernelsOf<uint16_t> kWordPixelKernels[] = {
    kPixelKernels<uint16_t, 1>, kPixelKernels<uint16_t, 2>, kPixelKernels<uint16_t, 3>,
    kPixelKernels<uint16_t, 4>};

}  // namespace

template <>
PlaneKernelsOf<uint8_t> planeKernelsFor<uint8_t>(int channels) {
  // Nothing checks the index: channels must be 1 to 4.
  return kBytePixelKernels[channels - 1];
}

template <>
PlaneKernelsOf<uint16_t> planeKernelsFor<uint16_t>(int channels) {
  return kWordPixelKernels[channels - 1];
}
