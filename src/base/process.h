// Starting another program: each argument passed as exactly one, never
// through a shell, and without waiting for it.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace tv {

struct ProcessOptions {
  // The child's working folder; empty keeps ours.
  std::string workDir;
  // A child that outlives us on its own: standard handles on the null
  // device, no console, a process group (a session) of its own, and no other
  // handle of ours inherited.
  bool detached = false;
};

// Starts program with args. The error reads "запуск <program>: <cause>".
[[nodiscard]] Status startProcess(const std::string& program, const std::vector<std::string>& args,
                                  const ProcessOptions& options = {});

}  // namespace tv
