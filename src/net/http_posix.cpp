// The shared client on libcurl. Each request has its own easy handle driven
// by a multi handle of its own while it runs, so the body is pulled by the
// caller's reads. Multi handles go back to a pool afterwards with their
// connection caches, which is how connections are reused; DNS answers and
// TLS sessions are shared through one share handle. (libcurl cannot share
// one connection cache between threads safely, so that is not shared.)
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/text.h"
#include "net/http_transport.h"
#include "net/http_trust.h"

namespace tv {
namespace {

constexpr long kMaxRedirects = 10;
constexpr size_t kReadSize = 262144;
constexpr size_t kPendingLimit = 65536;

class SharedClient {
 public:
  // Lives for the whole process and is never destroyed: requests may still
  // run while static destructors do.
  static SharedClient& get() {
    static SharedClient* client = new SharedClient;
    return *client;
  }

  CURLSH* share() const { return share_; }

  void addCA(const std::string& pem) {
    std::lock_guard lock(caMu_);
    extraCA_.push_back(pem);
  }

  // Adds the extra CAs to a new TLS context's store.
  void applyCA(SSL_CTX* ssl) {
    std::lock_guard lock(caMu_);
    X509_STORE* store = SSL_CTX_get_cert_store(ssl);
    for (const std::string& pem : extraCA_) {
      BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
      while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
      }
      BIO_free(bio);
    }
  }

  bool hasExtraCA() {
    std::lock_guard lock(caMu_);
    return !extraCA_.empty();
  }

  // A multi handle for one request, with the connections that earlier
  // requests left open in it.
  CURLM* takeMulti() {
    {
      std::lock_guard lock(poolMu_);
      if (!idle_.empty()) {
        CURLM* multi = idle_.back();
        idle_.pop_back();
        return multi;
      }
    }
    return curl_multi_init();
  }

  void giveBackMulti(CURLM* multi) {
    {
      std::lock_guard lock(poolMu_);
      if (idle_.size() < kPoolSize) {
        idle_.push_back(multi);
        return;
      }
    }
    curl_multi_cleanup(multi);
  }

 private:
  SharedClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedClient::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedClient::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedClient*>(self)->locks_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedClient*>(self)->locks_[index(data)].unlock();
  }
  static size_t index(curl_lock_data data) {
    return std::min<size_t>(static_cast<size_t>(data), CURL_LOCK_DATA_LAST - 1);
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;  // one per kind of shared data
  std::mutex caMu_;                                    // guards extraCA_
  std::vector<std::string> extraCA_;
  // As many as the downloads and metafile reads that run at once, and a few more.
  static constexpr size_t kPoolSize = 32;
  std::mutex poolMu_;  // guards idle_; never held with caMu_ or a share lock
  std::vector<CURLM*> idle_;
};

// The plain reason each libcurl result a player meets stands for.
struct KnownResult {
  CURLcode code;
  Reason reason;
};

constexpr KnownResult kKnownResults[] = {
    {CURLE_COULDNT_RESOLVE_HOST, Reason::NameNotFound},
    {CURLE_COULDNT_RESOLVE_PROXY, Reason::NameNotFound},
    {CURLE_COULDNT_CONNECT, Reason::ConnectionRefused},
    {CURLE_OPERATION_TIMEDOUT, Reason::NoConnection},
    {CURLE_GOT_NOTHING, Reason::NoConnection},
    {CURLE_PARTIAL_FILE, Reason::NoConnection},
    {CURLE_RECV_ERROR, Reason::NoConnection},
    {CURLE_SEND_ERROR, Reason::NoConnection},
    {CURLE_SSL_CONNECT_ERROR, Reason::SecureConnection},
    {CURLE_PEER_FAILED_VERIFICATION, Reason::SecureConnection},
    {CURLE_SSL_CERTPROBLEM, Reason::SecureConnection},
    {CURLE_SSL_CACERT_BADFILE, Reason::SecureConnection},
    {CURLE_SSL_ISSUER_ERROR, Reason::SecureConnection},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, Reason::SecureConnection},
    {CURLE_SSL_INVALIDCERTSTATUS, Reason::SecureConnection},
};

Reason curlReason(CURLcode code) {
  for (const KnownResult& known : kKnownResults) {
    if (known.code == code) return known.reason;
  }
  return Reason::Unknown;
}

CURLcode onSslContext(CURL*, void* ssl, void*) {
  SharedClient::get().applyCA(static_cast<SSL_CTX*>(ssl));
  return CURLE_OK;
}

