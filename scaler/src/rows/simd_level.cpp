#include "simd_level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__riscv) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include "levels.h"

namespace {

constexpr SimdLevel kNoLevel = static_cast<SimdLevel>(-1);
// Every level, in the order of the enum: a CPU's levels come in this order.
constexpr SimdLevel kAllLevels[] = {SimdLevel::Portable, SimdLevel::Ssse3, SimdLevel::Avx2,
                                    SimdLevel::Avx512, SimdLevel::Neon,
                                    SimdLevel::WasmSimd128, SimdLevel::Rvv};
std::atomic<SimdLevel> forcedLevel{kNoLevel};

bool cpuSupports(SimdLevel level) {
#if defined(__x86_64__) || defined(__i386__)
  // libgcc's checks include the operating system's saving of the wider
  // registers (XCR0), not only CPUID.
  switch (level) {
    case SimdLevel::Portable:
      return true;
    case SimdLevel::Ssse3:
      return __builtin_cpu_supports("ssse3");
    case SimdLevel::Avx2:
      return __builtin_cpu_supports("avx2");
    case SimdLevel::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("avx512vbmi2");
    case SimdLevel::Neon:
    case SimdLevel::WasmSimd128:
    case SimdLevel::Rvv:
      return false;
  }
  return false;
#elif defined(__aarch64__)
  return level == SimdLevel::Portable || level == SimdLevel::Neon;
#elif defined(__wasm_simd128__)
  // A module built with SIMD instantiates only where the engine has it.
  return level == SimdLevel::Portable || level == SimdLevel::WasmSimd128;
#elif SCALER_HAS_RVV
  if (level == SimdLevel::Portable) return true;
  if (level != SimdLevel::Rvv) return false;
#if defined(__riscv_vector)
  return true;  // a build for V runs only where V is
#elif defined(__linux__)
  // The kernel's hardware capabilities: one bit per single-letter extension.
  return (getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) != 0;
#else
  return false;
#endif
#else
  return level == SimdLevel::Portable;
#endif
}

SimdLevel bestSupported() {
  const std::vector<SimdLevel> levels = supportedSimdLevels();
  return levels.back();
}

bool isX86Level(SimdLevel level) {
  return level == SimdLevel::Ssse3 || level == SimdLevel::Avx2 || level == SimdLevel::Avx512;
}

// The cap from BRESENHAM_SCALER_SIMD; no cap when it is unset. A level above
// the CPU's best of the same family gives the best; a level of the other
// family, like an unknown name, gives portable.
SimdLevel capFromEnvironment(SimdLevel best) {
  const char* value = std::getenv("BRESENHAM_SCALER_SIMD");
  if (value == nullptr) return best;
  for (const SimdLevel level : kAllLevels) {
    if (std::strcmp(value, simdLevelName(level)) != 0) continue;
    if (cpuSupports(level)) return level;
    if (isX86Level(level) && isX86Level(best)) return best;
    return SimdLevel::Portable;
  }
  return SimdLevel::Portable;
}

}  // namespace

const char* simdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::Portable: return "portable";
    case SimdLevel::Ssse3: return "ssse3";
    case SimdLevel::Avx2: return "avx2";
    case SimdLevel::Avx512: return "avx512";
    case SimdLevel::Neon: return "neon";
    case SimdLevel::WasmSimd128: return "wasm-simd128";
    case SimdLevel::Rvv: return "rvv";
  }
  return "unknown";
}

std::vector<SimdLevel> supportedSimdLevels() {
  std::vector<SimdLevel> levels;
  for (const SimdLevel level : kAllLevels)
    if (cpuSupports(level)) levels.push_back(level);
  return levels;
}

SimdLevel activeSimdLevel() {
  const SimdLevel forced = forcedLevel.load(std::memory_order_relaxed);
  if (forced != kNoLevel) return forced;
  static const SimdLevel chosen = capFromEnvironment(bestSupported());
  return chosen;
}

void forceSimdLevel(SimdLevel level) { forcedLevel.store(level, std::memory_order_relaxed); }
