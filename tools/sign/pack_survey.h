// What a launcher would make of a pack as it lies on the operator's disk:
// pack.toml, the index.toml it names and every file of the index beside
// it, judged by the launcher's own decoders and digests, so that the tool
// signs only what a player can install.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "pack/formats.h"

namespace tv::sign {

struct PackFinding {
  std::string text;    // the file and what is wrong, for the operator
  bool stale = false;  // only a recorded digest differs: a refresh mends it
};

struct PackSurvey {
  std::string packPath;
  std::string packText;
  packToml pack;
  std::string indexPath;
  std::string indexText;
  indexToml index;
  // The digest of each entry's file in the entry's format, in the index's
  // order; empty where it could not be taken.
  std::vector<std::string> entryDigests;
  // In the order found: index.toml against pack.toml, then the entries.
  std::vector<PackFinding> findings;

  bool clean() const { return findings.empty(); }
  // Whether every finding is a digest a refresh can write.
  bool onlyStale() const;
};

// Reads the pack whose pack.toml is at packPath. Fails only when pack.toml
// or index.toml cannot be read or decoded (nothing else can be judged
// then); every other fault is a finding.
Result<PackSurvey> surveyPack(const std::string& packPath);

}  // namespace tv::sign
