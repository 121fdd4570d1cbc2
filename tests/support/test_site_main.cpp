// tv-test-site: the test site as a program of its own, for tests that cannot
// start it in-process (the Windows tests under Wine talk to it over loopback).
//
//   tv-test-site start <dir>   starts it in the background; returns once it listens
//   tv-test-site stop <dir>    stops the one started for <dir>
//   tv-test-site run <dir>     runs it in the foreground until SIGTERM or SIGINT
//
// <dir>/site.txt then holds "key=value" lines: http, https and untrusted (the
// ports of a plain site, a TLS site whose CA is in <dir>/ca.pem, and a TLS
// site whose CA nobody trusts), dead (a port whose connections never get
// through, as a dead host's) and ca (the path of ca.pem). Each of the three
// sites serves the same routes:
//
//   /hello                 "hello from the test site"
//   /empty                 an empty body
//   /status/<code>         that status (204, 206, 304, 404, 500) with a short body
//   /redirect/same         302 to /hello
//   /redirect/localhost    302 to the same site through the name localhost, /echo/agent
//   /echo/agent            the request's User-Agent as the body
//   /chain?n=<k>           302 to /chain?n=<k-1>; at k = 0 "end of chain"
//   /blob                  kBlobSize bytes of patternData()
//   /cut                   announces 100000 bytes, sends 1000 of the pattern, drops the link
//   /stall                 headers, then nothing
//   /trickle               kBlobSize bytes of the pattern, 4 KiB per 50 ms
//   /redirect/plain        302 to the plain site's /hello (from TLS: lowers the protection)
//   /file?id=<name>&...    a file of the pattern with the faults the query names, and
//   /file-stats?id=<name>  what that file's route sent, and how many of its
//                          responses hold a stalled body open now (TestSite::serveFilesByQuery)
//   /doc/etag              kDocSize bytes of the pattern as a static web server serves a
//                          document: ETag "doc-1", 304 for it, gzip when asked
//   /doc/lastmod           the same with Last-Modified kDocDate and no ETag
//   /doc/bomb              64 MiB of zeros, gzip-compressed, Content-Encoding gzip always
//   /doc/cut-gzip          the first half of /doc/etag's gzip body, Content-Encoding gzip
//   /hits?path=<p>         how many GETs path p has seen
//   /header?path=<p>&name=<h>  header h of the last GET of path p (empty when none)
//   /files/<path>          the file <dir>/files/<path> as it is when asked for
//                          (files=<that folder> in site.txt), for tests that
//                          publish their own documents
//
// The plain site also stands in for CurseForge (support/curseforge_stand_in.h),
// key kStandInCurseForgeKey:
//   POST /v1/mods/files    the API; it knows files 9001 (a.jar, "cf file a"),
//                          9002 (b.jar, its address /cf-files/hop) and 9003
//                          (blocked: downloadUrl null)
//   POST /v1/mods          the mods: 900 ("Тестовый мод", its page /cf-mods/test)
//   /cf-files/9001/a.jar   the download host (127.0.0.1), 401 without the key
//   /cf-files/hop          302 to the same site through localhost (another
//                          host): /cf-away/b.jar, "cf file b", with no key needed
//   /cf-requests           how many API requests it has answered, refused ones
//                          included (every Windows test shares the count)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "support/curseforge_stand_in.h"
#include "support/full_listener.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace {

using tv::test::TestSite;
constexpr int64_t kBlobSize = 300000;
constexpr int64_t kDocSize = 200000;
constexpr const char* kDocDate = "Wed, 30 Dec 2026 10:00:00 GMT";

void addRoutes(TestSite& site, const TestSite& plain) {
  site.serve("/hello", "hello from the test site", 200, "text/plain");
  site.serve("/empty", "");
  for (int code : {204, 206, 304, 404, 500}) {
    site.serve("/status/" + std::to_string(code), code == 204 || code == 304 ? "" : "status body",
               code);
  }
  site.redirect("/redirect/same", "/hello");
  site.redirect("/redirect/localhost", site.localhostUrl("/echo/agent"));
  site.handle("/echo/agent", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("User-Agent"), "text/plain");
  });
  site.handle("/chain", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::atoi(req.get_param_value("n").c_str());
    if (n <= 0) {
      res.set_content("end of chain", "text/plain");
      return;
    }
    res.status = 302;
    res.set_header("Location", "/chain?n=" + std::to_string(n - 1));
  });
  site.servePattern("/blob", kBlobSize);
  site.cut("/cut", tv::test::patternData(1000), 100000);
  site.stall("/stall");
  site.trickle("/trickle", tv::test::patternData(kBlobSize), 4096, std::chrono::milliseconds(50));
  site.redirect("/redirect/plain", plain.url("/hello"));
  site.serveFilesByQuery();

  const std::string doc = tv::test::patternData(kDocSize);
  site.serveDocument("/doc/etag", doc, {.etag = "\"doc-1\""});
  site.serveDocument("/doc/lastmod", doc, {.lastModified = kDocDate});
  site.serveEncoded("/doc/bomb", TestSite::gzip(std::string(64 << 20, '\0')));
  const std::string packed = TestSite::gzip(doc);
  site.serveEncoded("/doc/cut-gzip", packed.substr(0, packed.size() / 2));
  site.handle("/hits", [&site](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(site.hits(req.get_param_value("path"))), "text/plain");
  });
  site.handle("/header", [&site](const httplib::Request& req, httplib::Response& res) {
    res.set_content(site.lastHeader(req.get_param_value("path"), req.get_param_value("name")),
                    "application/octet-stream");
  });
}

