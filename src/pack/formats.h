// The pack's description documents: pack.toml, index.toml and the per-file
// metafiles, decoded from TOML. Keys the records do not know are ignored, a
// missing key leaves its field empty, and a value of the wrong TOML type fails
// the whole document with the reader's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tv {

struct packToml {
  std::string Name;     // "name"
  std::string Version;  // "version"
  struct index {
    std::string File;        // "file": reference to index.toml, seen from pack.toml
    std::string HashFormat;  // "hash-format"
    std::string Hash;        // "hash": digest of index.toml's bytes as served
  } Index;                   // "index"
  // "versions": component versions (minecraft, neoforge, ...); none when the
  // document has no such table.
  std::optional<std::map<std::string, std::string>> Versions;
};

struct IndexFile {
  std::string File;        // "file": path of the file or of its metafile
  std::string Hash;        // "hash"
  std::string HashFormat;  // "hash-format": empty means the index's
  bool Metafile = false;   // "metafile"
  bool Preserve = false;   // "preserve": plain files only
  std::string Alias;       // "alias": plain files only

  bool operator==(const IndexFile&) const = default;
};

struct indexToml {
  std::string HashFormat;        // "hash-format": the entries' default
  std::vector<IndexFile> Files;  // "files", in the order written

  bool operator==(const indexToml&) const = default;
};

struct metaToml {
  std::string Name;      // "name"
  std::string Filename;  // "filename"
  std::string Side;      // "side": "server" in any case means not installed
  struct download {
    std::string URL;         // "url": absolute, used as written
    std::string HashFormat;  // "hash-format"
    std::string Hash;        // "hash"
    std::string Mode;        // "mode": "metadata:curseforge" names the file by Update.CurseForge
  } Download;                // "download"
  // "option": a mod the player may go without.
  struct option {
    bool Optional = false;    // "optional": installed only when the player chose it
    bool Default = false;     // "default": the choice until the player makes one
    std::string Description;  // "description": what the choice screen says of it
  } Option;
  struct update {
    struct curseforge {
      int64_t FileID = 0;     // "file-id"
      int64_t ProjectID = 0;  // "project-id"
    } CurseForge;             // "curseforge"
  } Update;                   // "update"

  // The file comes from CurseForge by its file id, not from download.url.
  bool fromCurseForge() const;
  // It says where its file comes from: a url, or a CurseForge file id.
  bool namesASource() const;
};

Result<packToml> decodePackToml(std::string_view text);
// Decodes a plainly written index a run of entries (about runBytes of text)
// at a time, so that a large index never becomes one document tree; any
// other document, and any document with an error, is decoded whole. The
// result and the error are those of decodeIndexTomlAtOnce.
inline constexpr size_t kIndexRunBytes = size_t{64} * 1024;
Result<indexToml> decodeIndexToml(std::string_view text, size_t runBytes = kIndexRunBytes);
Result<indexToml> decodeIndexTomlAtOnce(std::string_view text);
Result<metaToml> decodeMetaToml(std::string_view text);

// The entry's key: its file with every "\" turned into "/".
std::string entryKey(const IndexFile& entry);
// The entry's own hash format, else the index's.
std::string entryFormat(const indexToml& index, const IndexFile& entry);
// Where a plain entry lives in the game folder: its alias, else its key.
std::string plainTarget(const IndexFile& entry);
// Where a metafile's file lives: the key's folder joined with the file name,
// cleaned lexically.
std::string metaTarget(std::string_view key, std::string_view filename);

}  // namespace tv
