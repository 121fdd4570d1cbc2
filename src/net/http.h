// HTTP GET through the process's one shared client (WinHTTP on Windows,
// libcurl elsewhere), with the launcher's identity, redirects followed
// (at most 10) and every deadline taken from the caller's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"

namespace tv {

// A response body, read as a stream of chunks. Destroying it closes it.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // Up to size bytes; 0 at the end of the body.
  virtual Result<size_t> read(char* buffer, size_t size) = 0;
};

struct HttpResponse {
  int status = 0;
  int64_t announced = -1;  // the body's size as the response names it; -1 when it names none
  std::unique_ptr<HttpBody> body;
};

// "Torvelund-Launcher/1.0.0 (+<default site>)".
std::string userAgent();

// A GET bound to ctx; only status 200 succeeds, any other gives
// "<host[:port]><path>: ответ <code>".
Result<HttpResponse> httpGet(const ContextPtr& ctx, const std::string& url);

// The whole body, at most max bytes of it, under an own 30 s deadline.
Result<std::string> fetchBytes(const ContextPtr& ctx, const std::string& url, int64_t max);

inline constexpr int64_t kMiB = 1048576;

}  // namespace tv
