#include <windows.h>

#include "prism/instance.h"

namespace tv {

uint64_t totalRAMMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys >> 20;
}

}  // namespace tv
