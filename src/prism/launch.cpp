#include "prism/launch.h"

#include "base/file.h"
#include "base/path.h"
#include "base/process.h"
#include "prism/instance.h"

namespace tv {

namespace {

// An accounts.json that holds no account stays within this size.
constexpr int64_t kEmptyAccountsSize = 64;

// Prism runs on after the launcher ends, in its own folder.
Status startPrism(const Paths& paths, const std::vector<std::string>& args) {
  return startProcess(paths.prismExe(), args, {.workDir = paths.Prism, .detached = true});
}

}  // namespace

std::vector<std::string> launchArguments(const std::string& address) {
  std::vector<std::string> args = {"--launch", kInstanceName};
  if (!address.empty()) {
    args.push_back("--server");
    args.push_back(address);
  }
  return args;
}

Status LaunchGame(const Paths& paths, const std::string& address) {
  return startPrism(paths, launchArguments(address));
}

Status OpenPrism(const Paths& paths) { return startPrism(paths, {}); }

bool HasPrismAccount(const Paths& paths) {
  auto info = statPath(joinPath(paths.Prism, "accounts.json"));
  return info && info->size > kEmptyAccountsSize;
}

}  // namespace tv
