// The vector instruction set the fast kernels use, chosen once per process
// from the CPU itself (not from the compiler flags of whoever built or calls
// the library), and capped by the environment variable
// BRESENHAM_SCALER_SIMD=portable|ssse3|avx2|avx512 on x86, portable|neon on
// aarch64, portable|rvv on RISC-V, portable|wasm-simd128 in WebAssembly (an
// unknown value counts as portable). Every level gives the same output as
// the reference kernels.
#pragma once

#include <vector>

enum class SimdLevel {
  Portable,  // plain C++
  Ssse3,     // x86: 16-byte byte shuffles
  Avx2,      // x86: 32-byte registers, two 16-byte shuffle windows at once
  Avx512,    // x86: AVX-512 F, BW, VL, VBMI and VBMI2: 64-byte permutes and compress
  Neon,      // aarch64, always present there: 16- and 32-byte table lookups
  WasmSimd128,  // WebAssembly built with SIMD: 16-byte swizzles
  Rvv,       // RISC-V Vector 1.0, any vector length of 128 bits and more: vrgather
};

const char* simdLevelName(SimdLevel level);

// The levels this CPU can run, from Portable up to the best.
std::vector<SimdLevel> supportedSimdLevels();

// The level the fast kernels use now.
SimdLevel activeSimdLevel();

// For tests and benchmarks: use `level` from now on (it must be supported).
void forceSimdLevel(SimdLevel level);
