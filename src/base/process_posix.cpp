#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "base/process.h"
#include "base/text.h"

extern char** environ;

namespace tv {

namespace {

// posix_spawn's attribute and file-action records, destroyed on every way out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

Error startError(const std::string& program, int code) {
  return Error(format("запуск %s: %s", program.c_str(), std::strerror(code)));
}

// A session of its own (the child gets none of our signals) and the
// standard streams on /dev/null.
int detach(SpawnSetup& setup) {
  if (int rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID); rc != 0) return rc;
  const int nullFlags[3] = {O_RDONLY, O_WRONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (int rc =
            posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", nullFlags[fd], 0);
        rc != 0) {
      return rc;
    }
  }
  return 0;
}

}  // namespace

Status startProcess(const std::string& program, const std::vector<std::string>& args,
                    const ProcessOptions& options) {
  SpawnSetup setup;
  if (options.detached) {
    if (int rc = detach(setup); rc != 0) return startError(program, rc);
  }
  if (!options.workDir.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.workDir.c_str());
        rc != 0) {
      return startError(program, rc);
    }
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int rc =
          posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
      rc != 0) {
    return startError(program, rc);
  }
  return {};
}

}  // namespace tv
