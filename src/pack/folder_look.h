// Size-and-time looks at many files inside one folder, as the quick test and
// the plan of a synchronisation make them: the same answers as statPath and
// statMatches, for less work per file where the platform allows it.
#pragma once

#include <cstddef>
#include <string>

#include "base/error.h"
#include "base/file.h"
#include "pack/state.h"

namespace tv {

// How many tasks look at the files of one folder at once: the quick test's,
// and the plan's when its reads wait for the looks. On Windows looks from
// more tasks mostly queue for each other: past two, more tasks made the look
// slower, not faster (bench/wine times the up-to-date start, update_bench the
// looks after an update). The looks alone do scale; what the tasks wait for
// is most likely the one heap that the making of every path takes its small
// allocations from.
#ifdef _WIN32
inline constexpr size_t kLookTasks = 2;
#else
inline constexpr size_t kLookTasks = 4;
#endif

class FolderLook {
 public:
  explicit FolderLook(const std::string& folder);

  // What statPath(path) gives. path is a clean path (as joinPath and
  // targetPath make them); one inside the folder is looked at without the
  // system making its full form again, any other as statPath looks at it.
  [[nodiscard]] Result<FileInfo> stat(const std::string& path) const;
  // What statMatches(path, entry) gives.
  [[nodiscard]] bool matches(const std::string& path, const stateFile& entry) const;

 private:
#ifdef _WIN32
  std::string folder_;       // the folder as clean paths inside it begin
  std::wstring longFolder_;  // its \\?\ form; empty when it has none
#endif
};

}  // namespace tv
