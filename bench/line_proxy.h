// line_sim as the benchmarks run it: a process of its own beside the
// benchmark, on a port the pack's addresses can name.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "rounds.h"
#include "support/free_port.h"

namespace tv::bench {

struct Line {
  double rttMs;
  double mbit;
};

// The line_sim program, which the build puts beside the benchmarks.
inline std::string lineSimProgram() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / "line_sim").string();
}

// line_sim started beside this program, on a given port; stopped when this goes.
class LineSim {
 public:
  LineSim(const std::string& program, int upstream, int port, Line line) {
    int out[2];
    if (::pipe(out) != 0) fail("pipe");
    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
      // A benchmark that fails ends without its destructors: line_sim goes with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string up = std::to_string(upstream), p = std::to_string(port),
                        rtt = std::to_string(line.rttMs), mbit = std::to_string(line.mbit);
      ::execl(program.c_str(), program.c_str(), "--upstream", up.c_str(), "--port", p.c_str(),
              "--rtt-ms", rtt.c_str(), "--mbit", mbit.c_str(), "--lifetime-s", "3600",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[64] = {};
    const ssize_t n = ::read(out[0], buf, sizeof buf - 1);
    ::close(out[0]);
    if (n <= 0 || std::sscanf(buf, "port=%d", &port_) != 1) fail("line_sim did not start");
  }
  ~LineSim() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  LineSim(const LineSim&) = delete;
  LineSim& operator=(const LineSim&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A port line_sim can take again for each line: the pack's addresses name it.
inline int freePort() {
  const int port = test::freeLoopbackPort();
  if (port == 0) fail("no free port");
  return port;
}

}  // namespace tv::bench
