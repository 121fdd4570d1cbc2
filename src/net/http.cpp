/*
 * Sends HTTP requests through the platform's transport and returns answers whose bodies are
 * watched while they are read. httpSend is the centre: it takes a slot at the host, starts a watch
 * on a context of its own, sends directly or, for a header scoped to certain hosts, hop by hop,
 * and wraps the body so that slot, watch and context live as long as it does. The simpler fetching
 * calls build on it. Client options and the set of streaming hosts are shared between requests,
 * each under its own lock.
 */
#include "net/http.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>

#include "base/slim_lock.h"
#include "base/text.h"
#include "base/version.h"
#include "net/gzip_body.h"
#include "net/host_slots.h"
#include "net/http_transport.h"
#include "net/transfer_watch.h"
#include "net/url.h"

namespace tv {

namespace {

std::string sizeText(int64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0)
    return format("%lld МиБ", static_cast<long long>(bytes / kMiB));
  return format("%lld байт", static_cast<long long>(bytes));
}

// A body under watch: every read counts as progress, and a body that runs
// past its announced length, or past the cap when it announced none, fails
// at that read. The transport's body goes first, then the watch, then the
// request's own context.
class WatchedBody final : public HttpBody {
 public:
  WatchedBody(ContextPtr caller, ContextPtr request, std::string url, int64_t announced,
              int64_t unsizedCap, HostSlot slot, std::unique_ptr<TransferWatch> watch,
              std::unique_ptr<HttpBody> inner)
      : caller_(std::move(caller)),
        request_(std::move(request)),
        url_(std::move(url)),
        announced_(announced),
        unsizedCap_(unsizedCap),
        slot_(std::move(slot)),
        watch_(std::move(watch)),
        inner_(std::move(inner)) {}

  Result<size_t> read(char* buffer, size_t size) override {
    auto n = inner_->read(buffer, size);
    if (!n) return explain(n.error());
    received_ += static_cast<int64_t>(*n);
    // A negative length means that none was announced. With 0 announced, the first byte received
    // already fails.
    if (announced_ >= 0 && received_ > announced_) {
      return Error(format("запрос %s: сервер прислал больше, чем объявил (%s)", url_.c_str(),
                          sizeText(announced_).c_str()));
    }
    if (announced_ < 0 && received_ > unsizedCap_) {
      return Error(format("запрос %s: ответ без объявленного размера длиннее %s", url_.c_str(),
                          sizeText(unsizedCap_).c_str()));
    }
    watch_->received(static_cast<int64_t>(*n));
    return n;
  }

  // A failure caused by the watch reads as what the watch saw, unless the
  // caller's own context ended meanwhile.
  Error explain(const Error& failure) const {
    if (caller_->done()) return failure;
    TRY(watch_->verdict(url_));
    return failure;
  }

 private:
  // Members are destroyed in reverse order of declaration, so this order is what ends the body
  // before the watch and the slot, and the contexts after them.
  const ContextPtr caller_;
  const ContextPtr request_;
  const std::string url_;
  const int64_t announced_;
  const int64_t unsizedCap_;
  int64_t received_ = 0;
  HostSlot slot_;  // given back once the transport's body is gone
  std::unique_ptr<TransferWatch> watch_;
  std::unique_ptr<HttpBody> inner_;
};

// Milliseconds as the platforms' clients take them: at least 1, at most what an int holds.
int clampedMs(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 1, 0x7fffffff)); }

// A platform's own timeout that comes this close to the context's deadline
// is that deadline.
constexpr auto kDeadlineSlack = std::chrono::milliseconds(200);

}  // namespace

namespace {

// The options configureHttpClient was given, under their own lock.
struct ClientOptions {
  std::mutex mu;
  HttpClientOptions options;
};

ClientOptions& clientOptions() {
  static ClientOptions configured;
  return configured;
}

}  // namespace

void configureHttpClient(const HttpClientOptions& options) {
  ClientOptions& configured = clientOptions();
  std::lock_guard lock(configured.mu);
  configured.options = options;
}

std::string userAgent() {
  std::string agent = std::string("Torvelund-Launcher/") + launcherVersion;
  ClientOptions& configured = clientOptions();
  std::lock_guard lock(configured.mu);
  if (!configured.options.homeSite.empty()) agent += " (+" + configured.options.homeSite + ")";
  return agent;
}

// 304 is not among them: it answers a conditional request and must reach fetchDocument as it is.
bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

namespace {

// The hosts (with their ports) whose answers came as streams; few, and
// kept for the life of the process.
struct StreamedHosts {
  SlimLock mu;
  std::set<std::string> hosts;
};

StreamedHosts& streamedHosts() {
  static StreamedHosts* const one = new StreamedHosts;  // requests may outlive statics
  return *one;
}

}  // namespace

