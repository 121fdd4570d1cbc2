// URL references (RFC 3986).
#pragma once

#include <string>
#include <string_view>

namespace tv {

// The absolute address of ref seen from base; ref unchanged when either does
// not parse. Never fails.
std::string resolveURL(std::string_view base, std::string_view ref);

// "host[:port]/path" of an address, without scheme, query or fragment, the
// path with its escapes decoded; the whole text when it does not parse.
// Names the address in the launcher's messages.
std::string urlHostPath(std::string_view url);

// "host[:port]" of an absolute address in lower case, without user
// information; empty when it does not parse or names no host. Decides
// which host a request goes to.
std::string urlHostPort(std::string_view url);

}  // namespace tv