// CurseForge's stand-in on the plain site, for the Windows client's POST
// and the key's scope across a redirect.
std::unique_ptr<tv::test::StandInCurseForge> addCurseForgeRoutes(TestSite& plain) {
  auto curseforge = std::make_unique<tv::test::StandInCurseForge>(plain, plain);
  curseforge->add({.id = 9001, .modId = 900, .fileName = "a.jar", .body = "cf file a"});
  curseforge->add({.id = 9002,
                   .modId = 900,
                   .fileName = "b.jar",
                   .body = "cf file b",
                   .downloadUrl = plain.url("/cf-files/hop")});
  curseforge->add(
      {.id = 9003, .modId = 900, .fileName = "c.jar", .body = "cf file c", .blocked = true});
  curseforge->addMod({.id = 900, .name = "Тестовый мод", .websiteUrl = plain.url("/cf-mods/test")});
  plain.redirect("/cf-files/hop", plain.localhostUrl("/cf-away/b.jar"));
  plain.serve("/cf-away/b.jar", "cf file b");
  plain.handle("/cf-requests",
               [stand = curseforge.get()](const httplib::Request&, httplib::Response& res) {
                 res.set_content(std::to_string(stand->apiRequests()), "text/plain");
               });
  return curseforge;
}

bool writeAtomically(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Serves until SIGTERM or SIGINT, or at most 20 minutes, so that a run that
// never calls stop does not leave it behind.
int run(const std::string& dir) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked before any thread starts, so only sigtimedwait below sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Every Windows test program shares these sites, while the cases of the
  // transfer's watch keep stalled connections open for a whole bound.
  constexpr int kThreads = 48;
  TestSite plain(TestSite::Options{.threads = kThreads});
  TestSite secure(TestSite::Options{.https = true, .threads = kThreads});
  TestSite untrusted(TestSite::Options{.https = true});
  const std::string files = dir + "/files";
  mkdir(files.c_str(), 0755);
  for (TestSite* site : {&plain, &secure, &untrusted}) {
    addRoutes(*site, plain);
    site->serveFolder("/files/", files);
  }
  const auto curseforge = addCurseForgeRoutes(plain);

  std::string ca = dir + "/ca.pem";
  {
    std::ifstream in(secure.caFile());
    std::ofstream out(ca, std::ios::trunc);
    out << in.rdbuf();
  }
  tv::test::FullListener dead;
  std::ostringstream info;
  info << "http=" << plain.port() << "\nhttps=" << secure.port()
       << "\nuntrusted=" << untrusted.port() << "\ndead=" << dead.port() << "\nca=" << ca
       << "\nfiles=" << files << "\n";
  if (!writeAtomically(dir + "/pid", std::to_string(getpid()) + "\n") ||
      !writeAtomically(dir + "/site.txt", info.str())) {
    std::fprintf(stderr, "tv-test-site: cannot write into %s\n", dir.c_str());
    return 1;
  }
  timespec limit{20 * 60, 0};
  sigtimedwait(&signals, nullptr, &limit);
  std::remove((dir + "/site.txt").c_str());
  return 0;
}

int start(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  std::remove((dir + "/site.txt").c_str());
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    // Detached from the caller's terminal and pipes: ctest waits for every
    // holder of its output pipe, and this process outlives the start step.
    setsid();
    int null = open("/dev/null", O_RDWR);
    int log = open((dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log >= 0 ? log : null, 1);
    dup2(log >= 0 ? log : null, 2);
    std::_Exit(run(dir));
  }
  for (int i = 0; i < 1000; ++i) {
    if (access((dir + "/site.txt").c_str(), R_OK) == 0) return 0;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "tv-test-site: did not start (see %s/log.txt)\n", dir.c_str());
  return 1;
}

int stop(const std::string& dir) {
  std::ifstream in(dir + "/pid");
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) {
    std::fprintf(stderr, "tv-test-site: no site runs for %s\n", dir.c_str());
    return 0;
  }
  std::remove((dir + "/pid").c_str());
  if (kill(pid, SIGTERM) != 0) return 0;
  for (int i = 0; i < 1000 && kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "start") == 0) return start(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "stop") == 0) return stop(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "run") == 0) {
    mkdir(argv[2], 0755);
    return run(argv[2]);
  }
  std::fprintf(stderr, "usage: tv-test-site start|stop|run <dir>\n");
  return 2;
}
