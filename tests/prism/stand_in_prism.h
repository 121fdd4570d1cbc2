// A stand-in prismlauncher.exe for start tests: the prism_args_recorder
// program, built beside the test program, copied into a Prism folder. Once
// started it records its working folder and arguments there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv::test {

// Copies the recorder to exePath (which must not exist yet); false on failure.
bool installStandInPrism(const std::string& exePath);

struct RecordedStart {
  std::string workDir;
  bool detached = false;  // no console or own session, standard handles on the null device
  std::vector<std::string> args;
};
// Waits a bounded time for the record in folder; none when none came.
std::optional<RecordedStart> waitForRecordedStart(const std::string& folder);

}  // namespace tv::test
