/*
 * Runs nginx as a child process in a folder of its own and reads its access log back as records.
 * The constructor picks the folder and port, and launch writes the configuration, forks and polls
 * until the server answers. pid_ ties the rest together: it is positive only between a successful
 * launch and stop, and running, stop and the log wait depend on it. Reading requests first sends a
 * marker request, so that the log is known to have caught up.
 */
#include "support/nginx_site.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/text.h"
#include "support/free_port.h"

namespace tv::test {
namespace {

using namespace std::chrono_literals;

// Readiness and the log's catching up are polled this often, at most this long.
constexpr auto kPoll = 20ms;
constexpr auto kPatience = 10s;

// The configuration that nginx_site.conf is included from: everything that
// would otherwise reach for the system's folders points into the site's own.
constexpr const char* kConfig = R"(daemon off;
@USER@master_process on;
worker_processes 1;
pid @DIR@/nginx.pid;
error_log @DIR@/error.log notice;
events { worker_connections 256; }
http {
    client_body_temp_path @DIR@/temp/body;
    proxy_temp_path @DIR@/temp/proxy;
    fastcgi_temp_path @DIR@/temp/fastcgi;
    uwsgi_temp_path @DIR@/temp/uwsgi;
    scgi_temp_path @DIR@/temp/scgi;
    log_format torvelund_site "$request_method	$request_uri	$status	$bytes_sent	$body_bytes_sent	$http_if_none_match	$http_if_modified_since	$http_accept_encoding	$http_range	$http_if_range	$sent_http_content_encoding	$http_user_agent";
    access_log @DIR@/access.log torvelund_site;
    server {
        listen 127.0.0.1:@PORT@;
        server_name localhost;
        root @ROOT@;
        @DIRECTIVES@
        # A request the helper makes to know that the log holds everything before it.
        location = /.log-mark { return 204; }
        include @SITE_CONF@;
    }
}
)";

constexpr const char* kMarkPath = "/.log-mark";

// Started by root, nginx hands its workers to "nobody", who may not enter
// the test's folders (a checkout under a 0700 temporary folder): the
// workers stay the user that started the test.
std::string workerUser() {
  if (::geteuid() != 0) return "";
  const passwd* user = ::getpwuid(::geteuid());
  const group* grp = ::getgrgid(::getegid());
  if (!user || !grp) return "";
  // The text brings its own newline because @USER@ shares a line with master_process; an empty
  // result leaves that line intact.
  return std::string("user ") + user->pw_name + " " + grp->gr_name + ";\n";
}

// A file that cannot be opened gives an empty string. The pid checks rely on this: atoi turns it
// into 0, which matches no child.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Returns a connected socket that the caller must close, or -1.
int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A GET answered and closed; the answer itself does not matter.
void plainGet(int port, const std::string& path) {
  const int fd = connectTo(port);
  if (fd < 0) return;
  // HTTP/1.0 without keep-alive makes the server close after its answer, which is what ends the
  // recv loop below.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    char buffer[512];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  ::close(fd);
}

// Empty fields are kept so that positions hold: "a\t\tb" gives "a", "" and "b", and an empty line
// gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
  fields.push_back(line.substr(from));
  return fields;
}

// nginx logs a header it did not see as "-".
std::string header(const std::string& field) { return field == "-" ? std::string() : field; }

}  // namespace

NginxSite::NginxSite(Options options) : options_(std::move(options)) {
  ownDirectory_ = options_.directory.empty();
  if (ownDirectory_) {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tv-nginx-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      failure_ = "cannot make a folder for nginx";
      return;
    }
    directory_ = pattern;
  } else {
    directory_ = options_.directory;
  }
  std::error_code ec;
  // nginx makes the last level of its temporary paths itself, but needs the temp folder above them
  // to exist.
  std::filesystem::create_directories(directory_ + "/temp", ec);
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A port given in the options is tried once. A free one is picked anew on each attempt, up to
    // five times, as long as the failure is about the address being in use.
    port_ = options_.port != 0 ? options_.port : freeLoopbackPort();
    if (launch()) return;
    // Another program may have taken the free port in between.
    if (options_.port != 0 || failure_.find("Address already in use") == std::string::npos) return;
  }
}

