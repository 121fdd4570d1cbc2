#include "base/log_file.h"

#include "base/file.h"
#include "base/utf.h"

namespace tv {
namespace {

// "2026/12/31 04:55:00 ": the date and time before every message.
constexpr size_t kStampLength = 20;

bool isStartLine(std::string_view text, size_t at) {
  if (text.size() - at < kStampLength) return false;
  return text.substr(at + kStampLength, kStartMessage.size()) == kStartMessage;
}

}  // namespace

std::string keptLog(std::string_view text, size_t limit) {
  std::string_view kept = text;
  if (text.size() > limit) {
    const size_t earliest = text.size() - limit;
    size_t from = std::string_view::npos;
    for (size_t at = 0; at < text.size();) {
      if (at >= earliest && isStartLine(text, at)) {
        from = at;
        break;
      }
      const size_t end = text.find('\n', at);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    if (from == std::string_view::npos) {
      // One start larger than the limit: its newest lines, from a line start.
      const size_t lineEnd = text.find('\n', earliest == 0 ? 0 : earliest - 1);
      from = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    kept = text.substr(from);
  }
  std::string out(kept);
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::FILE* openLogFile(const std::string& path, size_t limit) {
  if (Result<std::string> old = readFile(path)) {
    std::string kept = keptLog(*old, limit);
    // Rewritten only when it changes: an atomic write costs a flush to disk.
    if (kept != *old) (void)writeFileAtomic(path, kept);
  }
#ifdef _WIN32
  const auto wide = wideForCall(path);
  return wide ? _wfopen(wide->c_str(), L"ab") : nullptr;
#else
  return std::fopen(path.c_str(), "ab");
#endif
}

}  // namespace tv
