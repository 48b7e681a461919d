// FNV-1a, 64 bits: a checksum that is the same on every machine, for telling
// a whole journal record from a torn one and one build from another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;

inline uint64_t fnv1a64Bytes(const char* data, size_t size, uint64_t hash = kFnvOffsetBasis) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

inline uint64_t fnv1a64(const std::string& text, uint64_t hash = kFnvOffsetBasis) {
  return fnv1a64Bytes(text.data(), text.size(), hash);
}

// Sixteen lower-case hex digits.
inline std::string hashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
