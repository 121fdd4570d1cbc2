// Where a pack file lands in the game folder. A target is brought to one
// written form once, when the plan is made, and compared in one folded form
// (its identity), the way Windows compares names: config\x.txt,
// ./config//x.txt and CONFIG/X.TXT are one file.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/safe_path.h"

namespace tv {

// The launcher's own files in the game folder, which no pack file may name:
// the state file and the kept pack.toml (each with its temporary sibling),
// and the folder that downloads are written into before they are moved to
// their targets.
inline constexpr const char* kStateFileName = ".torvelund-state.json";
inline constexpr const char* kKeptPackFileName = ".torvelund-kept.json";
inline constexpr const char* kPartialFolderName = ".torvelund-partial";

// "/" separators, no empty or "." elements, ".." pairs cleaned; letter case
// as written. This is the form the state file records.
std::string normalTarget(std::string_view target);
// The form two targets are compared in: the normal form, case-folded.
std::string targetIdentity(std::string_view target);
// The two targets name one file.
bool sameTarget(std::string_view a, std::string_view b);

// The platform path of a target inside the game folder; refused with
// "плохой путь в сборке: %q" like safeJoin, and also when it names one of
// the launcher's own files.
Result<std::string> targetPath(const std::string& gameDir, std::string_view target);
// The same for many targets: gameDir as a SafeFolder of kPackPathRefusal.
Result<std::string> targetPath(const SafeFolder& gameDir, std::string_view target);

// Where a target's download is written and verified before it is moved into
// place: a name of fixed length in the launcher's own folder, one per
// identity, so no pack file can share it and a long name still fits.
std::string verifiedDownloadPath(const std::string& gameDir, std::string_view target);

// A target that another program keeps open after the waits of renamePath
// and removePath: names the file and says what the player can do. action
// is "заменить" or "удалить".
Error heldFileError(const char* action, std::string_view target);

}  // namespace tv
