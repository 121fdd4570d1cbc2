// The shared client on libcurl. A few threads of the process drive every
// transfer, each on a multi handle of its own whose connections all its
// requests share: a connection kept alive serves the next request to its
// host, from one phase of a sync to the next, and over HTTP/2 many small
// files go as streams on a few connections instead of one connection each.
// The caller's thread only waits for what its driver hands over: the
// response's headers, then the body in chunks. (libcurl lets one thread at
// a time touch a multi handle and its transfers, which is why a thread
// drives each.) DNS answers and TLS sessions are shared through one share
// handle.
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/system_callback.h"
#include "base/text.h"
#include "net/http_transport.h"
#include "net/http_trust.h"
#include "net/url.h"

namespace tv {
namespace {

// Tells the request of easy that its transfer has ended; on the driver's thread.
void transferEnded(CURL* easy, CURLcode result);

constexpr long kMaxRedirects = 10;
constexpr size_t kReadSize = 262144;
// What a transfer may hold for its reader before the driver pauses it.
constexpr size_t kPendingLimit = kReadSize;
// Threads that drive transfers, each on a multi handle of its own: one
// thread receiving for every transfer would hold a fast link back.
constexpr size_t kDrivers = 4;
// Connections kept open for later requests, across all hosts.
constexpr long kKeptConnections = 32;

// One thread and the multi handle it drives; the tasks handed to it run on
// that thread, between its passes over the transfers.
class Driver {
 public:
  Driver() {
    multi_ = curl_multi_init();
    if (!multi_) return;
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    // kConnectionsPerHost over all drivers: a host's transfers are spread
    // evenly over them (takeDriver), so that a host held to its places
    // (net/host_slots.h) never has a transfer wait for a connection here.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                      kConnectionsPerHost / static_cast<long>(kDrivers));
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections / static_cast<long>(kDrivers));
    try {
      std::thread(&Driver::drive, this).detach();
      running_ = true;
    } catch (const std::system_error&) {
      running_ = false;
    }
  }

  bool running() const { return running_; }

  // Runs task on the driver's thread, soon; never call from that thread.
  void post(std::function<void(CURLM*)> task) {
    {
      std::lock_guard lock(tasksMu_);
      tasks_.push_back(std::move(task));
    }
    curl_multi_wakeup(multi_);
  }

  // Runs task on the driver's thread and returns once it has run.
  void call(const std::function<void(CURLM*)>& task) {
    std::mutex doneMu;
    std::condition_variable doneCv;
    bool done = false;
    post([&](CURLM* multi) {
      // The caller waits for this whatever the task does.
      runCaught("libcurl", [&] { task(multi); });
      std::lock_guard lock(doneMu);
      done = true;
      doneCv.notify_one();
    });
    std::unique_lock lock(doneMu);
    doneCv.wait(lock, [&] { return done; });
  }

  // The requests that hold a transfer here, in all and per host (the
  // client's lock guards toHost): a new one goes to the driver with the
  // fewest to its host, then the fewest in all.
  std::atomic<int> load{0};
  std::map<std::string, int> toHost;

 private:
  // Runs the tasks handed over, moves every transfer on and tells each
  // request when its transfer has ended.
  [[noreturn]] void drive() noexcept {
    for (;;) {
      std::deque<std::function<void(CURLM*)>> tasks;
      {
        std::lock_guard lock(tasksMu_);
        tasks.swap(tasks_);
      }
      // A task that throws fails its own request (which the watch then ends),
      // never the thread that drives every other transfer.
      for (auto& task : tasks) runCaught("libcurl", [&] { task(multi_); });
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE) transferEnded(msg->easy_handle, msg->data.result);
      }
      {
        std::lock_guard lock(tasksMu_);
        if (!tasks_.empty()) continue;
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  bool running_ = false;
  std::mutex tasksMu_;  // guards tasks_; never held while a task runs
  std::deque<std::function<void(CURLM*)>> tasks_;
};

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

