/*
 * Decides which SIMD level is active. A level set by forceSimdLevel wins; otherwise the first
 * request takes the highest one the CPU supports, lowered by the environment variable if that is
 * set, and keeps it for the life of the process.
 */
#include "simd_level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr SimdLevel kNoLevel = static_cast<SimdLevel>(-1);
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
      // The AVX-512 kernels are compiled for all five extensions, so a CPU lacking one must take a
      // lower level.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("avx512vbmi2");
  }
  return false;
#else
  return level == SimdLevel::Portable;
#endif
}

SimdLevel bestSupported() {
  // Never empty, as Portable always passes, and listed from lowest to highest, so the last is the
  // best.
  const std::vector<SimdLevel> levels = supportedSimdLevels();
  return levels.back();
}

// The cap from BRESENHAM_SCALER_SIMD; no cap when it is unset.
SimdLevel capFromEnvironment(SimdLevel best) {
  const char* value = std::getenv("BRESENHAM_SCALER_SIMD");
  if (value == nullptr) return best;
  // The cap only lowers: "avx512" where the best is ssse3 gives ssse3, while an unknown name gives
  // Portable.
  for (const SimdLevel level :
       {SimdLevel::Portable, SimdLevel::Ssse3, SimdLevel::Avx2, SimdLevel::Avx512})
    if (std::strcmp(value, simdLevelName(level)) == 0)
      return static_cast<int>(level) < static_cast<int>(best) ? level : best;
  return SimdLevel::Portable;
}

}  // namespace

const char* simdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::Portable: return "portable";
    case SimdLevel::Ssse3: return "ssse3";
    case SimdLevel::Avx2: return "avx2";
    case SimdLevel::Avx512: return "avx512";
  }
  return "unknown";
}

std::vector<SimdLevel> supportedSimdLevels() {
  std::vector<SimdLevel> levels;
  for (const SimdLevel level :
       {SimdLevel::Portable, SimdLevel::Ssse3, SimdLevel::Avx2, SimdLevel::Avx512})
    if (cpuSupports(level)) levels.push_back(level);
  return levels;
}

SimdLevel activeSimdLevel() {
  const SimdLevel forced = forcedLevel.load(std::memory_order_relaxed);
  if (forced != kNoLevel) return forced;
  // Initialised once, even with several threads calling; later changes to the environment have no
  // effect.
  static const SimdLevel chosen = capFromEnvironment(bestSupported());
  return chosen;
}

// Relaxed order is enough, since the level publishes no other data.
void forceSimdLevel(SimdLevel level) { forcedLevel.store(level, std::memory_order_relaxed); }