NginxSite::~NginxSite() {
  if (detached_) return;
  // nginx must have ended before its folder is removed, as it still writes logs there.
  stop();
  if (ownDirectory_) {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
}

std::string NginxSite::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

bool NginxSite::writeConfig() {
  std::string config = kConfig;
  config = replaceAll(config, "@USER@", workerUser());
  config = replaceAll(config, "@DIR@", directory_);
  config = replaceAll(config, "@PORT@", std::to_string(port_));
  config = replaceAll(config, "@ROOT@", options_.root);
  // Directives go in after @DIR@, @PORT@ and @ROOT@ have been replaced, so those markers inside a
  // caller's directives stay as written.
  config = replaceAll(config, "@DIRECTIVES@", options_.serverDirectives);
  config = replaceAll(config, "@SITE_CONF@", TV_NGINX_SITE_CONF);
  std::ofstream out(directory_ + "/nginx.conf", std::ios::trunc);
  out << config;
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // returned below.
  out.close();
  return static_cast<bool>(out);
}

bool NginxSite::launch() {
  failure_.clear();
  if (!writeConfig()) {
    failure_ = "cannot write " + directory_ + "/nginx.conf";
    return false;
  }
  // A pid file left by an earlier run has to go before the fork, so that the number polled below
  // comes from this start.
  const std::string pidFile = directory_ + "/nginx.pid";
  ::unlink(pidFile.c_str());
  // The strings are built before the fork because another thread may hold the allocator's lock at
  // that moment, and the child could then hang on an allocation.
  const std::string prefix = directory_ + "/";
  const std::string config = directory_ + "/nginx.conf";
  const std::string errorLog = directory_ + "/error.log";
  const std::string output = directory_ + "/nginx.out";
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    failure_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // A test program that dies without its destructors still takes nginx with it.
    if (!options_.detached) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The death signal covers only a parent that dies after prctl. If it died before that, the
      // parent id has already changed and the child leaves by itself.
      if (::getppid() != parent) ::_exit(1);
    }
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::close(out);
    }
    ::execl(TV_NGINX_PROGRAM, TV_NGINX_PROGRAM, "-p", prefix.c_str(), "-c", config.c_str(), "-e",
            errorLog.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Up when its pid file names it (written once it holds the port) and the port answers.
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // This also reaps the child, so no kill may follow. A failed execl, which exits with 127, ends
    // up here too.
    if (::waitpid(child, &status, WNOHANG) == child) {
      failure_ = "nginx ended at start: " + readText(errorLog) + readText(output);
      return false;
    }
    // With "daemon off" the forked process remains the master, so the pid file must hold exactly
    // the child's id.
    if (std::atoi(readText(pidFile).c_str()) == child) {
      const int fd = connectTo(port_);
      if (fd >= 0) {
        ::close(fd);
        pid_ = child;
        return true;
      }
    }
    std::this_thread::sleep_for(kPoll);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  failure_ = "nginx did not answer on port " + std::to_string(port_) + ": " + readText(errorLog);
  return false;
}

bool NginxSite::start() {
  if (running()) return true;
  // launch reuses port_ as it stands, which keeps the addresses handed out before a stop valid.
  return launch();
}

void NginxSite::stop() {
  // Without this check, kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // The process is reaped by now and the system may reuse its id, so it must be forgotten.
  pid_ = -1;
}

// This only keeps the destructor from stopping nginx. Whether nginx survives the end of the
// program was settled at the fork by options_.detached.
void NginxSite::detach() { detached_ = true; }

bool NginxSite::stopStarted(const std::string& directory) {
  const pid_t pid = static_cast<pid_t>(std::atol(readText(directory + "/nginx.pid").c_str()));
  // A missing pid file reads as 0, and kill with 0 would signal the caller's own process group.
  if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return false;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  // nginx is usually no child of this program, so waitpid cannot be used; signal 0 only asks
  // whether the process still exists.
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kPoll);
  }
  return ::kill(pid, 0) != 0;
}

void NginxSite::waitForLog() {
  if (!running()) return;
  // nginx logs a request once its answer is out, in the order it finishes
  // them; its one worker finishes the mark after everything answered before.
  const std::string mark = std::string(kMarkPath) + "?" + std::to_string(++marks_);
  plainGet(port_, mark);
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    // The tabs on both sides keep mark 1 from matching inside mark 12. If the time runs out, the
    // caller gets the log as it is.
    if (readText(accessLogPath()).find("\t" + mark + "\t") != std::string::npos) return;
    std::this_thread::sleep_for(kPoll);
  }
}

std::vector<NginxRequest> NginxSite::requests() {
  waitForLog();
  std::vector<NginxRequest> all = parseLog(readText(accessLogPath()));
  std::erase_if(all, [](const NginxRequest& r) { return r.uri.starts_with(kMarkPath); });
  return all;
}

std::vector<NginxRequest> NginxSite::parseLog(const std::string& text) {
  std::vector<NginxRequest> requests;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = splitTabs(line);
    // Twelve is the number of fields in log_format, and the indexes below follow its order, so the
    // two must change together. nginx escapes a tab inside a value, so it does not add a field.
    if (f.size() != 12) continue;
    NginxRequest r;
    r.method = f[0];
    r.uri = f[1];
    r.status = std::atoi(f[2].c_str());
    r.bytesSent = std::atoll(f[3].c_str());
    r.bodyBytes = std::atoll(f[4].c_str());
    r.ifNoneMatch = header(f[5]);
    r.ifModifiedSince = header(f[6]);
    r.acceptEncoding = header(f[7]);
    r.range = header(f[8]);
    r.ifRange = header(f[9]);
    r.contentEncoding = header(f[10]);
    r.userAgent = header(f[11]);
    requests.push_back(std::move(r));
  }
  return requests;
}

SiteLoad siteLoad(const std::vector<NginxRequest>& requests) {
  SiteLoad load;
  for (const NginxRequest& r : requests) {
    ++load.requests;
    // Counts headers as well as bodies: two answers of 300 and 700 bytes sent give 2 requests and
    // 1000 bytes.
    load.bytes += r.bytesSent;
  }
  return load;
}

}  // namespace tv::test
