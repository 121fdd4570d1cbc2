/*
 * Parses TOML with toml++ and turns its exceptions into Result errors.
 */
#include "pack/toml_document.h"

#include <exception>

#include "base/text.h"

namespace tv {

Result<toml::table> parseTomlDocument(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    // description() is a string_view, so its length is passed explicitly.
    return Error(format("строка %u: %.*s", e.source().begin.line,
                        static_cast<int>(e.description().size()), e.description().data()));
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

}  // namespace tv
