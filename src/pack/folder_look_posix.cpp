#include "pack/folder_look.h"

namespace tv {

// A stat by its full path is a single system call here: nothing to make
// once for the folder (sync_bench up-to-date times the looks).
FolderLook::FolderLook(const std::string&) {}

Result<FileInfo> FolderLook::stat(const std::string& path) const { return statPath(path); }

bool FolderLook::matches(const std::string& path, const stateFile& entry) const {
  return statMatches(path, entry);
}

}  // namespace tv
