/*
 * Copies mode bits with stat and chmod, and exits without running destructors or atexit handlers.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>

#include "app/self_update.h"

namespace tv {

void copyPermissions(const std::string& from, const std::string& to) {
  struct stat info {};
  // When stat fails, the target keeps its own mode.
  if (stat(from.c_str(), &info) == 0) chmod(to.c_str(), info.st_mode & 07777);
}

void endProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tv
