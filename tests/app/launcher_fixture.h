// A controller on a fresh data folder, talking to a real local site that
// publishes a pack, a stand-in Prism archive and the site's records. Only the
// platform edges are stand-ins: the window, the shell and the restart.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/hash.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_site.h"

namespace tv::test {

inline std::string sha256Of(std::string_view data) {
  Result<std::string> digest = hashBytes("sha256", data);
  EXPECT_OK(digest);
  return digest.ok() ? *digest : std::string();
}

// Polls until done() holds or about three seconds have passed.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// An origin on 127.0.0.1 where nothing listens: a port the system just handed
// out and that was closed again, so connecting is refused at once.
inline std::string deadOrigin() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

// Stands in for the GUI: records what the controller asks of it.
class RecordingWindow : public Window {
 public:
  void refresh() override { ++refreshes; }
  void minimize() override { record("minimize"); }
  void close() override { record("close"); }
  void announceReady() override { ++readyAnnounced; }
  void showDetails(const std::string& text) override {
    std::lock_guard lock(mu_);
    details_ = text;
  }
  std::string details() {
    std::lock_guard lock(mu_);
    return details_;
  }

  std::vector<std::string> events() {
    std::lock_guard lock(mu_);
    return events_;
  }

  std::atomic<int> refreshes{0};
  std::atomic<int> readyAnnounced{0};

 private:
  void record(const char* what) {
    std::lock_guard lock(mu_);
    events_.push_back(what);
  }
  std::mutex mu_;
  std::vector<std::string> events_;
  std::string details_;
};

// The launcher's site: a one-file pack under /pack/, the Prism archive at
// /prism.zip and whatever records a test adds.
class LauncherSite {
 public:
  LauncherSite() { servePrismArchive(); }

  std::string origin() const { return site.url(); }
  std::string packURL() const { return site.url("/pack/pack.toml"); }
  std::string prismURL() const { return site.url("/prism.zip"); }

  void servePrismArchive() {
    Result<std::string> archive = readFile(TV_PRISM_ARCHIVE);
    ASSERT_OK(archive);
    site.serve("/prism.zip", *archive);
  }

  // Publishes the pack: one plain file config/torvelund.txt with the given content.
  void publishPack(const std::string& version, const std::string& content = "pack file") {
    site.serve("/pack/config/torvelund.txt", content);
    const std::string index =
        "hash-format = \"sha256\"\n\n[[files]]\nfile = \"config/torvelund.txt\"\nhash = \"" +
        sha256Of(content) + "\"\n";
    site.serve("/pack/index.toml", index);
    packToml = "name = \"Torvelund\"\nversion = \"" + version +
               "\"\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = \"" +
               sha256Of(index) + "\"\n[versions]\nminecraft = \"1.21.1\"\nneoforge = \"21.1.77\"\n";
    site.serve("/pack/pack.toml", packToml);
  }

  TestSite site;
  std::string packToml;  // the last published pack.toml
};

// A started copy of the stand-in Prism: its working folder and arguments.
struct PrismStart {
  std::string workDir;
  std::vector<std::string> args;
};

class Launcher {
 public:
  // The configuration of a launcher against the site, with fast hand-over
  // and polling times and the platform edges recorded.
  AppConfig config(const LauncherSite& site) {
    AppConfig c;
    c.site = site.origin();
    c.packURL = site.packURL();
    c.prismSrc = site.prismURL();
    c.paths = newPaths(joinPath(dir.path(), "Torvelund"));
    c.selfUpd = false;
    c.prismSHA256 = TV_PRISM_ARCHIVE_SHA256;
    c.shellOpen = [this](const std::string& target) {
      std::lock_guard lock(mu_);
      opened_.push_back(target);
    };
    c.startProcess = [this](const std::string& exe,
                            const std::vector<std::string>& args) -> Status {
      std::lock_guard lock(mu_);
      restartExe_ = exe;
      restartArgs_ = args;
      return {};
    };
    c.endProcess = [this] { ended = true; };
    c.timings.minimizeAfter = std::chrono::milliseconds(150);
    c.timings.closeAfter = std::chrono::milliseconds(150);
    c.timings.pollDeadline = std::chrono::milliseconds(1500);
    c.timings.pollEvery = std::chrono::milliseconds(10);
    c.timings.retryStep = std::chrono::milliseconds(1);
    return c;
  }

  App& start(AppConfig c) {
    paths = c.paths;
    app = std::make_unique<App>(std::move(c), st);
    app->attachWindow(&window);
    return *app;
  }

  // A complete Prism installation, as the real unpack leaves it, but with
  // the stand-in runnable (unpacked files carry no execute bit).
  void installPrism() {
    ASSERT_OK(createDirs(paths.Prism));
    Result<std::string> script = readFile(TV_PRISM_SCRIPT);
    ASSERT_OK(script);
    ASSERT_OK(writeFile(paths.prismExe(), *script));
    ASSERT_OK(writeFile(joinPath(paths.Prism, ".torvelund-prism"), "12.0.0"));
    makePrismRunnable();
  }
  void makePrismRunnable() { ASSERT_EQ(chmod(paths.prismExe().c_str(), 0755), 0); }
  // accounts.json as Prism leaves it once an account is stored (over 64 bytes).
  void storeAccount() {
    ASSERT_OK(writeFile(joinPath(paths.Prism, "accounts.json"), std::string(200, ' ') + "{}"));
  }

  std::vector<PrismStart> prismStarts() {
    std::vector<PrismStart> starts;
    Result<std::string> text = readFile(joinPath(paths.Prism, "starts.txt"));
    if (!text) return starts;
    for (const std::string& line : split(*text, '\n')) {
      if (line.empty()) continue;
      std::vector<std::string> fields = split(line, '\t');
      PrismStart start;
      start.workDir = fields[0];
      start.args.assign(fields.begin() + 1, fields.end());
      starts.push_back(start);
    }
    return starts;
  }
  // The starts once at least n have been recorded (the stand-in runs detached).
  std::vector<PrismStart> awaitPrismStarts(size_t n) {
    eventually([&] { return prismStarts().size() >= n; });
    return prismStarts();
  }

  std::vector<std::string> opened() {
    std::lock_guard lock(mu_);
    return opened_;
  }
  std::string restartExe() {
    std::lock_guard lock(mu_);
    return restartExe_;
  }
  std::vector<std::string> restartArgs() {
    std::lock_guard lock(mu_);
    return restartArgs_;
  }

  TempDir dir;
  UIState st;
  RecordingWindow window;
  Paths paths;
  std::unique_ptr<App> app;
  std::atomic<bool> ended{false};

 private:
  std::mutex mu_;
  std::vector<std::string> opened_;
  std::string restartExe_;
  std::vector<std::string> restartArgs_;
};

}  // namespace tv::test
