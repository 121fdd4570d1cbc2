// nginx serving a folder of static files on a free loopback port, with the
// site's own configuration (nginx_site.conf), as the test user: its
// configuration, pid file, logs and temporary files all live in a folder of
// its own. What it served is read back from its access log. Native only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::test {

// One line of the access log. Headers the request did not send are empty.
struct NginxRequest {
  std::string method;
  std::string uri;  // as requested, query included
  int status = 0;
  int64_t bytesSent = 0;  // headers and body, as they went out
  int64_t bodyBytes = 0;
  std::string ifNoneMatch, ifModifiedSince, acceptEncoding, range, ifRange;
  std::string contentEncoding;  // of the response
  std::string userAgent;
};

class NginxSite {
 public:
  struct Options {
    std::string root;       // the folder served at /
    std::string directory;  // its own files; empty: a fresh temporary folder
    int port = 0;           // 0: a free one
    // Directives placed in the server block before the site's own, e.g. a
    // rate limit that keeps a download going long enough to be cut.
    std::string serverDirectives;
    // nginx outlives this program (a command that starts it for a script);
    // otherwise it ends when the program does, whatever way it ends.
    bool detached = false;
  };

  explicit NginxSite(Options options);
  ~NginxSite();  // stops nginx
  NginxSite(const NginxSite&) = delete;
  NginxSite& operator=(const NginxSite&) = delete;

  // False, with the reason in failure(), when nginx did not come up.
  bool running() const { return pid_ > 0; }
  const std::string& failure() const { return failure_; }

  // Stops nginx; start() brings it back on the same port and folder, with
  // the same validators for unchanged files. Either may be called from
  // another thread than the test's, one at a time.
  void stop();
  bool start();
  // Leaves nginx and its folder behind when this object goes; stopStarted()
  // stops it later by the pid file in its folder.
  void detach();
  static bool stopStarted(const std::string& directory);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string url(std::string_view path = "") const;
  const std::string& directory() const { return directory_; }
  // The file every request is logged to.
  std::string accessLogPath() const { return directory_ + "/access.log"; }

  // Every request answered so far, in order. It first waits (a few seconds
  // at most) until nginx has logged everything it answered before the call.
  std::vector<NginxRequest> requests();
  void waitForLog();

  // The access log's lines parsed; lines that do not parse are left out.
  static std::vector<NginxRequest> parseLog(const std::string& text);

 private:
  bool launch();
  bool writeConfig();

  Options options_;
  std::string directory_;
  bool ownDirectory_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string failure_;
  int marks_ = 0;
  bool detached_ = false;
};

// What a list of requests cost the site.
struct SiteLoad {
  int requests = 0;
  int64_t bytes = 0;
};
SiteLoad siteLoad(const std::vector<NginxRequest>& requests);

}  // namespace tv::test
