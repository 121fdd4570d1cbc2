// Transfer limits short enough for a test, restored when it ends.
#pragma once

#include "net/http.h"

namespace tv::test {

class ShortLimits {
 public:
  explicit ShortLimits(const TransferLimits& limits) : saved_(transferLimits()) {
    setTransferLimits(limits);
  }
  ~ShortLimits() { setTransferLimits(saved_); }
  ShortLimits(const ShortLimits&) = delete;
  ShortLimits& operator=(const ShortLimits&) = delete;

 private:
  TransferLimits saved_;
};

}  // namespace tv::test
