// What the benchmarks share: timing a round, running the floor's programs
// side by side, and printing every round of ours against its floor with the
// median. A ratio is always the time of ours divided by the time of the
// floor, so below 1 is faster than the floor.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

extern char** environ;

namespace tv::bench {

using Seconds = std::chrono::duration<double>;

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// A benchmark stops at its first error.
template <class T>
T must(Result<T> r, const char* what) {
  if (!r.ok()) fail(std::string(what) + ": " + r.error().message());
  return std::move(r).value();
}

inline void must(const Status& s, const char* what) {
  if (!s.ok()) fail(std::string(what) + ": " + s.error().message());
}

inline double timeIt(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// Makes path an empty folder: whatever an earlier round left there goes.
inline void emptyFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (!std::filesystem::create_directories(path, error) || error) fail("cannot make " + path);
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// Starts every program at once, each with its output thrown away, and waits
// for all of them; fails the benchmark when one of them fails.
inline void runTogether(const std::vector<std::vector<std::string>>& programs) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<pid_t> started;
  for (const auto& args : programs) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      fail("cannot start " + args[0]);
    started.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  bool failed = false;
  for (pid_t pid : started) {
    int status = 0;
    waitpid(pid, &status, 0);
    failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed) fail(programs.front().front() + " failed");
}

inline void runProgram(const std::vector<std::string>& args) { runTogether({args}); }

// One figure of ours and of its floor per round, taken one after the other
// under the same load.
struct Rounds {
  std::vector<double> ours;
  std::vector<double> floor;

  void add(double oursSeconds, double floorSeconds) {
    ours.push_back(oursSeconds);
    floor.push_back(floorSeconds);
  }

  // Every round, then the medians; the ratio's median is over the rounds'
  // own ratios, each taken under the load of its round.
  void print(const char* title, const char* floorName, const char* target) const {
    std::printf("%s\n", title);
    std::printf("  %5s %12s %12s %8s   (floor: %s)\n", "round", "ours ms", "floor ms", "ratio",
                floorName);
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) {
      ratios.push_back(ours[i] / floor[i]);
      std::printf("  %5zu %12.1f %12.1f %8.2f\n", i + 1, ours[i] * 1e3, floor[i] * 1e3,
                  ratios.back());
    }
    std::printf("  %5s %12.1f %12.1f %8.2f   (target: %s)\n", "median", median(ours) * 1e3,
                median(floor) * 1e3, median(ratios), target);
  }
};

}  // namespace tv::bench
