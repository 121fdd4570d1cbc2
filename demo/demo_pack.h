// The demo pack as the demo site serves it: the documents of demo/site/pack
// with every digest computed over the bytes actually served.
#pragma once

#include <map>
#include <string>

namespace demo {

// URL path (e.g. "/pack/index.toml") to body.
using Bodies = std::map<std::string, std::string>;

// Reads <root>/pack and <root>/files. Metafiles get "@SITE@" replaced by
// origin and their download hash filled in from the file under files/; the
// index gets the hash of every entry, pack.toml the hash of the index.
// Throws std::runtime_error with the reason on a broken demo tree.
Bodies buildPack(const std::string& root, const std::string& origin);

std::string sha256Hex(const std::string& bytes);
std::string readWhole(const std::string& path);  // throws when unreadable

}  // namespace demo
