#include "base/safe_path.h"

#include <algorithm>
#include <array>

#include "base/path.h"
#include "base/text.h"
#include "base/utf.h"

namespace tv {
namespace {

constexpr size_t kMaxNameUnits = 255;

// Windows opens these as devices whatever folder they stand in and whatever
// extension follows them: "config/nul.txt" writes to the null device.
bool isDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // From NUL to CONOUT$: no other length can be one, and most names are not.
  if (stem.size() < 3 || stem.size() > 7) return false;
  const std::string upper = [&] {
    std::string s(stem);
    for (char& c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
  }();
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kPlain) {
    if (upper == device) return true;
  }
  if (upper.size() < 4 || (!startsWith(upper, "COM") && !startsWith(upper, "LPT"))) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // COM0-COM9 and the superscript ones (¹ ² ³) that Windows also reserves.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool windowsCanHoldName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    // A switch rather than a search of the list: every name of a pack's
    // every path passes here.
    switch (c) {
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
      case '\\':
      case '/':
        return false;
      default:
        break;
    }
  }
  // UTF-8 takes at least as many bytes as UTF-16 takes units, so a short
  // name needs no count.
  if (name.size() > kMaxNameUnits && utf8ToUtf16(name).size() > kMaxNameUnits) return false;
  return !isDeviceName(name);
}

SafeFolder::SafeFolder(std::string_view root, std::string_view refusal)
    : root_(root),
      refusal_(refusal),
      rootClean_(isCleanPath(root) && root.back() != kPathSeparator) {}

Result<std::string> SafeFolder::join(std::string_view rel) const {
  // A path clean as written (as the state file records targets) is checked
  // where it stands; only another one is cleaned into a copy.
  std::string cleaned;
  std::string_view clean = rel;
  if (rel.find('\\') != std::string_view::npos) {
    cleaned = cleanSlashPath(replaceAll(rel, "\\", "/"));
    clean = cleaned;
  } else if (!isCleanSlashPath(rel)) {
    cleaned = cleanSlashPath(rel);
    clean = cleaned;
  }
  // Made only for a refusal: a pack's start joins thousands of paths.
  auto refused = [&] { return Error(refusal_ + ": " + quote(clean)); };
  // A colon anywhere covers drive paths ("C:/x") and alternate data streams
  // ("a.jar:evil") on Windows; no file of a pack or an archive needs one.
  if (clean == "." || clean == ".." || startsWith(clean, "../") || startsWith(clean, "/") ||
      clean.find(':') != std::string_view::npos) {
    return refused();
  }
  // A name Windows would change (a trailing dot dropped) or send elsewhere
  // (a device) would not be the file the path names, so it is no file at all.
  for (size_t start = 0;;) {
    const size_t end = std::min(clean.find('/', start), clean.size());
    if (!windowsCanHoldName(clean.substr(start, end - start))) return refused();
    if (end == clean.size()) break;
    start = end + 1;
  }
  // clean has no "." or ".." element left, so after a clean folder the
  // joined path is clean too: it needs no cleaning of its own.
  if (!rootClean_) return joinPath(root_, clean);
  std::string path;
  path.reserve(root_.size() + 1 + clean.size());
  path.append(root_);
  path += kPathSeparator;
  path.append(clean);
  if constexpr (kPathSeparator != '/')
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(root_.size()), path.end(), '/',
                 kPathSeparator);
  return path;
}

Result<std::string> joinInside(std::string_view root, std::string_view rel,
                               std::string_view refusal) {
  return SafeFolder(root, refusal).join(rel);
}

Error packPathRefused(std::string_view path) {
  return Error(std::string(kPackPathRefusal) + ": " + quote(path));
}

Result<std::string> safeJoin(std::string_view root, std::string_view rel) {
  return joinInside(root, rel, kPackPathRefusal);
}

}  // namespace tv
