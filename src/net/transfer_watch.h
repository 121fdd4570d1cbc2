// Watches one transfer's progress and ends its request's context when no
// byte has arrived for the idle time, or when the bytes that arrived over
// the last slow window average less than the minimum rate. One thread of
// the process checks every watched transfer.
#pragma once

#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"

namespace tv {

class TransferWatch {
 public:
  // Starts watching at once: the wait for the response counts too.
  TransferWatch(ContextPtr request, const TransferLimits& limits);
  ~TransferWatch();  // stops watching
  TransferWatch(const TransferWatch&) = delete;
  TransferWatch& operator=(const TransferWatch&) = delete;

  // Bytes of the response have arrived (0: its headers).
  void received(int64_t bytes);

  // Why the watch ended the request, worded for the player, as an error;
  // success while it has not.
  Status verdict(const std::string& url) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tv
