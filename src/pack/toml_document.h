// A TOML document parsed whole, its failure worded as the pack's documents
// word it ("строка N: …"). For the code that reads the pack's documents
// with toml++ itself.
#pragma once

#include <string_view>

#include <toml++/toml.h>

#include "base/error.h"

namespace tv {

Result<toml::table> parseTomlDocument(std::string_view text);

}  // namespace tv
