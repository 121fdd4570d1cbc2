/*
 * Permission copying is a no-op here; ExitProcess ends the process after stdio is flushed.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/self_update.h"

namespace tv {

void copyPermissions(const std::string&, const std::string&) {}

void endProcessNow() {
  std::fflush(nullptr);
  ExitProcess(0);
}

}  // namespace tv
