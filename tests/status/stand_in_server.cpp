/*
 * Plays the game server for the ping tests, with one thread that accepts a connection, reads its
 * two request packets, records them and then answers as the Reply says. The constructor has the
 * socket listening before the thread starts, so a client may connect as soon as port() can be
 * called. Every wait also watches a stop pipe, through which the destructor ends the thread
 * wherever it is waiting. The recorded requests are shared with the test's thread under mu_.
 */
#include "status/stand_in_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tv::test {
namespace {

// The length of the two packets at the start of bytes (the handshake and
// the status request), or 0 while they are not complete.
size_t twoPackets(const std::string& bytes) {
  size_t at = 0;
  for (int packet = 0; packet < 2; ++packet) {
    uint32_t length = 0;
    int shift = 0;
    for (;;) {
      if (at >= bytes.size() || shift > 28) return 0;
      const auto b = static_cast<uint8_t>(bytes[at++]);
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      shift += 7;
      if ((b & 0x80) == 0) break;
    }
    at += length;
    if (at > bytes.size()) return 0;
  }
  return at;
}

}  // namespace

std::string varInt(uint32_t value) {
  std::string out;
  // Seven bits a byte, lowest first, the top bit meaning more follow: 200 becomes c8 01. The body
  // runs once even for 0, which must still give one byte.
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}

std::string answerPacket(std::string_view json) {
  const std::string body =
      varInt(0) + varInt(static_cast<uint32_t>(json.size())) + std::string(json);
  return varInt(static_cast<uint32_t>(body.size())) + body;
}

StandInServer::StandInServer(Reply reply) : StandInServer([reply](int) { return reply; }) {}

StandInServer::StandInServer(std::function<Reply(int connection)> reply)
    : reply_(std::move(reply)) {
  int pipeEnds[2] = {-1, -1};
  if (::pipe(pipeEnds) != 0) ADD_FAILURE() << "no pipe";
  stopRead_ = pipeEnds[0];
  stopWrite_ = pipeEnds[1];
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // The port stays 0, so the kernel picks a free one and parallel tests do not collide.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "no listening socket";
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

StandInServer::~StandInServer() {
  (void)::write(stopWrite_, "x", 1);
  // The byte in the pipe is never read, so it wakes every later wait too. The thread must be
  // joined before the descriptors it uses are closed.
  thread_.join();
  ::close(listener_);
  ::close(stopRead_);
  ::close(stopWrite_);
}

std::vector<std::string> StandInServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

bool StandInServer::waitReadable(int fd) const {
  std::array<pollfd, 2> wait{{{fd, POLLIN, 0}, {stopRead_, POLLIN, 0}}};
  while (::poll(wait.data(), wait.size(), -1) < 0 && errno == EINTR) {
  }
  // The stop wins even when fd is readable as well.
  return (wait[1].revents & POLLIN) == 0;
}

bool StandInServer::pause(std::chrono::milliseconds time) const {
  // poll returns 0 only when the full time has passed without a stop.
  pollfd wait{stopRead_, POLLIN, 0};
  return ::poll(&wait, 1, static_cast<int>(time.count())) == 0;
}

void StandInServer::serve() noexcept {
  for (int connection = 0;; ++connection) {
    if (!waitReadable(listener_)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd, reply_(connection));
    ::close(fd);
  }
}

void StandInServer::answer(int fd, const Reply& reply) {
  if (reply.way == Reply::Way::CloseAtOnce) return;
  std::string request;
  while (twoPackets(request) == 0) {
    if (!waitReadable(fd)) return;
    std::array<char, 4096> chunk{};
    const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
    // A client that closes early still has what it sent recorded.
    if (got <= 0) break;
    request.append(chunk.data(), static_cast<size_t>(got));
  }
  {
    // Stored before the answer goes out, so a client that has its answer can rely on finding the
    // request.
    std::lock_guard lock(mu_);
    requests_.push_back(request);
  }
  switch (reply.way) {
    case Reply::Way::Silent:
      // Held open until the client gives up and closes, or the server stops.
      while (waitReadable(fd)) {
        std::array<char, 256> chunk{};
        if (::recv(fd, chunk.data(), chunk.size(), 0) <= 0) return;
      }
      return;
    case Reply::Way::Whole:
      (void)::send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
      return;
    case Reply::Way::InPieces:
      for (size_t at = 0; at < reply.bytes.size(); at += reply.piece) {
        const std::string_view piece = std::string_view(reply.bytes).substr(at, reply.piece);
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) return;
        if (!pause(reply.pause)) return;
      }
      return;
    case Reply::Way::CloseAtOnce:
      return;
  }
}

}  // namespace tv::test
