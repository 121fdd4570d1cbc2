// The shared client on WinHTTP, in asynchronous mode: every step of a
// request (send, headers, each read) is started here and completed by
// WinHTTP's callback, and the caller waits for it or for its context to end.
// Ending the context closes the request handle, which aborts whatever step
// is under way, at once.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "base/utf.h"
#include "net/http_transport.h"
#include "net/system_message_win.h"

namespace tv {
namespace {

constexpr DWORD kMaxRedirects = 10;
constexpr DWORD kReadSize = 65536;

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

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
      WinHttpSetStatusCallback(h, onStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
    }
    return h;
  }();
  return handle;
}

// One request's handles and the step under way. It outlives the caller when
// a step is still running inside WinHTTP: `self` keeps it until WinHTTP says
// the request handle is gone, so the callback and the read buffer stay valid.
struct Exchange {
  std::mutex mu;  // guards everything below but buffer, which only the running read touches
  std::condition_variable cv;
  HINTERNET connect = nullptr;
  HINTERNET request = nullptr;
  bool requestClosed = false;
  bool aborted = false;    // the context ended and closed the request
  // A WinHTTP call on the request handle is under way on the caller's
  // thread; a close that the context asks for then waits until it returns,
  // so that the call never meets a handle closed (and maybe reused) under it.
  bool calling = false;
  bool stepDone = false;
  DWORD stepError = 0;
  DWORD stepBytes = 0;
  std::shared_ptr<Exchange> self;
  char buffer[kReadSize];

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

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      exchange->complete(0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange->complete(0, length);
      break;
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

class WinHttpRequest final : public HttpBody {
 public:
  WinHttpRequest(ContextPtr ctx, std::string url)
      : ctx_(std::move(ctx)), url_(std::move(url)), exchange_(std::make_shared<Exchange>()) {}

  ~WinHttpRequest() override {
    hook_.reset();  // the context no longer reaches the handles
    exchange_->closeRequest(false);
    if (exchange_->connect) WinHttpCloseHandle(exchange_->connect);
  }

  Status start(const std::string& userAgent) {
    HINTERNET sessionHandle = session(userAgent);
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
    ex.connect = WinHttpConnect(sessionHandle, host.c_str(), parts.nPort, 0);
    if (!ex.connect) return failure(GetLastError());
    DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    ex.request = WinHttpOpenRequest(ex.connect, L"GET", target.c_str(), nullptr,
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
    setTimeouts();

    hook_ = ctx_->onDone([exchange = exchange_] { exchange->closeRequest(true); });

    if (Status s = step([&] {
          return WinHttpSendRequest(ex.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                    WINHTTP_NO_REQUEST_DATA, 0, 0, context);
        });
        !s) {
      return s;
    }
    if (Status s = step([&] { return WinHttpReceiveResponse(ex.request, nullptr); }); !s) {
      return s;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    DWORD error = 0;
    if (!onRequest(
            [&] {
              return WinHttpQueryHeaders(ex.request,
                                         WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                         WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                         WINHTTP_NO_HEADER_INDEX);
            },
            error)) {
      if (ctx_->done()) return transportError(ctx_, url_, "");
      return failure(error);
    }
    status_ = static_cast<int>(status);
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
    return {};
  }

  int status() const { return status_; }
  int64_t announced() const { return announced_; }

  Result<size_t> read(char* buffer, size_t size) override {
    if (pending_.empty()) {
      if (finished_) return size_t{0};
      Exchange& ex = *exchange_;
      if (Status s = step([&] { return WinHttpReadData(ex.request, ex.buffer, kReadSize, nullptr); });
          !s) {
        return s.error();
      }
      DWORD got = 0;
      {
        std::lock_guard lock(ex.mu);
        got = ex.stepBytes;
      }
      if (got == 0) {
        if (announced_ >= 0 && received_ < announced_) {
          return transportError(
              ctx_, url_,
              format("соединение оборвалось: получено %lld байт из %lld",
                     static_cast<long long>(received_), static_cast<long long>(announced_)));
        }
        finished_ = true;
        return size_t{0};
      }
      received_ += got;
      // WinHTTP reads into the exchange's own buffer, which outlives a read
      // that a cancellation left running; the caller gets a copy, and what
      // does not fit its buffer waits for the next read.
      pending_.assign(ex.buffer, got);
    }
    size_t n = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return n;
  }

 private:
  // Starts one asynchronous step and waits until WinHTTP completes it or the
  // context ends.
  template <class Start>
  Status step(Start start) {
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
      return failure(error);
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
    if (error != 0) return failure(error);
    return {};
  }

  // Runs one WinHTTP call on the request handle, which a cancellation may
  // not close while the call runs; false and the error code when the handle
  // is already closed or the call fails.
  template <class Call>
  bool onRequest(Call call, DWORD& error) {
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

  // Per-stage limits from the time left, so that WinHTTP itself gives up at
  // the deadline too; without a deadline none (the context alone decides).
  void setTimeouts() {
    int ms = 0;
    if (auto left = ctx_->remaining()) {
      auto count = std::chrono::duration_cast<std::chrono::milliseconds>(*left).count();
      ms = static_cast<int>(std::clamp<int64_t>(count + 50, 1, 0x7fffffff));
    }
    WinHttpSetTimeouts(exchange_->request, ms, ms, ms, ms);
  }

  Error failure(DWORD code) const {
    if (code == ERROR_WINHTTP_TIMEOUT && !ctx_->done()) {
      auto left = ctx_->remaining();
      if (left && *left < std::chrono::milliseconds(200)) {
        return Error(kDeadlineText, ErrorKind::DeadlineExceeded).wrap("запрос " + url_);
      }
    }
    return transportError(ctx_, url_, systemMessage(code));
  }

  const ContextPtr ctx_;
  const std::string url_;
  std::shared_ptr<Exchange> exchange_;
  Context::Hook hook_;
  std::string pending_;
  bool finished_ = false;
  int status_ = 0;
  int64_t announced_ = -1;  // Content-Length, -1 when none was sent
  int64_t received_ = 0;
};

}  // namespace

Result<HttpResponse> transportGet(const ContextPtr& ctx, const std::string& url,
                                  const std::string& userAgent) {
  auto request = std::make_unique<WinHttpRequest>(ctx, url);
  if (Status s = request->start(userAgent); !s) return s.error();
  HttpResponse response;
  response.status = request->status();
  response.announced = request->announced();
  response.body = std::move(request);
  return response;
}

}  // namespace tv
