#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "app/shell_open.h"

extern char** environ;

namespace tv {

// The desktop's opener; its exit is collected on a thread of its own so no
// zombie stays behind.
void shellOpen(const std::string& target) {
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()),
                             nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return;
  std::thread([pid]() noexcept {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace tv
