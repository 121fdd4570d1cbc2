// A listening socket on loopback that never accepts, with its queue already
// full: the kernel drops further connection attempts, as a dead host does.
#pragma once

#include <vector>

namespace tv::test {

class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // 0 when no socket could be made.
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

}  // namespace tv::test
