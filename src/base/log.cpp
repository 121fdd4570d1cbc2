#include "base/log.h"

#include <cstdarg>
#include <ctime>
#include <mutex>
#include <string>

#include "base/slim_lock.h"
#include "base/text.h"

namespace tv {

namespace {
SlimLock logMu;
std::FILE* logOut = nullptr;  // standard error while unset
}  // namespace

void logSetOutput(std::FILE* out) {
  std::lock_guard lock(logMu);
  logOut = out;
}

void logLine(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::string line =
      format("%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // One message is one line: a line end or any other break inside it (a text
  // from the site, say) is written as an escape, so that no reader, whatever
  // it splits lines on, finds a line of its own there.
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  line += oneLine(message);
  line += '\n';
  std::lock_guard lock(logMu);
  std::FILE* out = logOut ? logOut : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void logf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = vformat(fmt, args);
  va_end(args);
  logLine(message);
}

}  // namespace tv
