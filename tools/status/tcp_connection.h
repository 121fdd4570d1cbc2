// One TCP connection to the game server whose every wait is bounded: the
// connect by its own time, each send and receive by the idle time, and all
// of them together by the time of the whole exchange, counted from open.
// POSIX sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "server_address.h"

namespace tv::status {

struct ExchangeBounds {
  std::chrono::seconds connect;  // for one address to accept the connection
  std::chrono::seconds idle;     // for a send to go out or the next bytes to arrive
  std::chrono::seconds whole;    // for everything, connecting included
};

class TcpConnection {
 public:
  // Connects to the first of the host's addresses that accepts. The name
  // is looked up by the system's resolver, bounded by its own settings.
  static Result<TcpConnection> open(const ServerAddress& address, const ExchangeBounds& bounds);

  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  Status sendAll(std::string_view bytes);
  // At most size bytes, as many as have arrived; 0 when the server has
  // closed the connection, by a close or a reset alike: which of the two a
  // server that hangs up at once gives is down to timing.
  Result<size_t> receive(char* buffer, size_t size);

 private:
  TcpConnection(int fd, const ExchangeBounds& bounds, Clock::time_point deadline)
      : fd_(fd), bounds_(bounds), deadline_(deadline) {}
  // Waits until the socket is ready for events, within the idle time and
  // the deadline.
  Status waitFor(short events) const;

  int fd_ = -1;
  ExchangeBounds bounds_;
  Clock::time_point deadline_;
};

// A send that finds the connection closed, and a close before the first
// byte of the answer, read the same.
inline constexpr const char* kClosedWithoutAnswer = "сервер закрыл соединение, не ответив";

}  // namespace tv::status
