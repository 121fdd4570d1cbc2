/*
 * Turns a map from file id to address and length into JSON text and back, and keeps that text on
 * disk. Saving encodes and then writes; loading reads up to a size cap and then decodes. Whatever
 * cannot be read or understood yields an empty map, not an error, so a caller of load cannot tell
 * damage from a first run.
 */
#include "pack/curseforge_addresses.h"

#include <nlohmann/json.hpp>

#include "base/file.h"

namespace tv {
namespace {

using Json = nlohmann::json;
constexpr int kFormat = 1;

}  // namespace

std::string encodeKeptAddresses(const KeptAddresses& addresses) {
  Json list = Json::array();
  for (const auto& [id, address] : addresses) {
    list.push_back(Json{{"id", id}, {"url", address.url}, {"length", address.length}});
  }
  Json file = {{"format", kFormat}, {"files", std::move(list)}};
  // The replace handler substitutes bytes that are not valid UTF-8; the default one would throw.
  return file.dump(1, ' ', false, Json::error_handler_t::replace);
}

KeptAddresses decodeKeptAddresses(std::string_view text) {
  KeptAddresses addresses;
  // With exceptions off, bad JSON gives a discarded value, which the object check below turns
  // away.
  const Json file = Json::parse(text, nullptr, false);
  if (!file.is_object()) return addresses;
  auto format = file.find("format");
  auto list = file.find("files");
  if (format == file.end() || *format != kFormat || list == file.end() || !list->is_array()) {
    return addresses;
  }
  for (const Json& entry : *list) {
    // A bad entry is skipped alone; the rest still count.
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    auto url = entry.find("url");
    auto length = entry.find("length");
    if (id == entry.end() || !id->is_number_integer() || url == entry.end() || !url->is_string() ||
        length == entry.end() || !length->is_number_integer()) {
      continue;
    }
    const auto fileId = id->get<int64_t>();
    std::string address = url->get<std::string>();
    if (fileId <= 0 || address.empty()) continue;
    addresses[fileId] = KeptAddress{std::move(address), length->get<int64_t>()};
  }
  return addresses;
}

KeptAddresses loadKeptAddresses(const std::string& path) {
  Result<std::string> text = readFileUpTo(path, kCurseForgeAddressesFileCap);
  if (!text) return {};
  return decodeKeptAddresses(*text);
}

Status saveKeptAddresses(const std::string& path, const KeptAddresses& addresses) {
  return writeFileAtomic(path, encodeKeptAddresses(addresses), 0644, Durability::Cached);
}

}  // namespace tv
