// The launcher's command line: the options, their parsing with the usual
// flag syntax ("-name", "--name", "-name=value", "-name value"; Booleans by
// name alone or "=true"/"=false"; parsing stops at the first non-option and
// at "--"), and the usage listing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv {

struct Options {
  std::string dir;
  std::string site;
  std::string pack;
  std::string server;
  std::string prismURL;
  bool noSelfUpdate = false;
  std::string shot;
  bool afterUpdate = false;
  bool autoplay = false;
  std::string curseforgeAPI;
};

// The defaults that come from the machine and the build.
struct OptionDefaults {
  std::string dir;            // LOCALAPPDATA\Torvelund, or "Torvelund" without LOCALAPPDATA
  std::string site;           // the built-in site origin
  std::string prismURL;       // the built-in Prism download address
  std::string curseforgeAPI;  // the built-in CurseForge API origin
};

struct ParsedOptions {
  Options options;
  // Set when the program must end now: 2 after a bad option, 0 after -h or
  // -help. message then holds what goes to the standard error stream.
  std::optional<int> exitCode;
  std::string message;
  // Where parsing stopped: the index of the first argument that is neither
  // an option nor an option's value ("--" included), or the count of them.
  size_t optionsEnd = 0;
};

// args are the process arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args, const OptionDefaults& defaults,
                           const std::string& programName);

// The default data folder for a LOCALAPPDATA value (empty when unset).
std::string defaultDataDir(const std::string& localAppData);

}  // namespace tv
