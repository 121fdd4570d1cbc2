#include "base/system_callback.h"

#include <exception>
#include <string>

#include "base/log.h"

namespace tv {

void logCaughtException(std::string_view where) noexcept {
  try {
    std::string line(where);
    line += ": непредвиденная ошибка";
    try {
      throw;
    } catch (const std::exception& e) {
      line += ": ";
      line += e.what();
    } catch (...) {
    }
    logLine(line);
  } catch (...) {
    // No memory even for the line: nothing is left to tell it with.
  }
}

}  // namespace tv
