#include "stand_in_prism.h"

#include <chrono>
#include <thread>

#include "base/file.h"
#include "base/path.h"

namespace tv::test {

namespace {

#ifdef _WIN32
constexpr const char* kRecorderName = "prism_args_recorder.exe";
#else
constexpr const char* kRecorderName = "prism_args_recorder";
#endif

// A started process under Wine can take a few seconds to come up.
constexpr auto kRecordWait = std::chrono::seconds(30);

}  // namespace

bool installStandInPrism(const std::string& exePath) {
  auto self = executablePath();
  if (!self) return false;
  auto program = readFile(joinPath(parentPath(*self), kRecorderName));
  if (!program) return false;
  if (!createDirs(parentPath(exePath))) return false;
  return writeFile(exePath, *program, 0755).ok();
}

std::optional<RecordedStart> waitForRecordedStart(const std::string& folder) {
  const std::string path = joinPath(folder, "recorded-args");
  const auto until = std::chrono::steady_clock::now() + kRecordWait;
  while (std::chrono::steady_clock::now() < until) {
    if (auto data = readFile(path)) {
      RecordedStart start;
      size_t pos = 0;
      bool first = true;
      while (pos < data->size()) {
        size_t end = data->find('\0', pos);
        if (end == std::string::npos) break;
        std::string field = data->substr(pos, end - pos);
        if (first) {
          start.workDir = field;
          first = false;
        } else {
          start.args.push_back(field);
        }
        pos = end + 1;
      }
      return start;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace tv::test
