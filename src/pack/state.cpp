#include "pack/state.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/text.h"
#include "pack/state_json.h"

namespace tv {

using orderedJson = nlohmann::ordered_json;

packState decodeState(std::string_view text) {
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark from an editor
  return readStateJSON(text);
}

packState loadState(const std::string& path) {
  auto text = readFile(path);
  if (!text) return packState{};
  return decodeState(*text);
}

std::string encodeState(const packState& state) {
  // ordered_json keeps the members in the order written here; std::map
  // iterates in byte order, which is the order the format asks for.
  orderedJson root = orderedJson::object();
  root["pack_version"] = state.PackVersion;
  root["index_hash"] = state.IndexHash;
  if (state.Versions) {
    orderedJson versions = orderedJson::object();
    for (const auto& [name, value] : *state.Versions) versions[name] = value;
    root["versions"] = std::move(versions);
  } else {
    root["versions"] = nullptr;
  }
  orderedJson files = orderedJson::object();
  for (const auto& [key, entry] : state.Files) {
    orderedJson file = orderedJson::object();
    file["index_hash"] = entry.IndexHash;
    file["target"] = entry.Target;
    file["size"] = entry.Size;
    file["mtime"] = entry.ModTime;
    files[key] = std::move(file);
  }
  root["files"] = std::move(files);
  return root.dump(1, ' ', false, orderedJson::error_handler_t::replace);
}

Status saveState(const std::string& path, const packState& state) {
  std::string text;
  try {
    text = encodeState(state);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
  return writeFileAtomic(path, text, 0644);
}

bool statMatches(const std::string& path, const stateFile& entry) {
  auto info = statPath(path);
  if (!info || info->isDir) return false;
  return info->size == entry.Size && info->mtime == entry.ModTime;
}

}  // namespace tv
