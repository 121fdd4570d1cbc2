#include "base/log_file.h"

#include <optional>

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

namespace {

// What the log at path is to be cut to, or none when it is that already or
// cannot be read. Only its last limit + 1 bytes are read, which keptLog
// cuts as it would the whole text (the byte before the newest limit tells
// whether they begin a line): a log grown far past its limit, by a start
// that never stopped writing, is never read whole.
std::optional<std::string> cutLog(const std::string& path, size_t limit) {
  Result<File> file = File::open(path, File::Mode::Read);
  if (!file) return std::nullopt;
  Result<uint64_t> size = file->size();
  if (!size) return std::nullopt;
  const uint64_t from = *size > limit + 1 ? *size - (limit + 1) : 0;
  std::string tail(static_cast<size_t>(*size - from), '\0');
  if (!file->readAt(from, tail.data(), tail.size())) return std::nullopt;
  std::string kept = keptLog(tail, limit);
  if (from == 0 && kept == tail) return std::nullopt;
  return kept;
}

}  // namespace

std::FILE* openLogFile(const std::string& path, size_t limit) {
  // Rewritten only when it changes: an atomic write costs a flush to disk.
  if (std::optional<std::string> kept = cutLog(path, limit)) (void)writeFileAtomic(path, *kept);
#ifdef _WIN32
  const auto wide = wideForCall(path);
  return wide ? _wfopen(wide->c_str(), L"ab") : nullptr;
#else
  return std::fopen(path.c_str(), "ab");
#endif
}

}  // namespace tv

namespace tv {

std::string lastLines(std::string_view text, size_t lines) {
  if (lines == 0) return "";
  // A last line without its line end still counts as a line.
  size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (size_t seen = 0; at > 0; --at) {
    if (text[at - 1] == '\n' && ++seen == lines) break;
  }
  std::string tail(text.substr(at));
  if (!tail.empty() && tail.back() != '\n') tail += '\n';
  return tail;
}

std::string logTail(const std::string& path, size_t lines) {
  // The log is cut to about a megabyte at each start; a start writes far
  // less than this on top.
  constexpr int64_t kReadAtMost = int64_t{16} << 20;
  Result<std::string> text = readFileUpTo(path, kReadAtMost);
  return text ? lastLines(*text, lines) : std::string();
}

}  // namespace tv
