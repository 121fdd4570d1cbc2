// Lower-case hexadecimal of raw bytes, the text form of every digest.
#pragma once

#include <cstddef>
#include <string>

namespace tv {

inline std::string lowerHex(const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[data[i] >> 4];
    text[2 * i + 1] = kDigits[data[i] & 0xf];
  }
  return text;
}

}  // namespace tv
