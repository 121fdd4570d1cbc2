#include "pack/fold_case.h"

#include <cstdint>

namespace tv {
namespace {

// Upper case letters in pairs: upper at even code points (or odd ones), its
// lower case right after it.
bool pairUpper(char32_t c, char32_t first, char32_t last, bool evenUpper) {
  return c >= first && c <= last && ((c % 2 == 0) == evenUpper);
}

char32_t lowerRune(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x130) return 'i';
  if (c == 0x178) return 0xFF;
  if (pairUpper(c, 0x100, 0x12F, true) || pairUpper(c, 0x132, 0x137, true) ||
      pairUpper(c, 0x139, 0x148, false) || pairUpper(c, 0x14A, 0x177, true) ||
      pairUpper(c, 0x179, 0x17E, false))
    return c + 1;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c == 0x4C0) return 0x4CF;
  if (pairUpper(c, 0x460, 0x481, true) || pairUpper(c, 0x48A, 0x4BF, true) ||
      pairUpper(c, 0x4C1, 0x4CE, false) || pairUpper(c, 0x4D0, 0x52F, true))
    return c + 1;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // Every letter folded here lies below U+0800: two bytes.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string foldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
      appendUtf8(out, lowerRune(b0));
      ++i;
      continue;
    }
    // Two-byte sequences hold every letter that folds; anything else is
    // copied byte for byte.
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && i + 1 < text.size()) {
      const auto b1 = static_cast<uint8_t>(text[i + 1]);
      if ((b1 & 0xC0) == 0x80) {
        appendUtf8(out, lowerRune((char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F)));
        i += 2;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace tv
