// Reading and hashing the local files that the state does not vouch for,
// on tasks of its own, while the synchronisation resolves the metafiles.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "pack/jobs.h"
#include "pack/state.h"

namespace tv {

class CheckPhase {
 public:
  // Starts reading the files, in list order, on as many tasks as the
  // metafile phase has (fewer for fewer files). Nothing more is read once
  // ctx ends.
  CheckPhase(const ContextPtr& ctx, const std::vector<fileCheck>& checks);
  CheckPhase(const CheckPhase&) = delete;
  CheckPhase& operator=(const CheckPhase&) = delete;
  // Stops taking files and waits for the ones being read.
  ~CheckPhase();

  // Waits until every file is read (reading them here when the system gave
  // no task). A file with its entry's digest goes into files with the size
  // and time it was looked at; any other gets its download appended to
  // jobs, in list order. A file not read because ctx ended gets neither:
  // the caller then fails the run with the context's error.
  void finish(std::vector<job>& jobs, std::map<std::string, stateFile>& files);

 private:
  enum Verdict : uint8_t { NotRead, Right, Wrong };
  void work();
  void stopAndWait();

  const std::vector<fileCheck>& checks_;
  // Each task writes only the verdicts of the files it took.
  std::vector<Verdict> verdicts_;
  std::atomic<size_t> next_{0};
  // Set once ctx ends, or when the phase is given up: asking the context
  // for every file would have the tasks queue at its lock.
  std::atomic<bool> stop_{false};
  Context::Hook endHook_;
  std::vector<std::thread> threads_;
};

}  // namespace tv