// An address without a host gives an empty key, which transportGet does not store, so the answer
// is false.
bool carriesStreams(const std::string& url) {
  const std::string host = lowerASCII(urlHostPort(url));
  StreamedHosts& known = streamedHosts();
  std::lock_guard lock(known.mu);
  return known.hosts.contains(host);
}

Result<HttpResponse> transportGet(const ContextPtr& ctx, const std::string& url,
                                  const TransportOptions& options) {
  std::unique_ptr<TransportRequest> request = newTransportRequest(ctx, url, options);
  TRY(request->start(options));
  if (request->streamed()) {
    const std::string host = lowerASCII(urlHostPort(url));
    bool learnt = false;
    {
      StreamedHosts& known = streamedHosts();
      std::lock_guard lock(known.mu);
      if (!host.empty()) learnt = known.hosts.insert(host).second;
    }
    // Called after known.mu is let go: takeHostSlot asks carriesStreams while it holds the slots'
    // lock, so taking the two in the opposite order here could deadlock. The host is stored first
    // because the woken waiters look it up again.
    if (learnt) hostCarriesStreams();
  }
  // The headers must be taken before the request itself is moved into the response as its body.
  HttpResponse response = request->takeHeaders();
  response.body = std::move(request);
  return response;
}

// The platform's limit is set 50 ms past the context's deadline, so that the context normally ends
// first: with 1200 ms left and a connect limit of 5 s, both values are 1250. The clamp turns a
// deadline long past into 1, not into 0, which connectMs treats as not set.
TransportTimeouts transportTimeouts(const ContextPtr& ctx, Clock::duration connectLimit) {
  TransportTimeouts limits;
  if (auto left = ctx->remaining()) {
    limits.transferMs =
        clampedMs(std::chrono::duration_cast<std::chrono::milliseconds>(*left).count() + 50);
  }
  limits.connectMs = limits.transferMs;
  if (connectLimit > Clock::duration::zero()) {
    int limit =
        clampedMs(std::chrono::duration_cast<std::chrono::milliseconds>(connectLimit).count());
    if (limits.connectMs == 0 || limit < limits.connectMs) limits.connectMs = limit;
  }
  return limits;
}

// An empty Status means that no timeout error is given here and the caller is left to report the
// failure. With 150 ms left, under the slack of 200, the timeout counts as the deadline's, even
// while connecting.
Status transportTimeout(const ContextPtr& ctx, const std::string& url, bool connecting,
                        Clock::duration connectLimit) {
  if (ctx->done()) return {};
  auto left = ctx->remaining();
  if (left && *left < kDeadlineSlack) {
    return Error(kDeadlineText, ErrorKind::DeadlineExceeded).wrap("запрос " + url);
  }
  if (connecting) return connectTimeoutError(url, connectLimit);
  return {};
}

// An ended context outranks the transport's text and reason, so a cancelled request does not read
// as a network fault.
Error transportError(const ContextPtr& ctx, const std::string& url, const std::string& text,
                     Reason reason) {
  std::string prefix = "запрос " + url;
  if (auto ended = ctx->err()) return ended->wrap(prefix);
  return Error(prefix + ": " + text).because(reason);
}

Error connectTimeoutError(const std::string& url, Clock::duration limit) {
  return Error("запрос " + url + ": не удалось подключиться за " + secondsText(limit))
      .because(Reason::NoConnection);
}

Error insecureRedirectError(const std::string& url) {
  return Error("запрос " + url +
               ": сайт перенаправил с https на незащищённый http, переход отклонён");
}

// Only a location that names http outright counts. "/next" and "//host/next" keep the scheme of
// from, so they pass.
bool lowersProtection(const std::string& from, std::string_view location) {
  std::string target = lowerASCII(trimSpace(location));
  return startsWith(lowerASCII(from), "https:") && startsWith(target, "http:");
}

// 1500 ms gives "1,5 с", 2050 gives "2,05 с" and 3000 gives "3 с". Padding to three digits keeps
// the leading zero of 050. A remainder of 0 has returned earlier, so trimming zeros cannot empty
// the string.
std::string secondsText(Clock::duration duration) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  if (ms % 1000 == 0) return format("%lld с", static_cast<long long>(ms / 1000));
  std::string fraction = format("%03lld", static_cast<long long>(ms % 1000));
  while (fraction.back() == '0') fraction.pop_back();
  return format("%lld,%s с", static_cast<long long>(ms / 1000), fraction.c_str());
}

Error httpStatusError(const std::string& url, int status) {
  return Error(format("%s: ответ %d", urlHostPath(url).c_str(), status))
      .because(Reason::SiteError, status);
}

