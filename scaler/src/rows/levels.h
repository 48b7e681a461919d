// The levels this build has kernels for, from the compiler's target: x86
// (SSSE3, AVX2 and AVX-512, each run only where the CPU has it), aarch64
// (NEON, always there), WebAssembly built with SIMD, and RISC-V where the
// build adds the vector kernels (CMake sets SCALER_BUILD_RVV). A level's
// sources are compiled only where it is here, and the route table has
// rows only for these.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define SCALER_HAS_X86 1
#endif
#if defined(__aarch64__)
#define SCALER_HAS_NEON 1
#endif
#if defined(__wasm_simd128__)
#define SCALER_HAS_WASM_SIMD128 1
#endif
#if defined(__riscv) && defined(SCALER_BUILD_RVV)
#define SCALER_HAS_RVV 1
#endif
