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
  // Paths under prefix ("/files/") that no handler answers are the files of
  // folder, read when they are asked for; a missing file is a 404.
  void serveFolder(const std::string& prefix, std::string folder);

  int hits(const std::string& path) const;  // GETs seen for path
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

  // Guards handlers_, hits_, headers_ and the served folder.
  mutable std::mutex mu_;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> hits_;
  std::map<std::string, httplib::Headers> headers_;
  std::string folderPrefix_, folder_;

  mutable std::mutex stopMu_;  // guards stopping_ waits
  mutable std::condition_variable stopCv_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tv::test
