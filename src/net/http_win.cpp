// The shared client on WinHTTP, in asynchronous mode: every step of a
// request (send, headers, each read) is started here and completed by
// WinHTTP's callback, and the caller waits for it or for its context to end.
// Ending the context closes the request handle, which aborts whatever step
// is under way, at once.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/slim_lock.h"
#include "base/system_callback.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/win_error_win.h"
#include "net/http_transport.h"

namespace tv {
namespace {

constexpr DWORD kMaxRedirects = 10;
constexpr DWORD kReadSize = 65536;
// How much longer than the idle limit WinHTTP itself waits for a byte: the
// watch ends a quiet transfer first, and this only ends a read that Wine
// left running inside WinHTTP after the request was given up.
constexpr int kReceiveSlackMs = 5000;

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) noexcept;

// The notifications onStatus acts on; the others would only call it for nothing.
constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_SENDREQUEST_COMPLETE | WINHTTP_CALLBACK_FLAG_HEADERS_AVAILABLE |
    WINHTTP_CALLBACK_FLAG_DATA_AVAILABLE | WINHTTP_CALLBACK_FLAG_READ_COMPLETE |
    WINHTTP_CALLBACK_FLAG_REDIRECT | WINHTTP_CALLBACK_FLAG_REQUEST_ERROR |
    WINHTTP_CALLBACK_FLAG_HANDLES;

// The process's one session: the system's proxy settings with automatic
// detection where the system has it, connections kept and reused by WinHTTP.
HINTERNET session(const std::string& userAgent) {
  static HINTERNET handle = [&] {
    std::wstring agent = widen(userAgent);
    HINTERNET h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (!h) {
      // Before Windows 8.1 (and in Wine) only the configured proxy exists.
      h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    }
    if (h) {
      WinHttpSetStatusCallback(h, onStatus, kNotifications, 0);
      // HTTP/2 where the system has it (Windows 10 1607 and later, over
      // TLS): the small files of a pack then go as streams on few
      // connections. Older systems refuse the option and speak HTTP/1.1.
      DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
      WinHttpSetOption(h, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
      // As many connections to a server as the other platform's client
      // opens: a phase's first requests to a host, sent before any answer
      // has told that it speaks HTTP/2, would otherwise each open one.
      // (Wine takes the option and opens as many as asked all the same.)
      DWORD connections = kConnectionsPerHost;
      WinHttpSetOption(h, WINHTTP_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof connections);
      WinHttpSetOption(h, WINHTTP_OPTION_MAX_CONNS_PER_1_0_SERVER, &connections,
                       sizeof connections);
    }
    return h;
  }();
  return handle;
}

// One connect handle per host and port for the whole process, as the
// session is: a connect handle only names the server (WinHTTP keeps the
// connections themselves in the session either way), and making one per
// request cost a handle and its notifications for every file. Past a few
// hosts (a pack may name many) a request makes one of its own.
constexpr size_t kSharedServers = 32;

struct ServerKey {
  std::wstring host;
  INTERNET_PORT port;
  bool operator<(const ServerKey& other) const {
    return port != other.port ? port < other.port : host < other.host;
  }
};

struct Servers {
  SlimLock mu;
  std::map<ServerKey, HINTERNET> handles;  // never closed, as the session is not
};

// The shared connect handle for host and port, or nullptr when there is
// none and no room for one; own is then the caller's to make.
HINTERNET sharedServer(HINTERNET sessionHandle, const std::wstring& host, INTERNET_PORT port) {
  static Servers* servers = new Servers();  // requests may run while statics are destroyed
  std::lock_guard lock(servers->mu);
  ServerKey key{host, port};
  if (auto found = servers->handles.find(key); found != servers->handles.end()) {
    return found->second;
  }
  if (servers->handles.size() >= kSharedServers) return nullptr;
  HINTERNET made = WinHttpConnect(sessionHandle, host.c_str(), port, 0);
  if (made) servers->handles.emplace(std::move(key), made);
  return made;
}

// One request's handles and the step under way. It outlives the caller when
// a step is still running inside WinHTTP: `self` keeps it until WinHTTP says
// the request handle is gone, so the callback and the read buffer stay valid.
struct Exchange {
  SlimLock mu;  // guards everything below but buffer, which only the running read touches
  SlimCondition cv;
  HINTERNET connect = nullptr;  // the request's own; nullptr when it uses the shared one
  HINTERNET request = nullptr;
  bool requestClosed = false;
  bool aborted = false;  // the context ended and closed the request
  // A WinHTTP call on the request handle is under way on the caller's
  // thread; a close that the context asks for then waits until it returns,
  // so that the call never meets a handle closed (and maybe reused) under it.
  bool calling = false;
  bool stepDone = false;
  DWORD stepError = 0;
  DWORD stepBytes = 0;
  DWORD redirects = 0;  // followed so far
  // A POST's body, set before the send and read by WinHTTP while it sends:
  // it lives as long as a send that a cancellation left running.
  std::string body;
  std::shared_ptr<Exchange> self;
  // Pages of their own rather than a block of the heap: a 64 KiB block
  // made and freed for every request, among the small entries a sync keeps,
  // left the heap in ever more pieces, growing with every download
  // (memory_wine.sh weighs a first install).
  char* const buffer = static_cast<char*>(
      VirtualAlloc(nullptr, kReadSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
  }

  void complete(DWORD error, DWORD bytes) {
    {
      std::lock_guard lock(mu);
      stepDone = true;
      stepError = error;
      stepBytes = bytes;
    }
    cv.notify_all();
  }

  void released() {
    std::shared_ptr<Exchange> last;
    {
      std::lock_guard lock(mu);
      last = std::move(self);
    }
  }

  // Closes the request handle once; WinHTTP then cancels a pending step.
  void closeRequest(bool byContext) {
    HINTERNET handle = nullptr;
    {
      std::lock_guard lock(mu);
      if (byContext) aborted = true;
      if (!requestClosed && !(byContext && calling)) {
        requestClosed = true;
        handle = request;
      }
    }
    cv.notify_all();
    // Outside the lock: WinHTTP may call back from inside the close.
    if (handle) WinHttpCloseHandle(handle);
  }
};

void handleStatus(Exchange* exchange, DWORD status, LPVOID info, DWORD length) {
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      exchange->complete(0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange->complete(0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      exchange->complete(0, info ? *static_cast<DWORD*>(info) : 0);
      break;
    case WINHTTP_CALLBACK_STATUS_REDIRECT: {
      std::lock_guard lock(exchange->mu);
      ++exchange->redirects;
      break;
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      auto* result = static_cast<WINHTTP_ASYNC_RESULT*>(info);
      exchange->complete(result && result->dwError ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR,
                         0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      exchange->released();
      break;
    default:
      break;
  }
}

// Called on WinHTTP's threads: a step whose handling throws fails, so that
// the request ends with an error instead of the process.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): WinHTTP hands the context back as an integer
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange) return;
  try {
    handleStatus(exchange, status, info, length);
  } catch (...) {
    logCaughtException("HTTP");
    exchange->complete(ERROR_WINHTTP_INTERNAL_ERROR, 0);
  }
}

class WinHttpRequest final : public TransportRequest {
 public:
  WinHttpRequest(ContextPtr ctx, std::string url, const TransferLimits& limits)
      : ctx_(std::move(ctx)),
        url_(std::move(url)),
        limits_(limits),
        exchange_(std::make_shared<Exchange>()) {}

  ~WinHttpRequest() override {
    hook_.reset();  // the context no longer reaches the handles
    exchange_->closeRequest(false);
    if (exchange_->connect) WinHttpCloseHandle(exchange_->connect);
  }

  Status start(const TransportOptions& options) override {
    HINTERNET sessionHandle = session(options.userAgent);
    if (!sessionHandle) return failure(GetLastError());
    auto wide = wideForCall(url_);
    if (!wide) return failure(ERROR_WINHTTP_INVALID_URL);

    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide->c_str(), static_cast<DWORD>(wide->size()), 0, &parts)) {
      return failure(GetLastError());
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
      return failure(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    }
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    extra = extra.substr(0, extra.find(L'#'));  // the fragment never goes to the server
    target += extra;
    if (target.empty()) target = L"/";
    if (host.empty()) return failure(ERROR_WINHTTP_INVALID_URL);

    Exchange& ex = *exchange_;
    if (!ex.buffer) return failure(ERROR_NOT_ENOUGH_MEMORY);
    HINTERNET server = sharedServer(sessionHandle, host, parts.nPort);
    if (!server) {
      ex.connect = WinHttpConnect(sessionHandle, host.c_str(), parts.nPort, 0);
      if (!ex.connect) return failure(GetLastError());
      server = ex.connect;
    }
    DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const std::wstring method = widen(options.method);
    ex.request = WinHttpOpenRequest(server, method.c_str(), target.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!ex.request) {
      ex.requestClosed = true;
      return failure(GetLastError());
    }
    ex.self = exchange_;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&ex);
    WinHttpSetOption(ex.request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    DWORD redirects = kMaxRedirects;
    WinHttpSetOption(ex.request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
    // WinHTTP's default, set all the same: a redirect from https to http is
    // handed back as the response instead of followed.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(ex.request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    if (!options.followRedirects) {
      // The redirect itself is the response: the caller decides what the
      // next hop is sent, which WinHTTP would otherwise send every header.
      DWORD off = WINHTTP_DISABLE_REDIRECTS;
      WinHttpSetOption(ex.request, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    }
    setTimeouts();

    std::wstring extraHeaders;
    for (const std::string& header : options.headers) extraHeaders += widen(header) + L"\r\n";
    ex.body = options.body;
    const DWORD bodySize = static_cast<DWORD>(ex.body.size());

    hook_ = ctx_->onDone([exchange = exchange_] { exchange->closeRequest(true); });

    TRY(step(
        [&] {
          return WinHttpSendRequest(
              ex.request,
              extraHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extraHeaders.c_str(),
              extraHeaders.empty() ? 0 : static_cast<DWORD>(-1L),
              ex.body.empty() ? WINHTTP_NO_REQUEST_DATA : ex.body.data(), bodySize, bodySize,
              context);
        },
        Stage::Connecting));
    TRY(step([&] { return WinHttpReceiveResponse(ex.request, nullptr); }));
    DWORD status = 0;
    DWORD size = sizeof status;
    DWORD error = 0;
    if (!onRequest(
            [&] {
              return WinHttpQueryHeaders(
                  ex.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
            },
            error)) {
      if (ctx_->done()) return transportError(ctx_, url_, "");
      return failure(error);
    }
    headers_.status = static_cast<int>(status);
    // The announced length, to tell a body that ended early from a whole one:
    // a connection dropped mid-body may read as a plain end.
    wchar_t length[32];
    DWORD lengthSize = sizeof length;
    if (onRequest(
            [&] {
              return WinHttpQueryHeaders(ex.request, WINHTTP_QUERY_CONTENT_LENGTH,
                                         WINHTTP_HEADER_NAME_BY_INDEX, length, &lengthSize,
                                         WINHTTP_NO_HEADER_INDEX);
            },
            error)) {
      announced_ = _wcstoi64(length, nullptr, 10);
    }
    headers_.contentLength = announced_;
    headers_.etag = queryText(WINHTTP_QUERY_ETAG);
    headers_.lastModified = queryText(WINHTTP_QUERY_LAST_MODIFIED);
    headers_.contentRange = queryText(WINHTTP_QUERY_CONTENT_RANGE);
    headers_.retryAfter = queryText(WINHTTP_QUERY_RETRY_AFTER);
    headers_.location = queryText(WINHTTP_QUERY_LOCATION);
    // WinHTTP decompresses nothing unless asked: the shared layer decodes the
    // documents that asked for an encoding, and downloads stay byte-exact.
    headers_.contentEncoding = queryText(WINHTTP_QUERY_CONTENT_ENCODING);
    // Where the system cannot tell (before Windows 10, Wine), HTTP/1.1.
    DWORD used = 0;
    DWORD usedSize = sizeof used;
    if (onRequest(
            [&] {
              return WinHttpQueryOption(ex.request, WINHTTP_OPTION_HTTP_PROTOCOL_USED, &used,
                                        &usedSize);
            },
            error)) {
      streamed_ = (used & WINHTTP_PROTOCOL_FLAG_HTTP2) != 0;
    }
    return {};
  }

  HttpResponse takeHeaders() override { return std::move(headers_); }

  bool streamed() const override { return streamed_; }

  Result<size_t> read(char* buffer, size_t size) override {
    if (pending_.empty()) {
      if (finished_) return size_t{0};
      Exchange& ex = *exchange_;
      // Ask first how much has arrived, then read just that: a read may wait
      // until it has all it asked for (Wine's WinHTTP does, on the calling
      // thread, where closing the request cannot end it), so a read asked for
      // blind could outlast the transfer's watch by as long as the server
      // holds the connection.
      TRY(step([&] { return WinHttpQueryDataAvailable(ex.request, nullptr); }));
      DWORD got = stepBytes();
      if (got > 0) {
        const DWORD want = std::min<DWORD>(got, kReadSize);
        TRY(step([&] { return WinHttpReadData(ex.request, ex.buffer, want, nullptr); }));
        got = stepBytes();
      }
      if (got == 0) {
        if (announced_ >= 0 && received_ < announced_) {
          return transportError(
              ctx_, url_,
              format("соединение оборвалось: получено %lld байт из %lld",
                     static_cast<long long>(received_), static_cast<long long>(announced_)),
              Reason::NoConnection);
        }
        finished_ = true;
        return size_t{0};
      }
      received_ += got;
      // WinHTTP reads into the exchange's own buffer, which outlives a read
      // that a cancellation left running; the caller gets a copy, and what
      // does not fit its buffer waits for the next read.
      if (got <= size) {
        std::memcpy(buffer, ex.buffer, got);
        return size_t{got};
      }
      pending_.assign(ex.buffer, got);
    }
    size_t n = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return n;
  }

 private:
  enum class Stage { Connecting, Receiving };

  // WinHTTP fails a redirect from https to http it will not follow with the
  // same code as one past the limit; the hop it refused still names its
  // target, and the count tells the two apart where it does not.
  bool refusedInsecureRedirect() const {
    DWORD followed = 0;
    {
      std::lock_guard lock(exchange_->mu);
      followed = exchange_->redirects;
    }
    if (!startsWith(lowerASCII(url_), "https:")) return false;
    std::string location = queryText(WINHTTP_QUERY_LOCATION);
    if (!location.empty()) return lowersProtection(url_, location);
    return followed < kMaxRedirects;
  }

  DWORD stepBytes() {
    std::lock_guard lock(exchange_->mu);
    return exchange_->stepBytes;
  }

  // A response header as text; empty when the response has none.
  std::string queryText(DWORD which) const {
    std::wstring value(256, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
      DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      DWORD error = 0;
      bool ok = onRequest(
          [&] {
            return WinHttpQueryHeaders(exchange_->request, which, WINHTTP_HEADER_NAME_BY_INDEX,
                                       value.data(), &size, WINHTTP_NO_HEADER_INDEX);
          },
          error);
      if (ok) {
        value.resize(size / sizeof(wchar_t));
        return trimSpace(narrow(value));
      }
      if (error != ERROR_INSUFFICIENT_BUFFER) return std::string();
      value.assign(size / sizeof(wchar_t) + 1, L'\0');
    }
    return std::string();
  }

  // Starts one asynchronous step and waits until WinHTTP completes it or the
  // context ends.
  template <class Start>
  Status step(Start start, Stage stage = Stage::Receiving) {
    Exchange& ex = *exchange_;
    if (ctx_->done()) return transportError(ctx_, url_, "");
    {
      std::lock_guard lock(ex.mu);
      ex.stepDone = false;
      ex.stepError = 0;
      ex.stepBytes = 0;
    }
    DWORD error = 0;
    if (!onRequest(start, error)) {
      if (ctx_->done()) return transportError(ctx_, url_, "");
      return failure(error, stage);
    }
    bool aborted = false;
    {
      std::unique_lock lock(ex.mu);
      ex.cv.wait(lock, [&] { return ex.stepDone || ex.aborted; });
      aborted = ex.aborted;
      error = ex.stepError;
    }
    // The context's error is read outside the exchange's lock: the
    // context's hook takes that lock.
    if (aborted) return transportError(ctx_, url_, "");
    if (error != 0) return failure(error, stage);
    return {};
  }

  // Runs one WinHTTP call on the request handle, which a cancellation may
  // not close while the call runs; false and the error code when the handle
  // is already closed or the call fails.
  template <class Call>
  bool onRequest(Call call, DWORD& error) const {
    Exchange& ex = *exchange_;
    {
      std::lock_guard lock(ex.mu);
      if (ex.requestClosed) {
        error = ERROR_WINHTTP_OPERATION_CANCELLED;
        return false;
      }
      ex.calling = true;
    }
    BOOL ok = call();
    error = ok ? 0 : GetLastError();
    bool closeNow = false;
    {
      std::lock_guard lock(ex.mu);
      ex.calling = false;
      closeNow = ex.aborted && !ex.requestClosed;
    }
    if (closeNow) ex.closeRequest(false);  // the close the context asked for meanwhile
    return ok;
  }

  // Per-stage limits, so that WinHTTP itself gives up at the deadline too;
  // without a deadline none for sending, and for receiving a while past the
  // idle limit (the context and the transfer's watch decide; WinHTTP's own
  // limit only frees what a given-up request left waiting).
  void setTimeouts() {
    const TransportTimeouts limits = transportTimeouts(ctx_, limits_.connect);
    int receiveMs = limits.transferMs;
    if (limits_.idle > Clock::duration::zero()) {
      const auto idleMs = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.idle);
      const int bound =
          static_cast<int>(std::min<int64_t>(idleMs.count() + kReceiveSlackMs, 0x7fffffff));
      if (receiveMs == 0 || bound < receiveMs) receiveMs = bound;
    }
    WinHttpSetTimeouts(exchange_->request, limits.connectMs, limits.connectMs, limits.transferMs,
                       receiveMs);
  }

  Error failure(DWORD code, Stage stage = Stage::Receiving) const {
    if (code == ERROR_WINHTTP_TIMEOUT) {
      TRY(transportTimeout(ctx_, url_, stage == Stage::Connecting, limits_.connect));
    }
    if (code == ERROR_WINHTTP_REDIRECT_FAILED && refusedInsecureRedirect()) {
      return insecureRedirectError(url_);
    }
    return transportError(ctx_, url_, windowsMessage(code), windowsReason(code));
  }

  const ContextPtr ctx_;
  const std::string url_;
  const TransferLimits limits_;  // the request's watch's
  std::shared_ptr<Exchange> exchange_;
  HttpResponse headers_;
  Context::Hook hook_;
  std::string pending_;
  bool finished_ = false;
  bool streamed_ = false;
  int64_t announced_ = -1;  // Content-Length, -1 when none was sent
  int64_t received_ = 0;
};

}  // namespace

// A read never takes more than one WinHttpReadData into the exchange's buffer.
size_t preferredBodyRead() { return kReadSize; }

std::unique_ptr<TransportRequest> newTransportRequest(const ContextPtr& ctx, const std::string& url,
                                                      const TransportOptions& options) {
  return std::make_unique<WinHttpRequest>(ctx, url, options.limits);
}

}  // namespace tv