bool ScopedHeader::allows(const std::string& url) const {
  const std::string hostPort = urlHostPort(url);
  if (hostPort.empty()) return false;
  // "[::1]:8080" keeps its brackets; the port follows the last colon after them.
  const size_t bracket = hostPort.rfind(']');
  const size_t colon = hostPort.rfind(':');
  // In "[::1]" the last colon stands before the bracket and belongs to the address, so there is no
  // port; in "[::1]:8080" it stands after, and the host is "[::1]".
  const bool hasPort =
      colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  const std::string host = hasPort ? hostPort.substr(0, colon) : hostPort;
  return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& allowed) {
    const std::string name = lowerASCII(trimSpace(allowed));
    // An entry without a port allows the host on any port, an entry with one only on that port. A
    // blank entry allows nothing.
    return !name.empty() && (name == hostPort || name == host);
  });
}

namespace {

constexpr int kMaxRedirects = 10;

Error tooManyRedirectsError(const std::string& url) {
  return Error(format("запрос %s: больше %d перенаправлений подряд", url.c_str(), kMaxRedirects));
}

// The request with a scoped header, its redirects followed here under the
// one context (and so the one watch) of the whole exchange.
Result<HttpResponse> sendScoped(const ContextPtr& request, const std::string& url,
                                const HttpRequest& asked, const TransferLimits& bounds) {
  // The false leaves redirects to this loop; httpSend's direct call passes true in its place.
  TransportOptions options{userAgent(), {}, asked.method, asked.body, false, bounds};
  std::string at = url;
  for (int hop = 0;; ++hop) {
    // Rebuilt from the caller's list on each hop, so a scoped header sent to one host does not
    // travel on to a host outside its list.
    options.headers = asked.headers;
    if (asked.scoped->allows(at)) options.headers.push_back(asked.scoped->header);
    HttpResponse response = TRY(transportGet(request, at, options));
    if (!isRedirectStatus(response.status) || response.location.empty()) return response;
    response.body.reset();
    if (lowersProtection(at, response.location)) return insecureRedirectError(url);
    // Hops count from 0, so ten redirects are followed and the eleventh fails.
    if (hop == kMaxRedirects) return tooManyRedirectsError(url);
    at = resolveURL(at, response.location);
    // 307 and 308 repeat the method and body. The other redirects go on as a GET without a body,
    // and it stays one if a 307 follows.
    if (response.status != 307 && response.status != 308) {
      options.method = "GET";
      options.body.clear();
    }
  }
}

}  // namespace

Result<HttpResponse> httpSend(const ContextPtr& ctx, const std::string& url,
                              const HttpRequest& asked) {
  if (auto ended = ctx->err()) return ended->wrap("запрос " + url);
  const TransferLimits bounds = ctx->transferLimits();
  // Before the watch: a wait for a place at the host is the launcher's own,
  // not the server's silence.
  HostSlot slot = TRY_WRAP(takeHostSlot(ctx, url), "запрос " + url);
  // The request runs under a context of its own, which the watch ends when
  // the transfer stops moving; the caller's ending still reaches it.
  ContextPtr request = Context::withCancel(ctx);
  // Locals are destroyed in reverse order, so on an early return the response goes first, then the
  // watch, the context and at last the slot.
  auto watch = std::make_unique<TransferWatch>(request, bounds);
  auto response = asked.scoped
                      ? sendScoped(request, url, asked, bounds)
                      : transportGet(request, url,
                                     TransportOptions{userAgent(), asked.headers, asked.method,
                                                      asked.body, true, bounds});
  if (!response) {
    if (!ctx->done()) TRY(watch->verdict(url));
    return response.error();
  }
  // Where the platform hands the redirect itself back instead of refusing it.
  if (isRedirectStatus(response->status) && lowersProtection(url, response->location)) {
    return insecureRedirectError(url);
  }
  watch->received(0);
  // From here the body holds the slot, the watch and the request's context, so a caller that keeps
  // a body it no longer reads also keeps a place at the host taken.
  response->body = std::make_unique<WatchedBody>(
      ctx, std::move(request), url, response->contentLength, bounds.unsizedCap, std::move(slot),
      std::move(watch), std::move(response->body));
  return response;
}

Result<HttpResponse> httpRequest(const ContextPtr& ctx, const std::string& url,
                                 const std::vector<std::string>& headers) {
  return httpSend(ctx, url, HttpRequest{"GET", "", headers, std::nullopt});
}

// Only 200 passes, so 204 and 206 fail as well; httpRequest leaves the status to its caller.
Result<HttpResponse> httpGet(const ContextPtr& ctx, const std::string& url) {
  HttpResponse response = TRY(httpRequest(ctx, url, {}));
  if (response.status != 200) {
    response.body.reset();
    return httpStatusError(url, response.status);
  }
  return response;
}

