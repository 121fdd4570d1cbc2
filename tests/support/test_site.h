// A real HTTP(S) server on 127.0.0.1 for tests: it serves fixed bodies and
// any status, redirects, trickles, stalls or cuts a body, and records what
// the client sent. Native only (cpp-httplib); the Windows tests reach the
// same server through the tv-test-site program.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "support/temp_dir.h"

namespace tv::test {

class TestCA;

class TestSite {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  struct Options {
    // TLS with a certificate from a throw-away CA (caFile()) for 127.0.0.1 and localhost.
    bool https = false;
    // Keep connections open between requests. Off by default: the server
    // then closes each connection after its response, so that stopping never
    // waits for a connection a client keeps idle in its pool.
    bool keepAlive = false;
    // Requests served at once; 0: the server library's own count. A site
    // that many test programs share while some of its routes hold
    // connections for a long time needs more.
    int threads = 0;
  };

  TestSite();
  explicit TestSite(Options options);
  ~TestSite();  // stops and joins
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path ("https://" with TLS).
  std::string url(std::string_view path = "") const;
  // The same address through the host name localhost: another host for the client.
  std::string localhostUrl(std::string_view path = "") const;
  std::string host() const;  // "127.0.0.1:<port>"

  // GET path (exact, query ignored) answers body with status.
  void serve(const std::string& path, std::string body, int status = 200,
             std::string contentType = "application/octet-stream");
  void handle(const std::string& path, Handler handler);
  void remove(const std::string& path);  // then 404

  // Answers with a redirect to location (absolute or relative).
  void redirect(const std::string& path, std::string location, int status = 302);
  // Sends the headers at once (Content-Length of the whole body), then the
  // body in pieces of chunk bytes with a pause before each.
  void trickle(const std::string& path, std::string body, size_t chunk,
               std::chrono::milliseconds pause);
  // Announces declaredLength bytes, sends only `sent`, then drops the connection.
  void cut(const std::string& path, std::string sent, int64_t declaredLength);
  // Sends headers announcing declaredLength bytes, then nothing; the
  // connection is dropped after hold or when the site stops.
  void stall(const std::string& path, int64_t declaredLength = 1000,
             std::chrono::milliseconds hold = std::chrono::seconds(5));
  // A body of size bytes of patternData(), made while it is sent (never held whole).
  void servePattern(const std::string& path, int64_t size);
  // A document served as a static web server serves one: its validators,
  // 304 when If-None-Match names its ETag (or, without If-None-Match,
  // If-Modified-Since is its Last-Modified), and gzip-compressed when gzip is
  // set and the request accepts it.
  struct DocumentOptions {
    std::string etag;          // empty: none
    std::string lastModified;  // empty: none
    bool gzip = true;
  };
  void serveDocument(const std::string& path, std::string body, DocumentOptions options);
  // Sends body as it is with the given Content-Encoding, whatever was asked
  // (a body compressed ahead, or one in an encoding nobody asked for).
  void serveEncoded(const std::string& path, std::string body, std::string encoding = "gzip");
  // body gzip-compressed as a web server compresses it.
  static std::string gzip(std::string_view body);
  // An ETag for body, as a web server derives one from the content.
  static std::string etagOf(std::string_view body);

  // Paths under prefix ("/files/") that no handler answers are the files of
  // folder, read when they are asked for and served as serveDocument serves
  // a document, with an ETag from the content; a missing file is a 404.
  void serveFolder(const std::string& prefix, std::string folder);

  // A file of patternData() served as a web server serves one (validators,
  // Range with If-Range), with the faults a test picks. The first
  // `faulty` responses with a body misbehave as stallAfter, cutAfter and
  // trickle say; the first `busy` requests get 503.
  struct FileOptions {
    int64_t size = 0;
    // Served instead of the pattern when set (size is then its size).
    std::shared_ptr<const std::string> body;
    std::string etag = "\"v1\"";  // empty: none
    std::string lastModified;     // empty: none
    bool sizeless = false;        // chunked, without Content-Length
    enum class Range {
      Honour,      // 206 with the rest, when If-Range (if sent) matches
      Ignore,      // always 200 with the whole file
      WrongStart,  // 206 whose Content-Range (and body) start elsewhere
      WrongTotal,  // 206 with the rest but another total size
    } range = Range::Honour;
    int faulty = 0;
    int64_t stallAfter = -1;               // body bytes sent before the connection goes quiet
    int64_t cutAfter = -1;                 // body bytes sent before the connection drops
    std::chrono::milliseconds hold{5000};  // how long a stalled connection stays open
    size_t trickle = 0;                    // bytes per piece, with pause before each
    std::chrono::milliseconds pause{0};
    int busy = 0;
    std::string retryAfter;  // sent with the 503s
  };
  void serveFile(const std::string& path, FileOptions options);
  // The same at /file for every query: ?id=<name> and the options as
  // size, etag, lm, sizeless=1, range=ignore|start|total, faulty, stall,
  // cut, hold, trickle, pause (ms), busy, retry. State is kept per id.
  // /file-stats?id=<name> answers "requests=<n>\nbytes=<n>\nrange=<last Range>\n"
  // "accept=<last Accept-Encoding>".
  void serveFilesByQuery();
  int64_t bytesSent(const std::string& path) const;  // body bytes a file route wrote
  int holding(const std::string& path) const;  // its responses holding a stalled body open now

  int hits(const std::string& path) const;  // GETs and POSTs seen for path
  // Requests to any path that carried the header name (any letter case).
  int requestsWithHeader(const std::string& name) const;
  // A header of the last GET of path; empty when none.
  std::string lastHeader(const std::string& path, const std::string& name) const;
  std::string caFile() const;  // PEM of the throw-away CA when https

  // Waits up to pause; false when the site is stopping (handlers that hold
  // a connection open use it, so the site always stops at once).
  bool pauseUnlessStopping(std::chrono::milliseconds pause) const;

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res);

  const Options options_;
  std::unique_ptr<TestCA> ca_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  TempDir files_;  // holds the CA file
  std::string caFile_;

  // What a file route has done, by path or id.
  struct FileState {
    int requests = 0;
    int responses = 0;
    std::atomic<int64_t> bytes{0};
    std::atomic<int> holding{0};  // responses in a stall's hold now
    std::string lastRange;
    std::string lastAcceptEncoding;
  };
  std::shared_ptr<FileState> fileState(const std::string& key);
  void respondFile(const httplib::Request& req, httplib::Response& res, const FileOptions& options,
                   const std::shared_ptr<FileState>& state);

  // Guards handlers_, hits_, headers_, headerCounts_, the served folder and the counters of each
  // FileState.
  mutable std::mutex mu_;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> hits_;
  std::map<std::string, httplib::Headers> headers_;
  std::map<std::string, int> headerCounts_;  // by lower-case header name
  std::map<std::string, std::shared_ptr<FileState>> fileStates_;
  std::string folderPrefix_, folder_;

  mutable std::mutex stopMu_;  // guards stopping_ waits
  mutable std::condition_variable stopCv_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tv::test
