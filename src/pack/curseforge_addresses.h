// The addresses of CurseForge files that earlier runs resolved, kept in the
// game folder (file id -> address and length), so that a repair or a new
// install asks the API again only for files it has not seen. A missing,
// unreadable, damaged or oversized file is nothing kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/error.h"
#include "net/http.h"

namespace tv {

inline constexpr const char* kCurseForgeAddressesFileName = ".torvelund-curseforge.json";
// About 150 bytes an entry: room for a hundred thousand files.
inline constexpr int64_t kCurseForgeAddressesFileCap = 16 * kMiB;

struct KeptAddress {
  std::string url;
  int64_t length = -1;
  bool operator==(const KeptAddress&) const = default;
};

using KeptAddresses = std::map<int64_t, KeptAddress>;

KeptAddresses loadKeptAddresses(const std::string& path);
// Written whole, atomically; not flushed: a lost file only costs a request.
Status saveKeptAddresses(const std::string& path, const KeptAddresses& addresses);

// The file's text, and back.
std::string encodeKeptAddresses(const KeptAddresses& addresses);
KeptAddresses decodeKeptAddresses(std::string_view text);

}  // namespace tv
