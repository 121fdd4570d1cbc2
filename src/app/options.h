// The launcher's command line: the options, their parsing with the usual
// flag syntax ("--name", "-name", "--name=value", "--name value"; Booleans by
// name alone or "=true"/"=false"; "--" ends the options), the checks made
// before anything starts, and the usage listing, all in Russian. The
// launcher takes no words besides its options: a stray one is an error.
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
  // Set when the program must end now: 2 after a bad option (an unknown
  // one, a missing value, a stray word, an address that is not http(s) with
  // a host, a --dir that names a file), 0 after -h or --help. message then
  // holds what the player is shown.
  std::optional<int> exitCode;
  std::string message;
  // Where the options end: the index of a closing "--", else the count of
  // the arguments.
  size_t optionsEnd = 0;
};

// args are the process arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args, const OptionDefaults& defaults,
                           const std::string& programName);

// The default data folder for a LOCALAPPDATA value (empty when unset).
std::string defaultDataDir(const std::string& localAppData);

}  // namespace tv
