// HTTP GET through the process's one shared client (WinHTTP on Windows,
// libcurl elsewhere), with the launcher's identity, redirects followed
// (at most 10, never from https down to http), every deadline taken from
// the caller's context, and every transfer bounded by its progress
// (the TransferLimits of the request's context) rather than by a total time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/transfer_limits.h"

namespace tv {

inline constexpr int64_t kMiB = 1048576;

// A response body, read as a stream of chunks. Destroying it closes it.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // Up to size bytes; 0 at the end of the body.
  virtual Result<size_t> read(char* buffer, size_t size) = 0;
};

struct HttpResponse {
  int status = 0;
  // The final response's headers; -1 and empty when it did not send them.
  int64_t contentLength = -1;
  std::string etag;
  std::string lastModified;
  std::string contentRange;
  std::string retryAfter;
  std::string location;
  std::string contentEncoding;
  std::unique_ptr<HttpBody> body;
};

// What the process's one client tells every server about the launcher.
struct HttpClientOptions {
  // The address where a site's operator finds who makes the launcher;
  // empty: the identity names none.
  std::string homeSite;
};

// Set once at start-up, before the first request: WinHTTP's session takes
// the identity when it opens.
void configureHttpClient(const HttpClientOptions& options);

// "Torvelund-Launcher/1.0.0 (+<home site>)", or without the part in
// brackets when no home site is configured.
std::string userAgent();

// The size of body reads this platform's client serves best: one such read
// takes what one pass of the client receives, and a larger one gains nothing.
size_t preferredBodyRead();

// Whether the answers from url's host (and port) have come as HTTP/2
// streams, which share one connection: then many requests there can be in
// flight at once on few connections. False until one has been answered so.
// (A redirected request counts for the host it was sent to.)
bool carriesStreams(const std::string& url);

// A GET bound to ctx; only status 200 succeeds, any other gives
// "<host[:port]><path>: ответ <code>".
Result<HttpResponse> httpGet(const ContextPtr& ctx, const std::string& url);

// The same GET with extra request headers ("Name: value"), whatever the
// final status: the caller judges it (a download that continues a file
// takes 206, and reads Retry-After from a 503).
Result<HttpResponse> httpRequest(const ContextPtr& ctx, const std::string& url,
                                 const std::vector<std::string>& headers);

// A header meant for some hosts only, such as an API key: it goes to a host
// that hosts names ("name" on any port, "name:port" on that one; letter case
// ignored) and to no other, redirects included.
struct ScopedHeader {
  std::string header;  // "Name: value"
  std::vector<std::string> hosts;
  bool allows(const std::string& url) const;
};

// What a request sends besides the launcher's identity.
struct HttpRequest {
  std::string method = "GET";        // "GET" or "POST"
  std::string body;                  // a POST's, sent as it is
  std::vector<std::string> headers;  // "Name: value"
  std::optional<ScopedHeader> scoped;
};

// httpRequest for any request. With a scoped header the redirects are
// followed here, one hop at a time (at most 10, never from https down to
// http), each hop sent the header only when it goes to one of its hosts:
// the platforms' clients would send it to every host of the chain. A 301,
// 302 or 303 turns a POST into a GET without a body, as browsers do.
Result<HttpResponse> httpSend(const ContextPtr& ctx, const std::string& url,
                              const HttpRequest& request);

// "<host[:port]><path>: ответ <code>" for the address that was asked for.
Error httpStatusError(const std::string& url, int status);

// The whole body, at most max bytes of it, under an own 30 s deadline.
// Documents and records are asked for with "Accept-Encoding: gzip" and read
// decoded, so max counts the decoded bytes; file downloads (httpRequest)
// never ask for an encoding and stay byte for byte as the site has them.
Result<std::string> fetchBytes(const ContextPtr& ctx, const std::string& url, int64_t max);

// A document as it was last fetched: its bytes and the validators that
// came with them.
struct KeptDocument {
  std::string bytes;
  std::string etag;          // weak or strong, as sent; empty: none
  std::string lastModified;  // empty: none
  // Something to ask "changed since?" with.
  bool validated() const { return !etag.empty() || !lastModified.empty(); }
  bool operator==(const KeptDocument&) const = default;
};

struct FetchedDocument {
  // The body and its validators; after a 304 the kept bytes with the
  // validators the 304 renewed.
  KeptDocument document;
  bool notModified = false;  // the site answered 304 for the kept bytes
};

// fetchBytes, asked conditionally when kept has validators: If-None-Match
// with its ETag, else If-Modified-Since with its Last-Modified. A 304 then
// stands for the kept bytes; without kept validators a 304 is an error like
// any status but 200.
Result<FetchedDocument> fetchDocument(const ContextPtr& ctx, const std::string& url, int64_t max,
                                      const KeptDocument* kept = nullptr);

// The wait a Retry-After value asks for: delta-seconds or an HTTP date
// (IMF-fixdate) seen from now; none when it is neither. A date in the past
// asks for no wait.
std::optional<Clock::duration> parseRetryAfter(std::string_view value,
                                               std::chrono::system_clock::time_point now);

}  // namespace tv
