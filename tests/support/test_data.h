// Deterministic test content that a server and a test can both produce
// without sharing a file: byte i of the pattern depends only on i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tv::test {

inline char patternByte(uint64_t i) {
  // Mixes the offset so that no short period repeats (a shifted copy of the
  // data never has the same digest).
  uint64_t x = i * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return static_cast<char>(x & 0xff);
}

inline void fillPattern(char* out, size_t size, uint64_t offset) {
  for (size_t k = 0; k < size; ++k) out[k] = patternByte(offset + k);
}

inline std::string patternData(size_t size, uint64_t offset = 0) {
  std::string data(size, '\0');
  fillPattern(data.data(), size, offset);
  return data;
}

}  // namespace tv::test
