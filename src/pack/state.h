// The sync state file (.torvelund-state.json in the game folder): which pack
// was installed last, and for every file the index hash it was installed for
// and its size and time then, so unchanged files are trusted without reading.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/file.h"

namespace tv {

struct stateFile {
  std::string IndexHash;  // "index_hash": the entry's hash in the index, as written there
  std::string Target;     // "target": path in the game folder; empty for a server-only file
  int64_t Size = 0;       // "size"
  int64_t ModTime = 0;    // "mtime": whole seconds since the Unix epoch
};

struct packState {
  std::string PackVersion;  // "pack_version"
  std::string IndexHash;    // "index_hash": empty after a run whose downloads failed
  std::optional<std::map<std::string, std::string>> Versions;  // "versions"; null when absent
  std::map<std::string, stateFile> Files;                      // "files", by entry key
};

// The most a state file may hold, twice index.toml's cap of 32 MiB: the state
// has one entry per entry of the index, with its key and digest as the index
// writes them and its target, size and time besides, which comes to less than
// twice the index's entry for sha256 digests. A larger file reads as no state
// (every file is checked by its digest) and the next save replaces it.
inline constexpr int64_t kStateFileCap = int64_t{64} << 20;

// Never fails: a missing, unreadable or too large file gives an empty state, and keys
// are matched whatever their letter case (the exact key first, as the site's
// records are read).
packState loadState(const std::string& path);
// Writes path + ".tmp", flushes it and renames it over path.
Status saveState(const std::string& path, const packState& state);
// The state as it is written: indented by one blank, members sorted, no final line end.
std::string encodeState(const packState& state);
// Decodes what loadState reads; for callers that hold the text already.
packState decodeState(std::string_view text);

// The file at path is not a folder and has the entry's size and whole-second time.
bool statMatches(const std::string& path, const stateFile& entry);
// The same for what a look at the file gave.
bool infoMatches(const FileInfo& info, const stateFile& entry);
// The same for a recorded size and time.
bool infoMatches(const FileInfo& info, int64_t size, int64_t modTime);

}  // namespace tv
