#include "tcp_connection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace tv::status {
namespace {

using std::chrono::milliseconds;

std::string seconds(std::chrono::seconds time) { return std::to_string(time.count()) + " с"; }

// The poll's wait in whole milliseconds, rounded up so that it never wakes
// just before the bound and spins.
int pollWait(Clock::duration wait) {
  const auto ms = std::chrono::ceil<milliseconds>(std::max(wait, Clock::duration::zero()));
  constexpr milliseconds::rep kLongestWait = 24LL * 3600 * 1000;
  return static_cast<int>(std::min(ms.count(), kLongestWait));
}

struct AddressListFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

Error wholeTimeError(const ExchangeBounds& bounds) {
  return Error("обмен с сервером не закончился за " + seconds(bounds.whole));
}

Error connectError(int code) {
  if (code == ECONNREFUSED) return Error("сервер не принимает соединения (порт закрыт)");
  return Error(std::string("соединение: ") + std::strerror(code));
}

}  // namespace

Result<TcpConnection> TcpConnection::open(const ServerAddress& address,
                                          const ExchangeBounds& bounds) {
  const Clock::time_point deadline = Clock::now() + bounds.whole;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int code = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); code != 0) {
    return Error("имя " + address.host + " не найдено: " + gai_strerror(code));
  }
  const std::unique_ptr<addrinfo, AddressListFree> list(found);

  Error last("соединение: у имени нет адресов");
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = connectError(errno);
      continue;
    }
    TcpConnection connection(fd, bounds, deadline);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return connection;
    if (errno != EINPROGRESS) {
      last = connectError(errno);
      continue;
    }
    // Connecting: writable once it is done, either way.
    const Clock::time_point giveUp = std::min(Clock::now() + bounds.connect, deadline);
    pollfd wait{fd, POLLOUT, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, pollWait(giveUp - Clock::now()))) < 0 && errno == EINTR) {
    }
    if (ready == 0) {
      if (Clock::now() >= deadline) return wholeTimeError(bounds);
      last = Error("сервер не принял соединение за " + seconds(bounds.connect));
      continue;
    }
    int code = 0;
    socklen_t size = sizeof code;
    if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
    if (code == 0) return connection;
    last = connectError(code);
  }
  return last;
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), bounds_(other.bounds_), deadline_(other.deadline_) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    bounds_ = other.bounds_;
    deadline_ = other.deadline_;
  }
  return *this;
}

TcpConnection::~TcpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

Status TcpConnection::waitFor(short events) const {
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline_) return wholeTimeError(bounds_);
    const Clock::time_point until = std::min(now + bounds_.idle, deadline_);
    pollfd wait{fd_, events, 0};
    const int ready = ::poll(&wait, 1, pollWait(until - now));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) {
      return Error(std::string("ожидание сервера: ") + std::strerror(errno));
    }
    if (ready == 0 && until < deadline_ && Clock::now() >= until) {
      return Error("сервер молчит дольше " + seconds(bounds_.idle));
    }
  }
}

Status TcpConnection::sendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    TRY(waitFor(POLLOUT));
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (errno == EPIPE || errno == ECONNRESET) return Error(kClosedWithoutAnswer);
      return Error(std::string("отправка запроса: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return {};
}

Result<size_t> TcpConnection::receive(char* buffer, size_t size) {
  for (;;) {
    TRY(waitFor(POLLIN));
    const ssize_t got = ::recv(fd_, buffer, size, 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    if (errno == ECONNRESET) return size_t{0};
    return Error(std::string("чтение ответа: ") + std::strerror(errno));
  }
}

}  // namespace tv::status