// One request: its handles, the bytes received but not yet read, and where
// the transfer stands. Used by one thread at a time (the caller's); only the
// context's hook, which wakes the multi handle's wait, runs on other threads.
class CurlRequest final : public TransportRequest {
 public:
  CurlRequest(ContextPtr ctx, std::string url, Clock::duration connectTimeout)
      : ctx_(std::move(ctx)), url_(std::move(url)), connectTimeout_(connectTimeout) {}

  ~CurlRequest() override {
    hook_.reset();  // no wake-up from the context after this
    if (headerList_) curl_slist_free_all(headerList_);
    // An unfinished transfer's connection is closed here, a finished one's
    // stays in the multi handle's cache for the next request.
    if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) SharedClient::get().giveBackMulti(multi_);
  }

  Status start(const TransportOptions& options) override {
    easy_ = curl_easy_init();
    multi_ = SharedClient::get().takeMulti();
    if (!easy_ || !multi_) return Error("запрос " + url_ + ": нет памяти для запроса");
    errorText_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_SHARE, SharedClient::get().share());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.userAgent.c_str());
    for (const std::string& header : options.headers) {
      headerList_ = curl_slist_append(headerList_, header.c_str());
    }
    // A POST's body goes at once, never after a wait for "100 Continue".
    if (options.method == "POST") headerList_ = curl_slist_append(headerList_, "Expect:");
    if (headerList_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    // Bodies come as the site sent them: the shared layer decodes the
    // documents that asked for an encoding, and downloads stay byte-exact.
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (options.method == "POST") {
      body_ = options.body;
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    }
    followsRedirects_ = options.followRedirects;
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, followsRedirects_ ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Addresses come from the network: only the web's own schemes, never
    // file:// or anything else libcurl could speak; and a request that
    // began on https never goes on over plain http.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = startsWith(lowerASCII(url_), "https:");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // The context's hook ends the wait below at the deadline; these limits
    // are a second guard for what runs inside libcurl.
    const TransportTimeouts limits = transportTimeouts(ctx_, connectTimeout_);
    if (limits.connectMs > 0) {
      curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    }
    if (limits.transferMs > 0) {
      curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.transferMs));
    }
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    // Large: a download reads its body in steps of this size (see
    // preferredBodyRead), and fewer, larger steps cost less per byte.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(kReadSize));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::onWrite);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlRequest::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    if (SharedClient::get().hasExtraCA()) {
      curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
    }
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      return Error("запрос " + url_ + ": не удалось начать запрос");
    }
    added_ = true;
    hook_ = ctx_->onDone([this] { curl_multi_wakeup(multi_); });
    while (!headersDone_ && !finished_) {
      TRY(pump());
    }
    // A transfer that broke off right after its headers still hands over
    // the bytes that came with them; the reads then report the break.
    if (finished_ && result_ != CURLE_OK && !headersDone_) return failure();
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    headers_.status = static_cast<int>(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
      headers_.contentLength = length;
    }
    return {};
  }

  HttpResponse takeHeaders() override { return std::move(headers_); }

  Result<size_t> read(char* buffer, size_t size) override {
    if (pendingRead_ == pending_.size()) {
      pending_.clear();
      pendingRead_ = 0;
      // Nothing is left over: libcurl's write callback fills the caller's
      // buffer itself, and only what does not fit waits in pending_.
      target_ = buffer;
      targetSize_ = size;
      targetFilled_ = 0;
      const size_t filled = TRY(fillTarget());
      if (filled > 0) return filled;
    }
    size_t n = std::min(size, pending_.size() - pendingRead_);
    std::memcpy(buffer, pending_.data() + pendingRead_, n);
    pendingRead_ += n;
    return n;
  }

 private:
  // Pumps until the caller's buffer has bytes, bytes wait in pending_, or
  // the transfer ends; the buffer is let go of on every way out.
  Result<size_t> fillTarget() {
    struct Release {
      CurlRequest* self;
      ~Release() { self->target_ = nullptr; }
    } release{this};
    while (targetFilled_ == 0 && pendingRead_ == pending_.size()) {
      if (finished_) {
        if (result_ != CURLE_OK) return failure();
        return size_t{0};
      }
      if (ctx_->done()) return transportError(ctx_, url_, "");
      if (paused_) {
        // libcurl may hand the held chunk over inside this call.
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);
        continue;
      }
      TRY(pump());
    }
    return targetFilled_;
  }

  // Moves the transfer on, waiting for the socket (or a wake-up) when there
  // is nothing to do.
  Status pump() {
    if (ctx_->done()) return transportError(ctx_, url_, "");
    int running = 0;
    CURLMcode rc = curl_multi_perform(multi_, &running);
    if (rc != CURLM_OK) return transportError(ctx_, url_, curl_multi_strerror(rc));
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = msg->data.result;
      }
    }
    if (finished_ || targetFilled_ > 0 || pendingRead_ < pending_.size() ||
        (headersDone_ && paused_)) {
      return {};
    }
    if (!headersDone_ || pending_.empty()) {
      rc = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
      if (rc != CURLM_OK) return transportError(ctx_, url_, curl_multi_strerror(rc));
    }
    return {};
  }

  Error failure() const {
    if (insecureRedirect_ && !ctx_->done()) return insecureRedirectError(url_);
    // The only limits libcurl keeps are the deadline's and the one on connecting.
    if (result_ == CURLE_OPERATION_TIMEDOUT) {
      TRY(transportTimeout(ctx_, url_, !headersDone_, connectTimeout_));
    }
    // The log keeps libcurl's own words; the screen the reason.
    const char* text = errorText_[0] ? errorText_ : curl_easy_strerror(result_);
    return transportError(ctx_, url_, text, curlReason(result_));
  }

  static size_t onWrite(char* data, size_t, size_t size, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    request->headersDone_ = true;
    // At most one buffer waits for the reader; libcurl hands the chunk over
    // again after the pause is lifted.
    if (request->pending_.size() - request->pendingRead_ >= kPendingLimit) {
      request->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    size_t taken = 0;
    if (request->target_) {
      taken = std::min(size, request->targetSize_ - request->targetFilled_);
      std::memcpy(request->target_ + request->targetFilled_, data, taken);
      request->targetFilled_ += taken;
    }
    request->pending_.append(data + taken, size - taken);
    return size;
  }

  // Keeps the headers the launcher reads from the latest block. The end of
  // a header block ends the wait for the response unless libcurl is about
  // to follow a redirect or the status is informational.
  static size_t onHeader(char* data, size_t, size_t size, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    std::string_view line(data, size);
    HttpResponse& kept = request->headers_;
    if (startsWith(line, "HTTP/")) {
      request->blockHasLocation_ = false;
      kept.etag.clear();
      kept.lastModified.clear();
      kept.contentRange.clear();
      kept.retryAfter.clear();
      kept.location.clear();
      kept.contentEncoding.clear();
    } else if (auto value = headerValue(line, "location")) {
      request->blockHasLocation_ = true;
      kept.location = *value;
      // libcurl refuses the hop itself; this names the reason.
      if (lowersProtection(request->url_, *value)) request->insecureRedirect_ = true;
    } else if (auto value = headerValue(line, "etag")) {
      kept.etag = *value;
    } else if (auto value = headerValue(line, "last-modified")) {
      kept.lastModified = *value;
    } else if (auto value = headerValue(line, "content-range")) {
      kept.contentRange = *value;
    } else if (auto value = headerValue(line, "retry-after")) {
      kept.retryAfter = *value;
    } else if (auto value = headerValue(line, "content-encoding")) {
      kept.contentEncoding = *value;
    } else if (line == "\r\n" || line == "\n") {
      long status = 0;
      curl_easy_getinfo(request->easy_, CURLINFO_RESPONSE_CODE, &status);
      bool redirect = request->followsRedirects_ && request->blockHasLocation_ &&
                      isRedirectStatus(static_cast<int>(status));
      if (status >= 200 && !redirect) request->headersDone_ = true;
    }
    return size;
  }

  // The value of a "Name: value" line for that name (any letter case).
  static std::optional<std::string> headerValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !equalFoldASCII(line.substr(0, name.size()), name)) {
      return std::nullopt;
    }
    return trimSpace(line.substr(name.size() + 1));
  }

  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlRequest*>(self)->ctx_->done() ? 1 : 0;
  }

  const ContextPtr ctx_;
  const std::string url_;
  const Clock::duration connectTimeout_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string body_;  // a POST's, which libcurl reads from here while it sends
  bool followsRedirects_ = true;
  HttpResponse headers_;
  bool insecureRedirect_ = false;
  CURLM* multi_ = nullptr;
  bool added_ = false;
  Context::Hook hook_;
  char errorText_[CURL_ERROR_SIZE];
  // The buffer of the read that is waiting, while it waits.
  char* target_ = nullptr;
  size_t targetSize_ = 0;
  size_t targetFilled_ = 0;
  std::string pending_;
  size_t pendingRead_ = 0;
  bool paused_ = false;
  bool headersDone_ = false;
  bool blockHasLocation_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

void trustExtraCA(const std::string& pem) { SharedClient::get().addCA(pem); }

size_t preferredBodyRead() { return kReadSize; }

std::unique_ptr<TransportRequest> newTransportRequest(const ContextPtr& ctx, const std::string& url,
                                                      const TransportOptions& options) {
  return std::make_unique<CurlRequest>(ctx, url, options.limits.connect);
}

}  // namespace tv
