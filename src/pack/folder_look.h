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
// and the plan's when its reads wait for the looks. Under Wine looks from
// more tasks mostly queue for each other: with 3,000 files two tasks took
// about four fifths of one's time (38 ms against 48, medians of ten starts)
// and four took longer than one; after a pack update, with 3,000 files to
// look at and none to read, one task took 60 to 90 ms, two 58 to 100, four
// 110 to 127 and eight 114 to 150. The looks alone do scale (in a small
// program four tasks took a third of one's time); what the tasks wait for is
// most likely the one heap that the making of every path takes its small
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
