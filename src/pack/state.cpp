#include "pack/state.h"

#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/text.h"
#include "net/json_read.h"

namespace tv {
namespace {

using orderedJson = nlohmann::ordered_json;

Status readEntry(const Json& object, stateFile& entry) {
  return JsonFields(object)
      .read("index_hash", entry.IndexHash)
      .read("target", entry.Target)
      .read("size", entry.Size)
      .read("mtime", entry.ModTime)
      .status();
}

// Reads as far as the text is right: a member of the wrong type ends the
// reading, and what was read before it stays.
void readState(const Json& root, packState& state) {
  (void)JsonFields(root)
      .read("pack_version", state.PackVersion)
      .read("index_hash", state.IndexHash)
      .object("versions",
              [&](const Json& table) -> Status {
                auto& versions = state.Versions.emplace();
                for (auto it = table.begin(); it != table.end(); ++it) {
                  if (!it.value().is_string()) return Error("versions: " + it.key());
                  versions[it.key()] = it.value().get<std::string>();
                }
                return {};
              })
      .object("files",
              [&](const Json& table) -> Status {
                for (auto it = table.begin(); it != table.end(); ++it) {
                  if (auto s = readEntry(it.value(), state.Files[it.key()]); !s) return s;
                }
                return {};
              })
      .status();
}

}  // namespace

packState decodeState(std::string_view text) {
  packState state;
  auto root = parseJSON(text);
  if (root) readState(*root, state);
  return state;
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
