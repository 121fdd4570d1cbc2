// Downloads into place only when the digest matches: a partial file first
// (dest + ".part"), then a rename over dest. dest is untouched on every
// failure. A download that broke off with bytes stored leaves its partial
// file for the next call, which asks the server only for the rest when the
// server can name the same file again (If-Range on its ETag or
// Last-Modified); the digest always covers the whole file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/disk_space.h"
#include "base/error.h"
#include "base/file.h"
#include "base/progress.h"
#include "net/http.h"

namespace tv {

// Where a download to dest keeps its body until it is verified, unless its
// options name another place: dest + ".part".
std::string partialPathFor(const std::string& dest);

struct DownloadOptions {
  OnBytes onBytes;
  // Called once when the server agrees to continue a partial file, with the
  // bytes kept from earlier calls (which their own onBytes already saw).
  OnBytes onResumed;
  // Called once per request whose body is about to be read, before its
  // first onBytes: the whole file's length (-1 when the server does not
  // say) and the bytes of it kept from earlier calls that the body continues.
  OnLength onLength;
  // Where the partial file lives; empty: partialPathFor(dest).
  std::string partPath;
  // The download stops with «Недостаточно места на диске» rather than leave
  // less than this free on the partial file's drive (see DiskRoom).
  uint64_t reserve = kDiskReserve;
  // The smallest body a later call may continue: a smaller one gets no
  // resume record, and a cut starts it over. Fetching a small file again
  // whole costs less than writing and removing a record beside each of
  // thousands of them (every file call is dear on Windows).
  int64_t resumeFrom = 0;
  // The caller knows that no earlier call left a partial file (or its
  // record) for dest, so the call does not look for one.
  bool nothingKept = false;
  // A verified download stays at the partial path, its record gone, for the
  // caller to move on itself: dest is not touched, and the rename that
  // would only be followed by the caller's own is saved.
  bool leaveAtPartPath = false;
  // With leaveAtPartPath: where a file that this call wrote is handed over
  // still open, for the caller to move with File::moveTo (on Windows through
  // the handle, saving an open and a close of the file by its path). Left
  // closed when the verified file was kept from an earlier call.
  File* verifiedFile = nullptr;
  // A header for some hosts only (an API key the file's host asks for).
  std::optional<ScopedHeader> scoped;
  // The size the file must have, when its source states one; -1: none. A
  // file of another size fails as a wrong digest does.
  int64_t expectedSize = -1;
};

// What a failed call learnt for the caller's next attempt.
struct DownloadAdvice {
  // The wait a 429 or 503 asked for with Retry-After.
  std::optional<Clock::duration> retryAfter;
  // The status that failed the call, when a response did; 0 otherwise.
  int status = 0;
};

Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, std::string_view want,
                        const DownloadOptions& options, DownloadAdvice* advice = nullptr);

Status downloadVerified(const ContextPtr& ctx, const std::string& url, const std::string& dest,
                        std::string_view hashName, const OnBytes& onBytes, std::string_view want,
                        uint64_t reserve = kDiskReserve);

// Removes what failed calls for dest kept to continue from.
void discardPartial(const std::string& dest, const DownloadOptions& options = {});

}  // namespace tv