namespace {

// A validator that can stand in a request header as it is: no line breaks
// or other control characters (a kept file is read from the disk).
bool sendable(std::string_view validator) {
  return std::none_of(validator.begin(), validator.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

Result<FetchedDocument> fetchDocument(const ContextPtr& ctx, const std::string& url, int64_t max,
                                      const KeptDocument* kept) {
  // A validator that cannot be sent makes this a plain request, and the document is fetched whole.
  const bool conditional =
      kept != nullptr && kept->validated() && sendable(kept->etag) && sendable(kept->lastModified);
  std::vector<std::string> headers = {"Accept-Encoding: gzip"};
  if (conditional && !kept->etag.empty()) {
    headers.push_back("If-None-Match: " + kept->etag);
  } else if (conditional) {
    headers.push_back("If-Modified-Since: " + kept->lastModified);
  }
  // The 30 seconds cover the headers and all reads of the body. bounded is declared before
  // response, so it outlives the body that runs under it.
  const ScopedContext bounded(Context::withTimeout(ctx, std::chrono::seconds(30)));
  HttpResponse response = TRY(httpRequest(bounded.get(), url, headers));
  FetchedDocument out;
  // A 304 that was not asked for has no kept copy to stand on and falls to the status error below.
  if (conditional && response.status == 304) {
    out.notModified = true;
    out.document = *kept;
    // A 304 may carry the validators to ask with next time.
    if (!response.etag.empty()) out.document.etag = response.etag;
    if (!response.lastModified.empty()) out.document.lastModified = response.lastModified;
    return out;
  }
  if (response.status != 200) {
    response.body.reset();
    return httpStatusError(url, response.status);
  }
  switch (bodyEncoding(response.contentEncoding)) {
    case BodyEncoding::Identity:
      break;
    case BodyEncoding::Gzip:
      // The watched body inside goes on counting compressed bytes, while the loop below measures
      // max in inflated ones.
      response.body = gunzipBody(url, std::move(response.body));
      break;
    case BodyEncoding::Unknown:
      return Error(format("запрос %s: сайт прислал ответ в неизвестном сжатии «%s»", url.c_str(),
                          response.contentEncoding.c_str()));
  }
  std::string& bytes = out.document.bytes;
  char buffer[65536];
  // Reading stops at max without an error, so a longer document comes back as its first max bytes.
  // want keeps each read within the rest: with 65536 of 100000 held, it is 34464.
  while (static_cast<int64_t>(bytes.size()) < max) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(sizeof buffer),
                                                        max - static_cast<int64_t>(bytes.size())));
    const size_t n = TRY(response.body->read(buffer, want));
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  out.document.etag = response.etag;
  out.document.lastModified = response.lastModified;
  return out;
}

Result<std::string> fetchBytes(const ContextPtr& ctx, const std::string& url, int64_t max) {
  FetchedDocument fetched = TRY(fetchDocument(ctx, url, max));
  return std::move(fetched.document.bytes);
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year starts in March here, which puts the leap day at its end; January and February belong
  // to the year before. 6 Nov 1994 gives era 4, yoe 394, doy 250 and doe 144155, hence day 9075.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The -3 turns into a huge unsigned value, but the sum wraps back: November gives 8.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" as seconds since the epoch.
std::optional<int64_t> parseHttpDate(std::string_view text) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The exact length makes the fixed offsets below valid indexes.
  if (text.size() != 29 || text[3] != ',' || text.substr(25) != " GMT") return std::nullopt;
  auto number = [&](size_t at, size_t digits) -> std::optional<int> {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
       second = number(23, 2);
  if (!day || !year || !hour || !minute || !second || text[16] != ' ' || text[19] != ':' ||
      text[22] != ':') {
    return std::nullopt;
  }
  unsigned month = 0;
  for (unsigned i = 0; i < 12; ++i) {
    if (text.substr(8, 3) == kMonths[i]) month = i + 1;
  }
  // Second 60 is let through for a leap second.
  if (month == 0 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return daysFromCivil(*year, month, static_cast<unsigned>(*day)) * 86400 + int64_t{*hour} * 3600 +
         int64_t{*minute} * 60 + *second;
}

}  // namespace

std::optional<Clock::duration> parseRetryAfter(std::string_view value,
                                               std::chrono::system_clock::time_point now) {
  std::string text = trimSpace(value);
  if (text.empty()) return std::nullopt;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // Anything past a day is as good as a day; the caller caps it far lower.
    if (text.size() > 6) return std::chrono::hours(24);
    // At most six digits get here, so stoll cannot overflow.
    return std::chrono::seconds(std::stoll(text));
  }
  auto when = parseHttpDate(text);
  if (!when) return std::nullopt;
  auto at = std::chrono::system_clock::time_point(std::chrono::seconds(*when));
  // A time already past means no wait, unlike nullopt, which says that the value could not be
  // read.
  if (at <= now) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(at - now);
}

}  // namespace tv
