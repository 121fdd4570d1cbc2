#include <windows.h>

#include "prism/memory.h"

namespace tv {

// The record's length field must say 64: the size of this record.
static_assert(sizeof(MEMORYSTATUSEX) == 64);

uint64_t totalRAMMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys >> 20;
}

}  // namespace tv
