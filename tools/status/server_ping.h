// The game's own server list ping, as a player's game asks a server for the
// line in its server list: a handshake naming the server and the next state
// "status", the status request, and the server's answer, one JSON text.
#pragma once

#include <chrono>
#include <string>

#include "base/error.h"
#include "net/records.h"
#include "server_address.h"
#include "tcp_connection.h"

namespace tv::status {

// A server on the same machine or in the same data centre answers within
// milliseconds; these bounds only keep a dead or stuck one from holding a
// pass, and a pass every 30 s well apart from the next.
inline constexpr ExchangeBounds kPingBounds{std::chrono::seconds(5), std::chrono::seconds(5),
                                            std::chrono::seconds(10)};

// The longest JSON answer the game itself reads: 32767 characters of at
// most three bytes each.
inline constexpr size_t kLongestAnswer = size_t{32767} * 3;

// The status request's bytes: the handshake and the request, each a packet
// of its own. The protocol version is -1, the game's mark of a client that
// only asks which version the server speaks.
std::string statusRequest(const ServerAddress& address);

// The answer's JSON text, within kPingBounds; errors read "<host:port>: <why>".
Result<std::string> askStatus(const ServerAddress& address);

// askStatus read as the launcher's record, online.
Result<ServerStatus> pingServer(const ServerAddress& address);

}  // namespace tv::status
