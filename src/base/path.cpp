#include "base/path.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tv {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// The length of the volume at the start of a platform path: "C:" or a UNC
// "\\server\share"; always 0 outside Windows.
size_t volumeLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
    return 2;
  }
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]) &&
      path[2] != '.') {
    // \\server\share: the volume runs to the separator after the share.
    size_t n = 3;
    while (n < path.size() && !isSeparator(path[n])) ++n;
    if (n + 1 < path.size() && !isSeparator(path[n + 1])) {
      ++n;
      while (n < path.size() && !isSeparator(path[n])) ++n;
      return n;
    }
  }
#else
  (void)path;
#endif
  return 0;
}

// The path is what cleanElements would make of it: one sep between
// elements and none at the end, no "." or ".." element.
bool alreadyClean(std::string_view path, bool (*isSep)(char), char sep) {
  if (path.empty()) return false;
  size_t start = 0;
  if (isSep(path[0])) {
    if (path[0] != sep) return false;
    if (path.size() == 1) return true;  // the root alone
    start = 1;
  }
  for (size_t i = start;; ++i) {
    if (i < path.size() && !isSep(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (i == path.size()) return true;
    if (path[i] != sep) return false;
    start = i + 1;
  }
}

// Lexical clean: separators (as isSep tells them) collapsed to sep, "."
// steps dropped, "name/.." pairs dropped, ".." above a root dropped; "."
// when nothing is left.
std::string cleanElements(std::string_view path, bool (*isSep)(char), char sep) {
  // Most paths are clean already (the game folder joined with a recorded
  // target): a copy, without the list of elements.
  if (alreadyClean(path, isSep, sep)) return std::string(path);
  bool rooted = !path.empty() && isSep(path[0]);
  // Room for every element and the whole text at once: paths are cleaned
  // by the thousand, and a heap under many tasks is slow to grow them.
  std::vector<std::string_view> parts;
  parts.reserve(static_cast<size_t>(std::count_if(path.begin(), path.end(), isSep)) + 1);
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && isSep(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !isSep(path[i])) ++i;
    std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  out.reserve(path.size() + 1);
  if (rooted) out += sep;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += sep;
    out.append(parts[k]);
  }
  if (out.empty()) return std::string(1, '.');
  return out;
}

bool isSlash(char c) { return c == '/'; }

}  // namespace

std::string cleanSlashPath(std::string_view path) { return cleanElements(path, isSlash, '/'); }

bool isCleanSlashPath(std::string_view path) { return alreadyClean(path, isSlash, '/'); }

bool isCleanPath(std::string_view path) {
  const size_t vol = volumeLength(path);
  return (vol == 0 || vol == 2) && alreadyClean(path.substr(vol), isSeparator, kPathSeparator);
}

std::string cleanPath(std::string_view path) {
  size_t vol = volumeLength(path);
  std::string volume(path.substr(0, vol));
#ifdef _WIN32
  for (char& c : volume) {
    if (c == '/') c = '\\';
  }
#endif
  std::string_view rest = path.substr(vol);
  if (rest.empty() && vol > 0) {
    // "C:" stays a drive-relative path; a bare UNC share keeps its volume.
    return vol == 2 ? volume + "." : volume;
  }
  std::string cleaned = cleanElements(rest, isSeparator, kPathSeparator);
  if (vol == 0) return cleaned;
  if (vol > 2 && cleaned == ".") return volume;
  return volume + cleaned;
}

std::string joinPath(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return cleanPath(b);
  if (b.empty()) return cleanPath(a);
  std::string joined;
  joined.reserve(a.size() + 1 + b.size());
  joined.append(a);
  joined += kPathSeparator;
  joined.append(b);
  if (isCleanPath(joined)) return joined;
  return cleanPath(joined);
}

std::string parentPath(std::string_view path) {
  size_t vol = volumeLength(path);
  size_t i = path.size();
  while (i > vol && !isSeparator(path[i - 1])) --i;
  std::string dir = cleanPath(std::string(path.substr(vol, i - vol)));
  return std::string(path.substr(0, vol)) + dir;
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  path = path.substr(volumeLength(path));
  size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1])) --i;
  path = path.substr(i);
  if (path.empty()) return std::string(1, kPathSeparator);
  return std::string(path);
}

}  // namespace tv
