// Replacing the launcher's own executable with the newer build that the
// site offers, and restarting into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "net/records.h"
#include "net/signature.h"

namespace tv {

// Reads the site's manifest and, when it names a newer version, downloads
// and verifies the new build beside the running executable and swaps the two
// files. The replaced executable's path, or empty when there was nothing to do.
// With keys, only a manifest that one of them signed is followed. A manifest
// that names the running build itself is no update (that is logged).
Result<std::string> SelfUpdate(const ContextPtr& ctx, const std::string& site,
                               const std::vector<SigningKey>& keys, const ProgressFn& progress);

// The same on a given executable path; empty means the running executable
// (links resolved). Tests swap a copy in a temporary folder. The manifest
// is asked for conditionally with what kept holds (kept may be null).
Result<std::string> selfUpdateAt(const ContextPtr& ctx, const std::string& site,
                                 const std::string& exe, const std::vector<SigningKey>& keys,
                                 const ProgressFn& progress, KeptDocuments* kept = nullptr);

// One of the keys signed the manifest's version, digest and size.
Status checkManifestSignature(const launcherManifest& manifest,
                              const std::vector<SigningKey>& keys);

// Puts exe + ".new" in the place of exe, keeping the previous file as
// exe + ".old" (an earlier ".old" is removed first). Works while exe runs.
// On failure exe is left in place: a download that cannot be swapped in is
// removed, and an old file already moved aside is moved back.
Status replaceExecutable(const std::string& exe);

// a is older than b: dot-separated parts compared as integers, a missing or
// non-numeric part counting as 0.
bool versionLess(std::string_view a, std::string_view b);

// Removes the ".old" file that an earlier swap left beside the running
// executable; errors are ignored.
void cleanupOldExe();
// The same for a given executable path, its links resolved as the swap
// resolves them.
void cleanupOldExeAt(const std::string& exe);

// Gives the file to the permission bits of the file from, where the
// platform has them: a download carries no execute bit. Nothing on Windows.
void copyPermissions(const std::string& from, const std::string& to);

// Ends the process at once with status 0, flushing the C streams (the log)
// first and running nothing else.
[[noreturn]] void endProcessNow();

}  // namespace tv
