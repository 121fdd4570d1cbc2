/*
 * Splits an address into host and port, and joins them again for messages. Colons decide the
 * reading: a leading bracket encloses the host, a single colon sets off a port, and otherwise the
 * whole text is the host. The host is checked only for being non-empty.
 */
#include "server_address.h"

#include <charconv>

namespace tv::status {
namespace {

Error badAddress(std::string_view text, const char* why) {
  return Error("неверный адрес сервера «" + std::string(text) + "»: " + why);
}

}  // namespace

std::string ServerAddress::text() const {
  // The brackets keep the host's colons apart from the port's: "::1" becomes "[::1]:25565", which
  // parses back to the same address.
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

Result<ServerAddress> parseServerAddress(std::string_view text) {
  ServerAddress address;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return badAddress(text, "нет закрывающей «]»");
    // For "[::1]:25570" the bracket closes at 4, the host is the 3 characters "::1" and the rest
    // is ":25570".
    address.host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return badAddress(text, "лишнее после «]»");
    if (!rest.empty()) portText = rest.substr(1);
    if (rest == ":") return badAddress(text, "пустой порт");
  } else if (const size_t colon = text.find(':');
             colon != std::string_view::npos &&
             text.find(':', colon + 1) == std::string_view::npos) {
    address.host = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (portText.empty()) return badAddress(text, "пустой порт");
  } else {
    // No colon, or a bare v6 address with several: all of it is the host.
    address.host = text;
  }
  if (address.host.empty()) return badAddress(text, "нет имени хоста");
  if (!portText.empty()) {
    unsigned port = 0;
    const auto [end, code] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first non-digit, so "255x" is caught by the end check; the range
    // check makes the narrowing below lossless.
    if (code != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
      return badAddress(text, "порт должен быть числом от 1 до 65535");
    }
    address.port = static_cast<uint16_t>(port);
  }
  return address;
}

}  // namespace tv::status
