// CurseForge's API as the pack needs it: the address and length of files
// named by their ids, asked for in batches, with the operator's key.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"
#include "pack/retry.h"

namespace tv {

// Where files from CurseForge are resolved and fetched: the operator's key
// (built into the launcher; empty: none), the API's origin, and the download
// hosts that are sent the key, "," between them. The key goes to no other host.
struct CurseForgeAccess {
  std::string key;
  std::string api;
  std::string cdnHosts;

  // The key for the API's own host.
  [[nodiscard]] ScopedHeader apiHeader() const;
  // The key for the download hosts.
  [[nodiscard]] ScopedHeader downloadHeader() const;
};

// One record of the API's answer.
struct CurseForgeFile {
  int64_t id = 0;
  int64_t modId = 0;
  std::string fileName;
  int64_t fileLength = -1;
  std::string downloadUrl;  // empty: the author keeps the file off other tools
};

// The most ids one request names, as the API allows.
inline constexpr size_t kCurseForgeBatch = 1000;
// An answer is read up to this: a record of the real API, with its hashes,
// versions and modules, runs to a few KiB.
inline constexpr int64_t kCurseForgeAnswerCap = 32 * kMiB;

inline constexpr const char* kNoCurseForgeKey =
    "Сборка требует ключ CurseForge, а в этом лаунчере его нет";

// The records of a POST /v1/mods/files answer: {"data": [...]}. Anything
// else is "CurseForge прислал непонятный ответ: <why>".
Result<std::vector<CurseForgeFile>> decodeCurseForgeFiles(std::string_view answer);

// The records for ids, one request per batch; an id that the API does not
// return is missing from the map. A request that fails with 403, 429, 5xx or
// in transfer is tried again (Retry-After honoured, waits as a download's).
Result<std::map<int64_t, CurseForgeFile>> fetchCurseForgeFiles(
    const ContextPtr& ctx, const CurseForgeAccess& access, const std::vector<int64_t>& ids,
    Clock::duration retryStep = kRetryStep, const RetryFn& onRetry = {});

// One mod of a POST /v1/mods answer, as the guided download shows it.
struct CurseForgeMod {
  int64_t id = 0;
  std::string name;
  std::string websiteUrl;  // links.websiteUrl: the mod's page; empty: none given
};

// The records of a POST /v1/mods answer, malformed ones refused as above.
Result<std::vector<CurseForgeMod>> decodeCurseForgeMods(std::string_view answer);

// The mods for ids, asked for as fetchCurseForgeFiles asks for files.
Result<std::map<int64_t, CurseForgeMod>> fetchCurseForgeMods(const ContextPtr& ctx,
                                                             const CurseForgeAccess& access,
                                                             const std::vector<int64_t>& ids,
                                                             Clock::duration retryStep = kRetryStep,
                                                             const RetryFn& onRetry = {});

}  // namespace tv
