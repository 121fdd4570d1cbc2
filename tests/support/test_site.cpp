/*
 * Runs an HTTP or HTTPS server on a free loopback port, on its own thread, and answers from a
 * table of handlers that tests can change while it runs. Each GET or POST goes through dispatch(),
 * which records the request, looks up a handler and runs it. The serving methods are handlers that
 * send plain bodies, documents with validators, or files with chosen faults. One mutex guards the
 * tables and most counters; a second one, with a condition variable, lets the destructor wake
 * handlers that are pausing.
 */
#include "support/test_site.h"

#include <sys/socket.h>  // listen: the test site runs on Linux only
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "support/test_ca.h"
#include "support/test_data.h"

namespace tv::test {

TestSite::TestSite() : TestSite(Options{}) {}

// The order matters: the server is chosen and configured, then bound so that the port is known,
// and only then is its accept loop started. When the constructor returns, the server is running
// and url() can be used.
TestSite::TestSite(Options options) : options_(options) {
  if (options_.https) {
    ca_ = std::make_unique<TestCA>();
    server_ = std::make_unique<httplib::SSLServer>(ca_->serverCert(), ca_->serverKey());
    // Clients take the authority as a file, so its PEM text is put in the site's own temporary
    // folder.
    caFile_ = files_.join("ca.pem");
    files_.write("ca.pem", ca_->caPem());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) {
    std::fprintf(stderr, "TestSite: the server cannot start\n");
    std::abort();
  }
  // The server waits for the next request on an idle connection before it
  // looks at a stop; with keep-alive that wait is kept short.
  server_->set_keep_alive_timeout(1);
  if (options_.threads > 0) {
    const auto threads = static_cast<size_t>(options_.threads);
    // The server takes ownership of the pool. A fixed number of threads also limits how many
    // connections are served at once.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  }
  // One request per connection: the server closes it after the response.
  if (!options_.keepAlive) server_->set_keep_alive_max_count(1);
  // GET and POST share the dispatcher, so a route answers both in the same way.
  server_->Get(R"(.*)",
               [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); });
  server_->Post(
      R"(.*)", [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); });
  // The library listens with a backlog of five: sixteen downloads that each
  // open a connection at once overflow it, and every dropped connection
  // waits a second for the system to try it again. The listening socket is
  // kept here and given a backlog that takes them all.
  auto listening = std::make_shared<int>(-1);
  server_->set_socket_options([listening](socket_t sock) {
    // Setting this callback replaces the library's default options, so they are applied here by
    // hand.
    httplib::default_socket_options(sock);
    *listening = static_cast<int>(sock);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The library has already called listen() while binding; on Linux a second call on the same
  // socket changes the backlog. The system's own limit still caps it.
  if (port_ <= 0 || ::listen(*listening, 1024) != 0) {
    std::fprintf(stderr, "TestSite: cannot bind 127.0.0.1\n");
    std::abort();
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that already runs its accept loop.
  for (int i = 0; !server_->is_running(); ++i) {
    if (i == 5000) {
      std::fprintf(stderr, "TestSite: the server did not start listening\n");
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Handlers that pause are woken first, then the server is stopped and its thread joined. Without
// the wake-up, the join would have to wait until a long hold ran out.
TestSite::~TestSite() {
  {
    // The flag is set under the lock so that a handler cannot check it, find it false and then
    // miss the notification before it sleeps.
    std::lock_guard lock(stopMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  server_->stop();
  thread_.join();
}

std::string TestSite::url(std::string_view path) const {
  return std::string(options_.https ? "https://" : "http://") + host() + std::string(path);
}

std::string TestSite::localhostUrl(std::string_view path) const {
  return std::string(options_.https ? "https://" : "http://") +
         "localhost:" + std::to_string(port_) + std::string(path);
}

std::string TestSite::host() const { return "127.0.0.1:" + std::to_string(port_); }

void TestSite::serve(const std::string& path, std::string body, int status,
                     std::string contentType) {
  // The handler keeps the body and copies it into each response, so the route can be asked any
  // number of times.
  handle(path, [body = std::move(body), status, contentType = std::move(contentType)](
                   const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, contentType.c_str());
  });
}

void TestSite::handle(const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  // Replaces an earlier handler for the path. A request already dispatched goes on with its own
  // copy of the old one.
  handlers_[path] = std::move(handler);
}

// Afterwards the path falls back to the served folder, if it matches there, or to 404.
void TestSite::remove(const std::string& path) {
  std::lock_guard lock(mu_);
  handlers_.erase(path);
}

void TestSite::redirect(const std::string& path, std::string location, int status) {
  handle(path,
         [location = std::move(location), status](const httplib::Request&, httplib::Response& res) {
           res.status = status;
           res.set_header("Location", location);
         });
}

// The server calls the provider again until the whole body is out, and each call waits before it
// writes. A body of 10 bytes with a chunk of 4 goes out as 4, 4 and 2, after three pauses. chunk
// must be above zero, or the offset would not move.
void TestSite::trickle(const std::string& path, std::string body, size_t chunk,
                       std::chrono::milliseconds pause) {
  // Shared, so that the provider of each response, which runs after the handler has returned,
  // needs no copy of the body.
  auto shared = std::make_shared<std::string>(std::move(body));
  handle(path, [this, shared, chunk, pause](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        shared->size(), "application/octet-stream",
        [this, shared, chunk, pause](size_t offset, size_t length, httplib::DataSink& sink) {
          if (!pauseUnlessStopping(pause)) return false;
          size_t n = std::min(chunk, length);
          return sink.write(shared->data() + offset, n);
        });
  });
}

// declaredLength should be larger than the body. With 10 bytes sent and 100 declared, the first
// call writes all 10, and the second, at offset 10, drops the connection with 90 bytes missing.
void TestSite::cut(const std::string& path, std::string sent, int64_t declaredLength) {
  auto shared = std::make_shared<std::string>(std::move(sent));
  handle(path, [shared, declaredLength](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(static_cast<size_t>(declaredLength), "application/octet-stream",
                             [shared](size_t offset, size_t, httplib::DataSink& sink) {
                               // Returning false makes the server drop the connection.
                               if (offset >= shared->size()) return false;
                               return sink.write(shared->data() + offset, shared->size() - offset);
                             });
  });
}

// Promises declaredLength bytes and sends none of them: the connection stays open for hold, or
// until the site stops, and is then dropped.
void TestSite::stall(const std::string& path, int64_t declaredLength,
                     std::chrono::milliseconds hold) {
  handle(path, [this, declaredLength, hold](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(static_cast<size_t>(declaredLength), "application/octet-stream",
                             [this, hold](size_t, size_t, httplib::DataSink&) {
                               // The server cannot see a client that went away while nothing is
                               // written, so the hold is bounded: a worker thread is never kept for
                               // good.
                               pauseUnlessStopping(hold);
                               return false;
                             });
  });
}

// Each block is worked out from its offset, so a large file takes no more memory than the buffer.
// A size of 100000 goes out as 65536 and then 34464 bytes.
void TestSite::servePattern(const std::string& path, int64_t size) {
  handle(path, [size](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                               char buffer[65536];
                               size_t n = std::min(length, sizeof buffer);
                               fillPattern(buffer, n, offset);
                               return sink.write(buffer, n);
                             });
  });
}

std::string TestSite::gzip(std::string_view body) {
  z_stream stream{};
  // 16 added to the window bits: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    std::abort();
  }
  // deflateBound gives the largest size the output can have, so the single deflate call below must
  // reach the end of the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
  // zlib's input pointer is not const by default, but deflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  // Cuts the buffer from the upper bound to the bytes really written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The size in hex, a dash and the CRC-32 in eight hex digits; the quotes are part of the tag. A
// body of 26 bytes gets a tag that starts with 1a.
std::string TestSite::etagOf(std::string_view body) {
  char text[32];
  std::snprintf(
      text, sizeof text, "\"%zx-%08lx\"", body.size(),
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return text;
}

namespace {

// What serveDocument and the served folder answer.
void respondDocument(const httplib::Request& req, httplib::Response& res, const std::string& body,
                     const TestSite::DocumentOptions& options) {
  // The validators are set before the 304 is decided, so that answer carries them too.
  if (!options.etag.empty()) res.set_header("ETag", options.etag);
  if (!options.lastModified.empty()) res.set_header("Last-Modified", options.lastModified);
  const std::string ifNoneMatch = req.get_header_value("If-None-Match");
  // If-None-Match decides alone when it is present, and If-Modified-Since counts only without it.
  // Both are compared as exact text: a date is not parsed, and a list of tags does not match one
  // of its members.
  const bool unchanged =
      !ifNoneMatch.empty() ? !options.etag.empty() && ifNoneMatch == options.etag
                           : !options.lastModified.empty() &&
                                 req.get_header_value("If-Modified-Since") == options.lastModified;
  if (unchanged) {
    res.status = 304;
    return;
  }
  // The content type keeps httplib's own compression out of the way.
  if (options.gzip && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(TestSite::gzip(body), "application/octet-stream");
  } else {
    res.set_content(body, "application/octet-stream");
  }
}

}  // namespace

void TestSite::serveDocument(const std::string& path, std::string body, DocumentOptions options) {
  handle(path, [body = std::move(body), options = std::move(options)](const httplib::Request& req,
                                                                      httplib::Response& res) {
    respondDocument(req, res, body, options);
  });
}

// Only the header is added; the body goes out as given, so it must already be in that encoding.
void TestSite::serveEncoded(const std::string& path, std::string body, std::string encoding) {
  handle(path, [body = std::move(body), encoding = std::move(encoding)](const httplib::Request&,
                                                                        httplib::Response& res) {
    res.set_header("Content-Encoding", encoding);
    res.set_content(body, "application/octet-stream");
  });
}

// Makes the state on first use and returns the same one afterwards. The shared pointer lets a
// response go on using it without holding mu_.
std::shared_ptr<TestSite::FileState> TestSite::fileState(const std::string& key) {
  std::lock_guard lock(mu_);
  auto& state = fileStates_[key];
  if (!state) state = std::make_shared<FileState>();
  return state;
}

void TestSite::serveFile(const std::string& path, FileOptions options) {
  // Serving the same path again finds the old state, so its counts go on and are not reset.
  auto state = fileState(path);
  handle(path, [this, options = std::move(options), state](const httplib::Request& req,
                                                           httplib::Response& res) {
    respondFile(req, res, options, state);
  });
}

namespace {

// The fallback is for a missing parameter only; a value that does not start with a number reads as
// 0.
int64_t queryNumber(const httplib::Request& req, const char* key, int64_t otherwise) {
  if (!req.has_param(key)) return otherwise;
  return std::atoll(req.get_param_value(key).c_str());
}

// Lets a client choose the faults in the address. With size=1000, cut=300 and faulty=1, the first
// response breaks off after 300 bytes and the later ones are whole. The -1 for stall and cut means
// no such limit.
TestSite::FileOptions optionsFromQuery(const httplib::Request& req) {
  TestSite::FileOptions o;
  o.size = queryNumber(req, "size", 0);
  if (req.has_param("etag")) {
    std::string etag = req.get_param_value("etag");
    // "none" stands for no ETag at all, while leaving the parameter out keeps the default of
    // FileOptions.
    o.etag = etag == "none" ? "" : etag;
  }
  if (req.has_param("lm")) o.lastModified = req.get_param_value("lm");
  o.sizeless = queryNumber(req, "sizeless", 0) != 0;
  // Without the parameter this is empty, no case below matches and the default range behaviour
  // stays.
  std::string range = req.get_param_value("range");
  if (range == "ignore") o.range = TestSite::FileOptions::Range::Ignore;
  if (range == "start") o.range = TestSite::FileOptions::Range::WrongStart;
  if (range == "total") o.range = TestSite::FileOptions::Range::WrongTotal;
  o.faulty = static_cast<int>(queryNumber(req, "faulty", 0));
  o.stallAfter = queryNumber(req, "stall", -1);
  o.cutAfter = queryNumber(req, "cut", -1);
  o.hold = std::chrono::milliseconds(queryNumber(req, "hold", 5000));
  o.trickle = static_cast<size_t>(queryNumber(req, "trickle", 0));
  o.pause = std::chrono::milliseconds(queryNumber(req, "pause", 0));
  o.busy = static_cast<int>(queryNumber(req, "busy", 0));
  o.retryAfter = req.get_param_value("retry");
  return o;
}

}  // namespace

void TestSite::serveFilesByQuery() {
  handle("/file", [this](const httplib::Request& req, httplib::Response& res) {
    // The "id:" prefix keeps these states apart from those of serveFile, which are stored under
    // the path. Requests with the same id share their counts, whatever their other parameters.
    respondFile(req, res, optionsFromQuery(req), fileState("id:" + req.get_param_value("id")));
  });
  handle("/file-stats", [this](const httplib::Request& req, httplib::Response& res) {
    auto state = fileState("id:" + req.get_param_value("id"));
    std::string text;
    {
      // The lock is for the plain fields; bytes and holding are changed by running responses
      // without it.
      std::lock_guard lock(mu_);
      text = "requests=" + std::to_string(state->requests) +
             "\nbytes=" + std::to_string(state->bytes.load()) + "\nrange=" + state->lastRange +
             "\naccept=" + state->lastAcceptEncoding +
             "\nholding=" + std::to_string(state->holding.load()) + "\n";
    }
    res.set_content(text, "text/plain");
  });
}

// A path that has no state yet counts as 0. For files served by query, the key is "id:" and the
// id.
int64_t TestSite::bytesSent(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = fileStates_.find(path);
  return it == fileStates_.end() ? 0 : it->second->bytes.load();
}

int TestSite::holding(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = fileStates_.find(path);
  return it == fileStates_.end() ? 0 : it->second->holding.load();
}

// Answers in stages: first the busy replies, then the range, then a body that may break off or
// stall. Each request counts in requests, but only one that gets as far as a body counts in
// responses. With busy=2 and faulty=1, the first two requests get 503, the third gets the fault
// and the fourth is served whole.
void TestSite::respondFile(const httplib::Request& req, httplib::Response& res,
                           const FileOptions& options, const std::shared_ptr<FileState>& state) {
  const std::string range = req.get_header_value("Range");
  int request = 0;
  {
    std::lock_guard lock(mu_);
    request = state->requests++;
    state->lastRange = range;
    state->lastAcceptEncoding = req.get_header_value("Accept-Encoding");
  }
  if (request < options.busy) {
    res.status = 503;
    if (!options.retryAfter.empty()) res.set_header("Retry-After", options.retryAfter);
    res.set_content("busy", "text/plain");
    return;
  }

  using Range = FileOptions::Range;
  const int64_t size = options.body ? static_cast<int64_t>(options.body->size()) : options.size;
  int64_t start = 0;
  const std::string ifRange = req.get_header_value("If-Range");
  // If-Range must equal the ETag or the date exactly. If it does not, the range is ignored and the
  // whole file is sent, so a client cannot join parts of two versions.
  const bool sameFile = ifRange.empty() || (!options.etag.empty() && ifRange == options.etag) ||
                        (!options.lastModified.empty() && ifRange == options.lastModified);
  // Only the open form "bytes=N-" is honoured; any other range gets the whole file.
  if (range.rfind("bytes=", 0) == 0 && range.back() == '-' && options.range != Range::Ignore &&
      sameFile) {
    // The number ends at the dash: "bytes=500-" gives 500.
    const int64_t asked = std::atoll(range.c_str() + 6);
    // With a size of 1000, 999 is the last valid start; 1000 already gets 416.
    if (asked >= size) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    // For "bytes=400-" of 1000 bytes, WrongStart sends from 200 and says so in the header, so
    // header and body agree with each other but not with the request. WrongTotal keeps the start
    // and gives 1001 as the total.
    start = options.range == Range::WrongStart ? asked / 2 : asked;
    const int64_t total = options.range == Range::WrongTotal ? size + 1 : size;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                        std::to_string(size - 1) + "/" + std::to_string(total));
  }
  if (!options.etag.empty()) res.set_header("ETag", options.etag);
  if (!options.lastModified.empty()) res.set_header("Last-Modified", options.lastModified);

  bool faulty = false;
  {
    std::lock_guard lock(mu_);
    // Decided once for the whole response, not for each block, so a fault stays with the response
    // it began in.
    faulty = state->responses++ < options.faulty;
  }
  // The cut and stall limits count from the start of this response, not of the file: a range from
  // 200 with a cut at 300 ends at file offset 500.
  const int64_t length = size - start;
  // Writes the body from offset on, up to the fault's limit; false drops
  // the connection.
  auto send = [this, options, state, start, length, faulty](size_t at, httplib::DataSink& sink) {
    const int64_t offset = static_cast<int64_t>(at);
    int64_t limit = length;
    if (faulty && options.cutAfter >= 0) limit = std::min(limit, options.cutAfter);
    if (faulty && options.stallAfter >= 0) limit = std::min(limit, options.stallAfter);
    if (offset >= limit) {
      // A stall keeps the connection open for a while before dropping it, and holding shows tests
      // how many responses are waiting there. A plain cut drops it at once.
      if (faulty && options.stallAfter >= 0 && offset < length) {
        ++state->holding;
        pauseUnlessStopping(options.hold);
        --state->holding;
      }
      return false;
    }
    // The pause applies only together with trickle, which also limits the block size below.
    if (options.trickle > 0 && !pauseUnlessStopping(options.pause)) return false;
    char buffer[65536];
    int64_t n = std::min<int64_t>(limit - offset, sizeof buffer);
    if (options.trickle > 0) n = std::min<int64_t>(n, static_cast<int64_t>(options.trickle));
    if (options.body) {
      options.body->copy(buffer, static_cast<size_t>(n), static_cast<size_t>(start + offset));
    } else {
      // The pattern depends on the offset in the file, so a resumed part matches the same bytes of
      // a whole download.
      fillPattern(buffer, static_cast<size_t>(n), static_cast<uint64_t>(start + offset));
    }
    // Counted before the write, so a block whose write fails is included.
    state->bytes += n;
    return sink.write(buffer, static_cast<size_t>(n));
  };
  // Without a size the body is sent chunked, and the provider itself must say when it ends by
  // calling done(). A fault returns false before that point, so the client never gets the closing
  // chunk.
  if (options.sizeless) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [send, length](size_t offset, httplib::DataSink& sink) {
                                       if (static_cast<int64_t>(offset) >= length) {
                                         sink.done();
                                         return true;
                                       }
                                       return send(offset, sink);
                                     });
  } else {
    res.set_content_provider(
        static_cast<size_t>(length), "application/octet-stream",
        [send](size_t offset, size_t, httplib::DataSink& sink) { return send(offset, sink); });
  }
}

void TestSite::serveFolder(const std::string& prefix, std::string folder) {
  // There is one folder at a time; a second call replaces the first.
  std::lock_guard lock(mu_);
  folderPrefix_ = prefix;
  folder_ = std::move(folder);
}

// Counts each request that reached dispatch() for the path, including those answered with 404.
int TestSite::hits(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

// Only the latest request's headers are kept for each path. An unknown path and a missing header
// both give an empty string.
std::string TestSite::lastHeader(const std::string& path, const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = headers_.find(path);
  if (it == headers_.end()) return "";
  auto header = it->second.find(name);  // httplib compares header names without case
  return header == it->second.end() ? "" : header->second;
}

int TestSite::requestsWithHeader(const std::string& name) const {
  // The keys were put in lower case by dispatch(), so the name asked for must be too.
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::lock_guard lock(mu_);
  auto it = headerCounts_.find(lower);
  return it == headerCounts_.end() ? 0 : it->second;
}

std::string TestSite::caFile() const { return caFile_; }

// Returns true after the full pause and false as soon as the site is stopping. The wait checks the
// flag before it sleeps, so a call made during the stop returns at once.
bool TestSite::pauseUnlessStopping(std::chrono::milliseconds pause) const {
  std::unique_lock lock(stopMu_);
  return !stopCv_.wait_for(lock, pause, [this] { return stopping_.load(); });
}

// Records the request and picks its handler under the lock, then runs the handler without it. A
// route set for the exact path wins over the served folder.
void TestSite::dispatch(const httplib::Request& req, httplib::Response& res) {
  // Routes answer Range themselves (serveFile); without this the server
  // would cut every body to the range asked for, whatever the route meant.
  const_cast<httplib::Request&>(req).ranges.clear();
  // A copy, so that the route can be replaced or removed while this request is still being
  // answered.
  Handler handler;
  {
    std::lock_guard lock(mu_);
    ++hits_[req.path];
    headers_[req.path] = req.headers;
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ++headerCounts_[lower];
    }
    auto it = handlers_.find(req.path);
    if (it != handlers_.end()) {
      handler = it->second;
    } else if (!folderPrefix_.empty() && req.path.rfind(folderPrefix_, 0) == 0 &&
               req.path.find("..") == std::string::npos) {
      // The rest of the path after the prefix is added to the folder: with the prefix "/files/",
      // "/files/a.txt" reads a.txt. The file is read again for each request, so a change on disk
      // shows in the next answer and in its ETag.
      std::ifstream in(folder_ + "/" + req.path.substr(folderPrefix_.size()), std::ios::binary);
      if (in) {
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // As a static web server serves files: an ETag from the content,
        // 304 for it, gzip when asked.
        handler = [body = std::move(body)](const httplib::Request& r, httplib::Response& res) {
          respondDocument(r, res, body, DocumentOptions{.etag = etagOf(body)});
        };
      }
    }
  }
  // Still empty when there is no route and no readable file.
  if (!handler) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  // Runs after the lock is released, because respondFile() and fileState() take mu_ themselves and
  // a slow handler would hold up other requests.
  handler(req, res);
}

}  // namespace tv::test
