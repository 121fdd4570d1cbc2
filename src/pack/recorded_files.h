// The look at the installed files that decides whether a synchronisation can
// answer "nothing changed" without reading any file.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pack/state.h"

namespace tv {

// Every recorded file with a target is inside the game folder and still has
// its recorded size and time. A big pack's start is bound by these looks:
// large tables are looked at from a few tasks at once (two on Windows, where
// more tasks queue for each other; sync_bench and bench/wine time it).
bool recordedFilesUnchanged(const std::map<std::string, stateFile>& files,
                            const std::string& gameDir);

// What an early look found: the state file as loadState reads it, and
// whether its recorded files were unchanged.
struct EarlyLook {
  packState state;
  bool filesUnchanged = false;
};

// The state file loaded and its files looked at on a task of its own, ahead
// of the synchronisation that needs them: for a large pack these looks are
// most of an up-to-date start's own work, which a start can do while its
// window is made (bench/wine times that start). Only reads; the
// synchronisation decides with what it is handed as it would with what it
// looked at itself.
class LookAhead {
 public:
  using Clock = std::chrono::steady_clock;
  // A look that ended longer ago than this when it is taken is dropped, so
  // that the answer is nearly as fresh as one made on the spot: a start that
  // spends long on its self-update looks again.
  static constexpr std::chrono::milliseconds kFreshFor{2000};

  // Starts the look at gameDir; without a task nothing is looked at early.
  explicit LookAhead(std::string gameDir, std::chrono::milliseconds freshFor = kFreshFor);
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;
  ~LookAhead();

  // Waits until the look has ended (take does so too).
  void finish();
  // Waits for the look and hands it over once: when it was made for gameDir
  // and ended less than freshFor before now. Otherwise none, and the caller
  // looks for itself.
  [[nodiscard]] std::optional<EarlyLook> take(const std::string& gameDir);

 private:
  const std::string gameDir_;
  const std::chrono::milliseconds freshFor_;
  std::mutex mu_;  // one taker at a time; guards found_
  std::optional<EarlyLook> found_;
  Clock::time_point ended_;
  std::thread task_;
};

}  // namespace tv
