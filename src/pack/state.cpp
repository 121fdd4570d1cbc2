#include "pack/state.h"

#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/text.h"

namespace tv {
namespace {

using json = nlohmann::json;
using orderedJson = nlohmann::ordered_json;

// Visits the members of an object whose names match the field's key in any
// letter case; a later member wins, as it would when read in order.
template <class Fn>
void forEachMember(const json& object, std::string_view key, Fn&& fn) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalFoldASCII(it.key(), key)) fn(it.value());
  }
}

// Members of the wrong type are skipped and leave their field as it was.
void readText(const json& object, std::string_view key, std::string& out) {
  forEachMember(object, key, [&](const json& value) {
    if (value.is_string()) out = value.get<std::string>();
  });
}

void readInt(const json& object, std::string_view key, int64_t& out) {
  forEachMember(object, key, [&](const json& value) {
    if (value.is_number_unsigned()) {
      const auto n = value.get<uint64_t>();
      if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        out = static_cast<int64_t>(n);
    } else if (value.is_number_integer()) {
      out = value.get<int64_t>();
    }
  });
}

stateFile readEntry(const json& object, stateFile entry) {
  if (!object.is_object()) return entry;
  readText(object, "index_hash", entry.IndexHash);
  readText(object, "target", entry.Target);
  readInt(object, "size", entry.Size);
  readInt(object, "mtime", entry.ModTime);
  return entry;
}

void readState(const json& root, packState& state) {
  if (!root.is_object()) return;
  readText(root, "pack_version", state.PackVersion);
  readText(root, "index_hash", state.IndexHash);
  forEachMember(root, "versions", [&](const json& value) {
    if (value.is_null()) {
      state.Versions.reset();
    } else if (value.is_object()) {
      auto& versions = state.Versions ? *state.Versions : state.Versions.emplace();
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.value().is_string()) versions[it.key()] = it.value().get<std::string>();
      }
    }
  });
  forEachMember(root, "files", [&](const json& value) {
    if (value.is_null()) {
      state.Files.clear();
    } else if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it) {
        auto found = state.Files.find(it.key());
        stateFile start = found == state.Files.end() ? stateFile{} : found->second;
        state.Files[it.key()] = readEntry(it.value(), std::move(start));
      }
    }
  });
}

}  // namespace

packState decodeState(std::string_view text) {
  packState state;
  try {
    // Without exceptions a text that is not JSON gives a discarded value,
    // which leaves the state empty.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    readState(root, state);
  } catch (const std::exception&) {
    state = packState{};
  }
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
