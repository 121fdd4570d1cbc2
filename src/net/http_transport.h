// The platform half of the shared HTTP client is one request (a GET, or a
// POST with its body) with redirects followed unless asked otherwise,
// whatever the final status; http.cpp builds the launcher's
// operations on it, watches each transfer's progress and keeps what reads the
// same on every platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"

namespace tv {

// Connections to one host at most, on either platform: a phase's transfers
// beyond them wait for a free one, or share one as HTTP/2 streams. Hosts
// behind flood protection reset a crowd of connections from one address.
inline constexpr long kConnectionsPerHost = 16;

struct TransportOptions {
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value", sent beside the identity
  std::string method = "GET";        // "GET" or "POST"
  std::string body;                  // what a POST sends
  // Off: a redirect is the response, for the caller to follow hop by hop.
  bool followRedirects = true;
  // The limits the request's watch holds it to, read once for the request:
  // limits.connect bounds name lookup, connection and TLS (zero: none).
  TransferLimits limits;
};

// One request of the platform's client, which is then read as the body.
// Bound to the context it was made with: ending it aborts what runs.
class TransportRequest : public HttpBody {
 public:
  // Sends the request and waits for the final response's headers. A redirect
  // from https to http is refused with insecureRedirectError.
  virtual Status start(const TransportOptions& options) = 0;
  // The final response's status and headers (the body not filled in).
  virtual HttpResponse takeHeaders() = 0;
  // The final response came as one stream of a connection that carries
  // several (HTTP/2 or later).
  virtual bool streamed() const = 0;
};

// The platform's request for url, not started yet.
std::unique_ptr<TransportRequest> newTransportRequest(const ContextPtr& ctx, const std::string& url,
                                                      const TransportOptions& options);

// Sends the request and waits for the final response's headers, whatever
// the status. The body that comes back stays bound to ctx.
Result<HttpResponse> transportGet(const ContextPtr& ctx, const std::string& url,
                                  const TransportOptions& options);

// The limits the platform's client is handed, in milliseconds, zero for
// none: a transfer stops a moment after the context's deadline (whose own
// timer comes first), and connecting stops at that or at the connect limit,
// whichever is sooner.
struct TransportTimeouts {
  int transferMs = 0;
  int connectMs = 0;
};
TransportTimeouts transportTimeouts(const ContextPtr& ctx, Clock::duration connectLimit);

// What a timeout reported by the platform's client means while ctx has not
// ended: the context's deadline, which its own timer reaches a moment later,
// or, while still connecting, the connect limit, as an error. Success when it
// is neither, so that the caller reports the failure in its own words.
Status transportTimeout(const ContextPtr& ctx, const std::string& url, bool connecting,
                        Clock::duration connectLimit);

// "запрос <url>: <text>": a transport failure, with the plain reason the
// platform's code maps to. When ctx has ended, its own error (cancelled or
// deadline) with the address in front.
Error transportError(const ContextPtr& ctx, const std::string& url, const std::string& text,
                     Reason reason = Reason::Unknown);

// The failures that read the same on every platform.
Error connectTimeoutError(const std::string& url, Clock::duration limit);
Error insecureRedirectError(const std::string& url);

// 301, 302, 303, 307 or 308.
bool isRedirectStatus(int status);

// True for a Location that leaves https for plain http.
bool lowersProtection(const std::string& from, std::string_view location);

// "30 с", "0,25 с": a duration in the launcher's messages.
std::string secondsText(Clock::duration duration);

}  // namespace tv
