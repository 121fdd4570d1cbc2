// Setting a file's modification time in tests, in Unix seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tv::test {

// Goes through u8string because Windows would read a plain narrow string in the current code page
// and spoil names outside ASCII.
inline std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void setModTime(const std::string& path, int64_t unixSeconds,
                       std::chrono::milliseconds fraction = {}) {
  // The fraction adds to the whole seconds: 10 and 250ms give 10.25 s, as finely as the file clock
  // ticks.
  const auto when = std::chrono::sys_seconds{std::chrono::seconds{unixSeconds}} + fraction;
  std::filesystem::last_write_time(
      fsPath(path), std::chrono::file_clock::from_sys(
                        std::chrono::time_point_cast<std::chrono::file_clock::duration>(when)));
}

}  // namespace tv::test
