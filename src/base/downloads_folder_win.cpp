#include "base/downloads_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "base/utf.h"

namespace tv {

// The known folder follows the user wherever it was moved (another drive,
// a Cyrillic name), which a path guessed from the profile would not.
std::string downloadsFolder() {
  PWSTR path = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path);
  std::string folder;
  if (SUCCEEDED(found) && path) folder = narrow(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace tv
