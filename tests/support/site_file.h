// The ports and CA of a running tv-test-site, read from the file named by
// TV_TEST_SITE_FILE (see test_site_main.cpp). Used by tests that run where the
// site cannot be started in-process: the Windows build under Wine.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace tv::test {

struct SiteFile {
  int http = 0;
  int https = 0;
  int untrusted = 0;
  int dead = 0;          // a port that never lets a connection through
  std::string caFile;    // a path this program can open
  std::string filesDir;  // what /files/ serves, a path this program can open

  std::string httpUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http) + path;
  }
  // TLS through the name localhost: Wine's certificate check matches host
  // names but not IP addresses against the certificate.
  std::string httpsUrl(const std::string& path) const {
    return "https://localhost:" + std::to_string(https) + path;
  }
  std::string untrustedUrl(const std::string& path) const {
    return "https://localhost:" + std::to_string(untrusted) + path;
  }
};

// None when the variable is unset or the file is incomplete.
inline std::optional<SiteFile> readSiteFile() {
  const char* name = std::getenv("TV_TEST_SITE_FILE");
  if (!name || !*name) return std::nullopt;
  std::ifstream in(name);
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  SiteFile site;
  site.http = std::atoi(values["http"].c_str());
  site.https = std::atoi(values["https"].c_str());
  site.untrusted = std::atoi(values["untrusted"].c_str());
  site.dead = std::atoi(values["dead"].c_str());
  site.caFile = values["ca"];
  site.filesDir = values["files"];
#ifdef _WIN32
  // The site writes Linux paths; Wine shows the Linux root as drive Z:.
  for (std::string* path : {&site.caFile, &site.filesDir}) {
    if (path->empty() || (*path)[0] != '/') continue;
    std::string windows = "Z:";
    for (char c : *path) windows += c == '/' ? '\\' : c;
    *path = windows;
  }
#endif
  if (site.http <= 0 || site.https <= 0 || site.untrusted <= 0 || site.caFile.empty()) {
    return std::nullopt;
  }
  return site;
}

}  // namespace tv::test
