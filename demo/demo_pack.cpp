/*
 * Turns the demo tree on disk into a map from URL path to body. The digests form a chain, so the
 * work runs from the leaves up: buildPack passes metafiles through metafileBody, hashes each
 * entry's body into the index, serialises the index, then hashes that text into pack.toml. Those
 * hashes cover the very strings stored in the map, so changing a body after its hash is taken
 * breaks the chain. Failures leave as exceptions, without a partial map.
 */
#include "demo_pack.h"

#include <openssl/evp.h>

#include <toml++/toml.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace demo {
namespace {

// The trailing newline counts toward the digest, so callers must hash and serve the same returned
// string.
std::string serialise(const toml::table& table) {
  std::ostringstream out;
  out << table << "\n";
  return out.str();
}

// A metafile with its address made absolute and its file's digest filled in.
std::string metafileBody(const std::string& root, const std::string& text,
                         const std::string& origin, const std::string& name) {
  toml::table meta = toml::parse(std::string_view(text), std::string_view(name));
  auto* download = meta["download"].as_table();
  if (!download) throw std::runtime_error(name + ": no [download]");
  // A file from CurseForge is named by its ids and carries its own digest:
  // the launcher asks CurseForge for its address.
  const auto* mode = download->get_as<std::string>("mode");
  // Returned as read, not reserialised, and before the url check, so such a metafile may lack a
  // url.
  if (mode && mode->get() == "metadata:curseforge") return text;
  const auto* urlNode = download->get_as<std::string>("url");
  const std::string url = urlNode ? urlNode->get() : "";
  const std::string prefix = "@SITE@/";
  if (url.rfind(prefix, 0) != 0) throw std::runtime_error(name + ": url must start with @SITE@/");
  // With url "@SITE@/files/a.jar", local is root + "/files/a.jar" and the served url is origin +
  // "/files/a.jar".
  const std::string local = root + "/" + url.substr(prefix.size());
  download->insert_or_assign("url", origin + "/" + url.substr(prefix.size()));
  download->insert_or_assign("hash", sha256Hex(readWhole(local)));
  return serialise(meta);
}

}  // namespace

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: byte 0xa7 gives "a7", so the 32 bytes of SHA-256 give 64 characters.
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

Bodies buildPack(const std::string& root, const std::string& origin) {
  Bodies bodies;
  const std::string packDir = root + "/pack";

  try {
    const std::string indexText = readWhole(packDir + "/index.toml");
    toml::table index = toml::parse(std::string_view(indexText), std::string_view("index.toml"));
    auto* files = index["files"].as_array();
    if (!files) throw std::runtime_error("index.toml: no [[files]]");
    for (auto& node : *files) {
      auto* entry = node.as_table();
      if (!entry || !entry->get_as<std::string>("file")) {
        throw std::runtime_error("index.toml: an entry without file");
      }
      const std::string key = **entry->get_as<std::string>("file");
      std::string body = readWhole(std::string(packDir).append("/").append(key));
      const bool metafile = entry->get_as<bool>("metafile") && **entry->get_as<bool>("metafile");
      if (metafile) body = metafileBody(root, body, origin, key);
      // Must follow metafileBody, whose output is what gets served. entry points into index, so
      // the new hash appears when index is serialised below.
      entry->insert_or_assign("hash", sha256Hex(body));
      bodies["/pack/" + key] = std::move(body);
    }
    const std::string indexBody = serialise(index);

    const std::string packText = readWhole(packDir + "/pack.toml");
    toml::table pack = toml::parse(std::string_view(packText), std::string_view("pack.toml"));
    auto* indexRef = pack["index"].as_table();
    if (!indexRef) throw std::runtime_error("pack.toml: no [index]");
    indexRef->insert_or_assign("hash", sha256Hex(indexBody));
    bodies["/pack/index.toml"] = indexBody;
    bodies["/pack/pack.toml"] = serialise(pack);
  } catch (const toml::parse_error& e) {
    throw std::runtime_error(std::string(e.description()));
  }

  // Reads only the top level of files/: a file in a subfolder gets no body here. A missing folder
  // makes the iterator throw.
  for (const auto& item : std::filesystem::directory_iterator(root + "/files")) {
    if (item.is_regular_file()) {
      bodies["/files/" + item.path().filename().string()] = readWhole(item.path().string());
    }
  }
  return bodies;
}

}  // namespace demo
