/*
 * Occupies a loopback port whose queue is filled by the object's own clients. The constructor
 * binds, listens and connects them, and the destructor closes them before the listener.
 */
#include "support/full_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::test {

FullListener::FullListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd_, 0) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  // Binding to port 0 let the kernel choose; getsockname wrote its choice into address, which the
  // clients reuse.
  port_ = ntohs(address.sin_port);
  // A queue of length 0 still takes one or two; these fill it.
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a blocking connect would hang once the queue is full.
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers_.push_back(client);
  }
}

FullListener::~FullListener() {
  for (int fd : fillers_) ::close(fd);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tv::test
