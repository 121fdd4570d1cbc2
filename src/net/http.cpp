#include "net/http.h"

#include <chrono>

#include "base/text.h"
#include "base/version.h"
#include "build_settings.h"
#include "net/http_transport.h"
#include "net/url.h"

namespace tv {

std::string userAgent() {
  return std::string("Torvelund-Launcher/") + launcherVersion + " (+" + settings::kDefaultSite +
         ")";
}

Error transportError(const ContextPtr& ctx, const std::string& url, const std::string& reason) {
  std::string prefix = "запрос " + url;
  if (auto ended = ctx->err()) return ended->wrap(prefix);
  return Error(prefix + ": " + reason);
}

Result<HttpResponse> httpGet(const ContextPtr& ctx, const std::string& url) {
  if (auto ended = ctx->err()) return ended->wrap("запрос " + url);
  auto response = transportGet(ctx, url, userAgent());
  if (!response) return response.error();
  if (response->status != 200) {
    int status = response->status;
    response->body.reset();
    return Error(format("%s: ответ %d", urlHostPath(url).c_str(), status));
  }
  return response;
}

Result<std::string> fetchBytes(const ContextPtr& ctx, const std::string& url, int64_t max) {
  ContextPtr bounded = Context::withTimeout(ctx, std::chrono::seconds(30));
  // Released on every way out, so its deadline timer goes with it.
  struct Release {
    ContextPtr ctx;
    ~Release() { ctx->cancel(); }
  } release{bounded};

  auto response = httpGet(bounded, url);
  if (!response) return response.error();
  std::string bytes;
  char buffer[65536];
  while (static_cast<int64_t>(bytes.size()) < max) {
    size_t want = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(sizeof buffer), max - static_cast<int64_t>(bytes.size())));
    auto n = response->body->read(buffer, want);
    if (!n) return n.error();
    if (*n == 0) break;
    bytes.append(buffer, *n);
  }
  return bytes;
}

}  // namespace tv
