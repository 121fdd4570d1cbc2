// The game server's address as the operator writes it: "host", "host:port",
// "[v6]" or "[v6]:port"; the game's own port 25565 when none is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::status {

inline constexpr uint16_t kGamePort = 25565;

struct ServerAddress {
  std::string host;  // a name or an address, without brackets
  uint16_t port = kGamePort;

  // "host:port", with a v6 address in brackets: how messages name the server.
  std::string text() const;
};

Result<ServerAddress> parseServerAddress(std::string_view text);

}  // namespace tv::status
