#include "prism/launch.h"

#include "base/file.h"
#include "base/path.h"
#include "prism/instance.h"

namespace tv {

namespace {

// An accounts.json that holds no account stays within this size.
constexpr int64_t kEmptyAccountsSize = 64;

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
  return startDetached(paths.prismExe(), paths.Prism, launchArguments(address));
}

Status OpenPrism(const Paths& paths) { return startDetached(paths.prismExe(), paths.Prism, {}); }

bool HasPrismAccount(const Paths& paths) {
  auto info = statPath(joinPath(paths.Prism, "accounts.json"));
  return info && info->size > kEmptyAccountsSize;
}

}  // namespace tv
