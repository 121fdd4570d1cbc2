#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/self_update.h"
#include "base/text.h"

extern char** environ;

namespace tv {

Status startExecutable(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return Error(format("запуск %s: %s", exe.c_str(), std::strerror(rc)));
  return {};
}

void copyPermissions(const std::string& from, const std::string& to) {
  struct stat info {};
  if (stat(from.c_str(), &info) == 0) chmod(to.c_str(), info.st_mode & 07777);
}

void endProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tv
