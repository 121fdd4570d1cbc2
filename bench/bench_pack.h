// Generated packs as the benchmarks publish them on a local test site.
#pragma once

#include <string>
#include <string_view>

#include "net/hash.h"
#include "rounds.h"
#include "support/test_site.h"

namespace tv::bench {

inline std::string sha(std::string_view name, std::string_view data) {
  return must(hashBytes(name, data), "hash");
}

// index.toml as given and a pack.toml called `name` over it, both under
// /pack/ of the site; pack.toml's address.
inline std::string servePack(test::TestSite& site, std::string_view name,
                             const std::string& index) {
  site.serve("/pack/index.toml", index);
  site.serve("/pack/pack.toml", "name = \"" + std::string(name) +
                                    "\"\nversion = \"1\"\n[index]\nfile = \"index.toml\"\n"
                                    "hash-format = \"sha256\"\nhash = \"" +
                                    sha("sha256", index) +
                                    "\"\n[versions]\nminecraft = \"1.21.1\"\n");
  return site.url("/pack/pack.toml");
}

}  // namespace tv::bench
