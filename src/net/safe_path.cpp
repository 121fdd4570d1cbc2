#include "net/safe_path.h"

#include "base/path.h"
#include "base/text.h"

namespace tv {

Result<std::string> safeJoin(std::string_view root, std::string_view rel) {
  std::string clean = cleanSlashPath(replaceAll(rel, "\\", "/"));
  // A colon anywhere covers drive paths ("C:/x") and alternate data streams
  // ("a.jar:evil") on Windows; no file of a pack needs one.
  if (clean == "." || clean == ".." || startsWith(clean, "../") || startsWith(clean, "/") ||
      clean.find(':') != std::string::npos) {
    return Error("плохой путь в сборке: " + quote(clean));
  }
  return joinPath(root, replaceAll(clean, "/", std::string(1, kPathSeparator)));
}

}  // namespace tv
