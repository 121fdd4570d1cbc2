// The transfers in flight to one host, held to kConnectionsPerHost
// (net/http_transport.h) where the host does not carry streams. Beyond that
// the platform's client keeps a request waiting for one of its own
// connections, and the request's watch would count that wait as the
// server's silence; a client without a cap of its own (Wine's) would open a
// connection for each. A host that carries streams takes any number: its
// transfers share few connections.
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"

namespace tv {

// A transfer's place among those to its host, given back when it goes.
class HostSlot {
 public:
  HostSlot() = default;  // none held
  HostSlot(HostSlot&& other) noexcept;
  HostSlot& operator=(HostSlot&& other) noexcept;
  HostSlot(const HostSlot&) = delete;
  HostSlot& operator=(const HostSlot&) = delete;
  ~HostSlot();

 private:
  friend Result<HostSlot> takeHostSlot(const ContextPtr& ctx, const std::string& url);
  explicit HostSlot(std::string host) : host_(std::move(host)) {}
  void release();

  std::string host_;  // empty: none held
};

// A place for a transfer to url's host: at once while the host has one free
// or carries streams, else once a transfer to it ends or it is found to
// carry streams. The context's error when it ends first.
Result<HostSlot> takeHostSlot(const ContextPtr& ctx, const std::string& url);

// Wakes the transfers that wait for a place at a host now known to carry
// streams.
void hostCarriesStreams();

}  // namespace tv
