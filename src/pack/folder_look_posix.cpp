#include "pack/folder_look.h"

namespace tv {

// A stat costs a microsecond here: there is nothing to save.
FolderLook::FolderLook(const std::string&) {}

Result<FileInfo> FolderLook::stat(const std::string& path) const { return statPath(path); }

bool FolderLook::matches(const std::string& path, const stateFile& entry) const {
  return statMatches(path, entry);
}

}  // namespace tv
