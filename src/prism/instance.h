// Prism's settings and the game instance, written from the pack's versions.
#pragma once

#include <map>
#include <string>

#include "base/error.h"
#include "base/paths.h"

namespace tv {

Status EnsureInstance(const Paths& paths, const std::map<std::string, std::string>& versions);

// "3072", "4096" or "6144" from the machine's memory.
std::string memMB();
// Physical memory in MiB; 0 when it cannot be learned.
uint64_t totalRAMMB();

}  // namespace tv
