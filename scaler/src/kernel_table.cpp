#include "kernel_table.h"

template <>
PlaneKernelsOf<uint8_t> planeKernelsFor<uint8_t>(SimdLevel, int channels) {
  // The fast kernels of single samples pick their own route per level.
  if (channels == 1) return kFastKernels;
  return kReferenceKernelsOf<uint8_t>;
}

template <>
PlaneKernelsOf<uint16_t> planeKernelsFor<uint16_t>(SimdLevel, int) {
  return kReferenceKernelsOf<uint16_t>;
}
