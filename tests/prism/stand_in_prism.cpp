/*
 * Supplies the program that the start tests run instead of Prism and reads back what it recorded.
 * The recorder is found beside the test program and copied under the launcher's name; after the
 * start, the folder is polled until a record can be read or the time is up.
 */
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
  // The mode makes the copy executable on systems that have such a permission.
  return writeFile(exePath, *program, 0755).ok();
}

std::optional<RecordedStart> waitForRecordedStart(const std::string& folder) {
  const std::string path = joinPath(folder, "recorded-args");
  const auto until = std::chrono::steady_clock::now() + kRecordWait;
  while (std::chrono::steady_clock::now() < until) {
    if (auto data = readFile(path)) {
      RecordedStart start;
      // Each field ends with a zero byte: folder, detached, --launch, Torvelund give the working
      // folder, the flag and two arguments. Two zero bytes in a row yield an empty argument, so
      // none is lost. Both leading fields are required.
      size_t pos = 0;
      std::vector<std::string> fields;
      while (pos < data->size()) {
        size_t end = data->find('\0', pos);
        if (end == std::string::npos) break;
        fields.push_back(data->substr(pos, end - pos));
        pos = end + 1;
      }
      if (fields.size() < 2) return std::nullopt;
      start.workDir = fields[0];
      start.detached = fields[1] == "detached";
      start.args.assign(fields.begin() + 2, fields.end());
      return start;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace tv::test
