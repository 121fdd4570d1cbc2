// The platform half of the shared HTTP client: one GET with redirects
// followed, whatever the final status. http.cpp builds the launcher's
// operations on it and watches each transfer's progress.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/http.h"

namespace tv {

struct TransportOptions {
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value", sent beside the identity
  Clock::duration connectTimeout{};  // name lookup, connection and TLS; zero: none
};

// Sends the GET and waits for the final response's headers. The body that
// comes back stays bound to ctx: ending ctx aborts its reads. A redirect
// from https to http is refused with insecureRedirectError.
Result<HttpResponse> transportGet(const ContextPtr& ctx, const std::string& url,
                                  const TransportOptions& options);

// "запрос <url>: <reason>": the text of a transport failure. When ctx has
// ended, its own error (cancelled or deadline) with the address in front.
Error transportError(const ContextPtr& ctx, const std::string& url, const std::string& reason);

// The failures that read the same on every platform.
Error connectTimeoutError(const std::string& url, Clock::duration limit);
Error insecureRedirectError(const std::string& url);

// True for a Location that leaves https for plain http.
bool lowersProtection(const std::string& from, std::string_view location);

// "30 с", "0,25 с": a duration in the launcher's messages.
std::string secondsText(Clock::duration duration);

}  // namespace tv
