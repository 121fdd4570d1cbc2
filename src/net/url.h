// URL references (RFC 3986).
#pragma once

#include <string>
#include <string_view>

namespace tv {

// The absolute address of ref seen from base; ref unchanged when either does
// not parse. Never fails.
std::string resolveURL(std::string_view base, std::string_view ref);

}  // namespace tv