  // The running driver with the fewest transfers to host, then the fewest
  // in all, its counts raised for the caller; nullptr when no driver runs.
  // By host first: taken by load alone, a host's transfers could crowd onto
  // the drivers that other hosts' transfers had left free, past their share
  // of its connections.
  Driver* takeDriver(const std::string& host) {
    std::lock_guard lock(pickMu_);
    Driver* least = nullptr;
    int leastToHost = 0;
    for (Driver& driver : drivers_.drivers) {
      if (!driver.running()) continue;
      const auto held = driver.toHost.find(host);
      const int toHost = held == driver.toHost.end() ? 0 : held->second;
      if (!least || toHost < leastToHost ||
          (toHost == leastToHost && driver.load.load() < least->load.load())) {
        least = &driver;
        leastToHost = toHost;
      }
    }
    if (least) {
      least->load.fetch_add(1);
      ++least->toHost[host];
    }
    return least;
  }

  // Gives back what takeDriver counted.
  void releaseDriver(Driver& driver, const std::string& host) {
    std::lock_guard lock(pickMu_);
    driver.load.fetch_sub(1);
    if (auto held = driver.toHost.find(host); held != driver.toHost.end() && --held->second <= 0) {
      driver.toHost.erase(held);
    }
  }

 private:
  SharedClient() {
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
  std::mutex pickMu_;  // guards the drivers' toHost
  // libcurl is set up before the first driver makes its multi handle.
  struct Drivers {
    Drivers() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    std::array<Driver, kDrivers> drivers;
  } drivers_;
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

// libcurl's callbacks are C frames to unwind through: each catches
// everything and fails its own transfer instead.
CURLcode onSslContext(CURL*, void* ssl, void*) noexcept {
  try {
    SharedClient::get().applyCA(static_cast<SSL_CTX*>(ssl));
    return CURLE_OK;
  } catch (...) {
    logCaughtException("libcurl");
    return CURLE_SSL_CERTPROBLEM;
  }
}

// One request: its easy handle, the bytes received but not yet read, and
// where the transfer stands. The caller's thread waits here; libcurl's
// callbacks, on the driver's thread, fill it in under mu_.
class CurlRequest final : public TransportRequest {
 public:
  CurlRequest(ContextPtr ctx, std::string url, Clock::duration connectTimeout)
      : ctx_(std::move(ctx)), url_(std::move(url)), connectTimeout_(connectTimeout) {}

  ~CurlRequest() override {
    hook_.reset();  // no wake-up from the context after this
    // An unfinished transfer's connection (or HTTP/2 stream) is closed here,
    // a finished one's stays open for the next request. No callback runs
    // for this request once the driver has let go of it.
    if (easy_) {
      CURL* easy = easy_;
      if (added_) driver_->call([easy](CURLM* multi) { curl_multi_remove_handle(multi, easy); });
      curl_easy_cleanup(easy);
    }
    if (driver_) SharedClient::get().releaseDriver(*driver_, host_);
    if (headerList_) curl_slist_free_all(headerList_);
  }

  Status start(const TransportOptions& options) override {
    easy_ = curl_easy_init();
    driver_ = SharedClient::get().takeDriver(host_);
    if (!easy_ || !driver_) {
      return Error("запрос " + url_ + ": нет памяти для запроса");
    }
    errorText_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_SHARE, SharedClient::get().share());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.userAgent.c_str());
    // HTTP/2 where the server offers it over TLS. There a request waits for
    // a connection being opened to its host to tell whether it carries
    // streams, rather than opening one more, so that the files of a phase go
    // as streams on that one. (Plain http never tells, and would wait for
    // the connection's transfer to end.)
    const bool secure = startsWith(lowerASCII(url_), "https:");
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    if (secure) curl_easy_setopt(easy_, CURLOPT_PIPEWAIT, 1L);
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
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // The context's hook ends the waits below at the deadline; these limits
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
    // Registered before any lock is taken here: it runs at once when the
    // context has already ended.
    hook_ = ctx_->onDone([this] {
      std::lock_guard lock(mu_);
      ended_ = true;
      cv_.notify_all();
    });
    bool addedOK = false;
    CURL* easy = easy_;
    driver_->call([&](CURLM* multi) { addedOK = curl_multi_add_handle(multi, easy) == CURLM_OK; });
    if (!addedOK) return Error("запрос " + url_ + ": не удалось начать запрос");
    added_ = true;
    bool headersDone = false;
    bool finished = false;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return headersDone_ || finished_ || ended_; });
      headersDone = headersDone_;
      finished = finished_;
    }
    if (!headersDone && !finished) return transportError(ctx_, url_, "");
    // A transfer that broke off right after its headers still hands over
    // the bytes that came with them; the reads then report the break.
    if (finished && result_ != CURLE_OK && !headersDone) return failure();
    return {};
  }

  HttpResponse takeHeaders() override {
    std::lock_guard lock(mu_);
    return std::move(headers_);
  }

  bool streamed() const override {
    std::lock_guard lock(mu_);
    return streamed_;
  }

  Result<size_t> read(char* buffer, size_t size) override {
    bool resume = false;
    size_t n = 0;
    {
      std::unique_lock lock(mu_);
      if (pendingRead_ == pending_.size() && !finished_ && !ended_) {
        // Nothing is left over: the driver fills the caller's buffer itself,
        // and only what does not fit waits in pending_.
        target_ = buffer;
        targetSize_ = size;
        targetFilled_ = 0;
        cv_.wait(lock, [&] {
          return targetFilled_ > 0 || pendingRead_ < pending_.size() || finished_ || ended_;
        });
        target_ = nullptr;
        if (targetFilled_ > 0) return targetFilled_;
      }
      if (pendingRead_ == pending_.size()) {
        const bool finished = finished_;
        lock.unlock();
        // What the transfer's end leaves stays as it is from here on.
        if (!finished) return transportError(ctx_, url_, "");
        if (result_ != CURLE_OK) return failure();
        return size_t{0};
      }
      n = std::min(size, pending_.size() - pendingRead_);
      std::memcpy(buffer, pending_.data() + pendingRead_, n);
      pendingRead_ += n;
      if (pendingRead_ == pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
      }
      if (paused_ && pending_.size() - pendingRead_ < kPendingLimit) {
        paused_ = false;
        resume = true;
      }
    }
    // libcurl may hand the held chunk over inside the unpause, on the
    // driver's thread, which then takes mu_: it is not held here.
    if (resume) {
      CURL* easy = easy_;
      driver_->post([easy](CURLM*) { curl_easy_pause(easy, CURLPAUSE_CONT); });
    }
    return n;
  }

  // The driver's news that the transfer has ended.
  void ended(CURLcode result) {
    std::lock_guard lock(mu_);
    if (!headersDone_) noteHeaders();
    finished_ = true;
    result_ = result;
    cv_.notify_all();
  }

 private:
  // Once the transfer has ended, when the driver no longer writes to what
  // this reads: what went wrong, in the words the player reads.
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

  // Under mu_, on the driver's thread: the final response's status and length.
  void noteHeaders() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    headers_.status = static_cast<int>(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
      headers_.contentLength = length;
    }
    long version = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_VERSION, &version);
    streamed_ = version >= CURL_HTTP_VERSION_2_0;
  }

  void headersArrived() {
    if (headersDone_) return;
    noteHeaders();
    headersDone_ = true;
    cv_.notify_all();
  }

  static size_t onWrite(char* data, size_t, size_t size, void* self) noexcept {
    try {
      return static_cast<CurlRequest*>(self)->takeBody(data, size);
    } catch (...) {
      logCaughtException("libcurl");
      return 0;  // a short count ends the transfer with a write error
    }
  }

  size_t takeBody(char* data, size_t size) {
    std::lock_guard lock(mu_);
    headersArrived();
    // At most about one chunk waits for the reader; libcurl hands the chunk
    // over again after the pause is lifted.
    if (pending_.size() - pendingRead_ >= kPendingLimit) {
      paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    size_t taken = 0;
    if (target_ && targetFilled_ == 0) {
      taken = std::min(size, targetSize_);
      std::memcpy(target_, data, taken);
      targetFilled_ = taken;
    }
    if (pendingRead_ > 0) {
      pending_.erase(0, pendingRead_);
      pendingRead_ = 0;
    }
    pending_.append(data + taken, size - taken);
    cv_.notify_all();
    return size;
  }

  // Keeps the headers the launcher reads from the latest block. The end of
  // a header block ends the wait for the response unless libcurl is about
  // to follow a redirect or the status is informational.
  static size_t onHeader(char* data, size_t, size_t size, void* self) noexcept {
    try {
      return static_cast<CurlRequest*>(self)->takeHeader(data, size);
    } catch (...) {
      logCaughtException("libcurl");
      return 0;
    }
  }

  size_t takeHeader(char* data, size_t size) {
    std::lock_guard lock(mu_);
    std::string_view line(data, size);
    HttpResponse& kept = headers_;
    if (startsWith(line, "HTTP/")) {
      blockHasLocation_ = false;
      kept.etag.clear();
      kept.lastModified.clear();
      kept.contentRange.clear();
      kept.retryAfter.clear();
      kept.location.clear();
      kept.contentEncoding.clear();
    } else if (auto value = headerValue(line, "location")) {
      blockHasLocation_ = true;
      kept.location = *value;
      // libcurl refuses the hop itself; this names the reason.
      if (lowersProtection(url_, *value)) insecureRedirect_ = true;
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
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      bool redirect =
          followsRedirects_ && blockHasLocation_ && isRedirectStatus(static_cast<int>(status));
      if (status >= 200 && !redirect) headersArrived();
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

  // Ends a transfer whose request has given up: the reader no longer waits.
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<CurlRequest*>(self)->ctx_->done() ? 1 : 0;
  }

  const ContextPtr ctx_;
  const std::string url_;
  const std::string host_ = lowerASCII(urlHostPort(url_));  // as the drivers count it
  const Clock::duration connectTimeout_;
  // Set in start() before the driver sees the transfer, then only read.
  CURL* easy_ = nullptr;
  Driver* driver_ = nullptr;  // the one that moves this transfer on
  curl_slist* headerList_ = nullptr;
  std::string body_;  // a POST's, which libcurl reads from here while it sends
  bool followsRedirects_ = true;
  bool added_ = false;  // the caller's thread's own
  Context::Hook hook_;
  // Written by libcurl on the driver's thread; read once the transfer has ended.
  char errorText_[CURL_ERROR_SIZE];

  mutable std::mutex mu_;  // guards everything below; never held while calling the driver
  std::condition_variable cv_;
  HttpResponse headers_;
  bool streamed_ = false;
  bool insecureRedirect_ = false;
  std::string pending_;  // received, from pendingRead_ on not yet read
  size_t pendingRead_ = 0;
  // The buffer of the read that is waiting, while it waits.
  char* target_ = nullptr;
  size_t targetSize_ = 0;
  size_t targetFilled_ = 0;
  bool paused_ = false;
  bool headersDone_ = false;
  bool blockHasLocation_ = false;
  bool finished_ = false;
  bool ended_ = false;  // the context has ended
  CURLcode result_ = CURLE_OK;
};

void transferEnded(CURL* easy, CURLcode result) {
  void* request = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
  if (request) static_cast<CurlRequest*>(request)->ended(result);
}

}  // namespace

void trustExtraCA(const std::string& pem) { SharedClient::get().addCA(pem); }

size_t preferredBodyRead() { return kReadSize; }

std::unique_ptr<TransportRequest> newTransportRequest(const ContextPtr& ctx, const std::string& url,
                                                      const TransportOptions& options) {
  return std::make_unique<CurlRequest>(ctx, url, options.limits.connect);
}

}  // namespace tv
