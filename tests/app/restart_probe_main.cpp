// A launcher without a window for the restart test: runs one update cycle
// with self-update on, against the site in TV_PROBE_SITE and the data folder
// in TV_PROBE_DIR, passing its own arguments on as the launcher's. A cycle
// that restarts ends the process with status 0; any other ends with 3.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/file.h"

int main(int argc, char** argv) {
  using namespace tv;
  AppConfig config;
  config.site = getEnv("TV_PROBE_SITE");
  config.packURL = config.site + "/pack/pack.toml";
  config.prismSrc = config.site + "/prism.zip";
  config.paths = newPaths(getEnv("TV_PROBE_DIR"));
  config.selfUpd = true;
  config.args.assign(argv + 1, argv + argc);
  config.shellOpen = [](const std::string&) {};
  UIState st;
  App app(config, st);
  app.update();
  return 3;
}
