/*
 * Converts between UTF-8 and UTF-16 in two hand-written loops that put U+FFFD in place of
 * malformed input instead of failing. The Windows wrappers reuse those loops for std::wstring, and
 * wideForCall turns down text with a NUL before converting.
 */
#include "base/utf.h"

namespace tv {

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no sequence yields more units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    unsigned char b0 = byte(i);
    // A malformed sequence keeps these defaults: it costs one U+FFFD and one byte, and decoding
    // resumes at the next byte.
    char32_t rune = 0xFFFD;
    size_t len = 1;
    if (b0 < 0x80) {
      rune = b0;
    } else {
      size_t need = 0;
      char32_t value = 0, min = 0;
      if ((b0 & 0xE0) == 0xC0)
        need = 2, value = b0 & 0x1F, min = 0x80;
      else if ((b0 & 0xF0) == 0xE0)
        need = 3, value = b0 & 0x0F, min = 0x800;
      else if ((b0 & 0xF8) == 0xF0)
        need = 4, value = b0 & 0x07, min = 0x10000;
      // The length test comes before the loop, so a sequence cut short by the end is not read past
      // it.
      bool good = need != 0 && i + need <= text.size();
      for (size_t k = 1; good && k < need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
          good = false;
        else
          value = (value << 6) | (byte(i + k) & 0x3F);
      }
      // min rejects overlong forms: C0 80 decodes to 0, below 0x80, and so gives two U+FFFD.
      if (good && value >= min && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        rune = value;
        len = need;
      }
    }
    if (rune >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D DE00.
      rune -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (rune >> 10));
      out += static_cast<char16_t>(0xDC00 + (rune & 0x3FF));
    } else {
      out += static_cast<char16_t>(rune);
    }
    i += len;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Only a first guess: one unit can need three bytes, so out may grow.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t rune = text[i];
    if (rune >= 0xD800 && rune <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step skips the low half.
      rune = 0x10000 + ((rune - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (rune >= 0xD800 && rune <= 0xDFFF) {
      rune = 0xFFFD;
    }
    if (rune < 0x80) {
      out += static_cast<char>(rune);
    } else if (rune < 0x800) {
      out += static_cast<char>(0xC0 | (rune >> 6));
      out += static_cast<char>(0x80 | (rune & 0x3F));
    } else if (rune < 0x10000) {
      out += static_cast<char>(0xE0 | (rune >> 12));
      out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (rune & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (rune >> 18));
      out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (rune & 0x3F));
    }
  }
  return out;
}

#ifdef _WIN32
// narrow reads wchar_t data in place as char16_t, which needs equal sizes.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

std::wstring widen(std::string_view text) {
  std::u16string wide = utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string narrow(std::wstring_view text) {
  return utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::optional<std::wstring> wideForCall(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return widen(text);
}
#endif

}  // namespace tv
