// The synchronisation as it runs on Windows: under Wine against the native
// tv-test-site, with files that another process holds open and a whole pack
// through the stand-in CurseForge. The pack is published in the folder that
// the site serves, which is also this program's site for the cases both
// test programs run (sync_shared_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "base/file.h"
#include "base/path.h"
#include "base/utf.h"
#include "game_folder.h"
#include "net/hash.h"
#include "net/http.h"
#include "pack/guided_download.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "support/curseforge_key.h"
#include "support/site_file.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "sync_site.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

using test::sha256;

// The running tv-test-site; without one this program has nothing to test.
const test::SiteFile& testSite() {
  static const std::optional<test::SiteFile> site = test::readSiteFile();
  if (!site || site->filesDir.empty()) {
    std::fprintf(stderr, "TV_TEST_SITE_FILE names no running tv-test-site\n");
    std::abort();
  }
  return *site;
}

// A pack written into the folder that the test site serves at /files/.
class ServedPack : public test::SyncSite {
 public:
  ServedPack(const test::SiteFile& site, const std::string& name)
      : site_(site), root_(joinPath(site.filesDir, name)), prefix_("/files/" + name + "/") {}
  ~ServedPack() override {
    for (const auto& [key, entry] : entries_) (void)removePath(joinPath(root_, key));
    (void)removePath(joinPath(root_, "index.toml"));
    (void)removePath(joinPath(root_, "pack.toml"));
    (void)removePath(root_);
  }

  void plain(const std::string& key, const std::string& body,
             test::PlainOptions options = {}) override {
    write(key, body);
    std::string entry = "[[files]]\nfile = \"" + key + "\"\nhash = \"" + sha256(body) + "\"\n";
    if (options.preserve) entry += "preserve = true\n";
    if (!options.alias.empty()) entry += "alias = \"" + options.alias + "\"\n";
    entries_[key] = entry;
  }
  void metafile(const std::string& key, const std::string& text) {
    write(key, text);
    entries_[key] =
        "[[files]]\nfile = \"" + key + "\"\nhash = \"" + sha256(text) + "\"\nmetafile = true\n";
  }
  void drop(const std::string& key) override { entries_.erase(key); }
  // The file is no longer served: a run that fetched it would fail.
  void unserve(const std::string& key) { (void)removePath(joinPath(root_, key)); }
  // The path on the site that serves the file.
  std::string servedAt(const std::string& key) const { return prefix_ + key; }

  std::string publish(const std::string& version) override {
    std::string index = "hash-format = \"sha256\"\n";
    for (const auto& [key, entry] : entries_) index += "\n" + entry;
    indexHash_ = sha256(index);
    write("index.toml", index);
    write("pack.toml", "version = \"" + version + "\"\n[index]\nfile = \"index.toml\"\n" +
                           "hash-format = \"sha256\"\nhash = \"" + indexHash_ + "\"\n");
    return site_.httpUrl(prefix_ + "pack.toml");
  }
  const std::string& indexHash() const override { return indexHash_; }

  // -1 when the site does not answer.
  int hits(const std::string& key) const override {
    auto count =
        fetchBytes(Context::background(), site_.httpUrl("/hits?path=" + servedAt(key)), kMiB);
    return count ? std::atoi(count->c_str()) : -1;
  }

 private:
  void write(const std::string& key, const std::string& body) {
    const std::string path = joinPath(root_, key);
    ASSERT_OK(createDirs(parentPath(path)));
    ASSERT_OK(writeFile(path, body));
  }

  const test::SiteFile& site_;
  std::string root_, prefix_;
  std::map<std::string, std::string> entries_;
  std::string indexHash_;
};

// Another process that holds a file open the way a running game does; ended
// by its own handle at the end of the test if it still runs.
class HeldFile {
 public:
  HeldFile(const std::string& path, int milliseconds, const test::TempDir& dir) {
    const std::string helper = joinPath(parentPath(executablePath().value()), "tv-hold-file.exe");
    const std::string marker = dir.join("held.marker");
    std::wstring line = L"\"" + widen(helper) + L"\" \"" + widen(path) + L"\" " +
                        std::to_wstring(milliseconds) + L" \"" + widen(marker) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Wine now and then refuses a start with ERROR_INTERNAL_ERROR and takes
    // the same start a moment later; the helper is only the test's tool.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(200ms);
      started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &process_);
      if (!started_ && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    EXPECT_TRUE(started_) << GetLastError();
    if (!started_) return;
    CloseHandle(process_.hThread);
    for (int i = 0; i < 500 && !pathExists(marker); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(pathExists(marker)) << "the helper did not take the file";
  }
  ~HeldFile() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
  }
  void release() {
    if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 10000);
    }
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

class PackOnWindows : public ::testing::Test, public test::GameFolder {
 protected:
  const test::SiteFile& site_ = testSite();
  ServedPack pack_{site_, baseName(dir.path())};
};

TEST_F(PackOnWindows, AFileHeldForASecondIsReplacedOnceItIsFree) {
  pack_.plain("mods/held.jar", "v1");
  ASSERT_OK(sync(pack_.publish("1")));
  pack_.plain("mods/held.jar", "v2");
  const std::string url = pack_.publish("2");

  HeldFile held(game("mods/held.jar"), 1000, dir);
  auto run = sync(url);
  ASSERT_OK(run);
  EXPECT_EQ(read("mods/held.jar"), "v2");
  EXPECT_EQ(state().IndexHash.empty(), false);
  expectStateMatchesFolder();
}

TEST_F(PackOnWindows, AFileHeldOpenGivesTheClearErrorAndLeavesTheRecoveryState) {
  pack_.plain("b.txt", "b1");
  pack_.plain("mods/held.jar", "v1");
  ASSERT_OK(sync(pack_.publish("1")));
  pack_.plain("b.txt", "b2");
  pack_.plain("mods/held.jar", "v2");
  const std::string url = pack_.publish("2");

  HeldFile held(game("mods/held.jar"), 60000, dir);
  EXPECT_ERROR(sync(url), ErrorKind::FileBusy,
               "не удалось заменить mods/held.jar: файл занят другой программой (игра запущена?). "
               "Закройте игру и нажмите «Повторить»");
  EXPECT_EQ(read("mods/held.jar"), "v1");
  EXPECT_EQ(read("b.txt"), "b2");
  EXPECT_EQ(state().IndexHash, "");
  expectStateMatchesFolder();

  // Once the game is closed, nothing that landed is fetched again: neither
  // b.txt nor the verified bytes of mods/held.jar are served any more.
  held.release();
  pack_.unserve("b.txt");
  pack_.unserve("mods/held.jar");
  auto next = sync(url);
  ASSERT_OK(next);
  EXPECT_EQ(read("mods/held.jar"), "v2");
  EXPECT_FALSE(pathExists(game(kPartialFolderName)));
  expectStateMatchesFolder();
}

// Where names differ only in letter case they name one file: a previous
// target that another entry now has in another spelling is that entry's file.
TEST_F(PackOnWindows, AMovedTargetGoesUnlessAnotherEntryHasItInAnySpelling) {
  pack_.plain("opts.txt", "O", {.alias = "config/Old-opts.txt"});
  pack_.plain("x.txt", "X", {.alias = "config/x.txt"});
  ASSERT_OK(sync(pack_.publish("1")));

  pack_.plain("opts.txt", "O", {.alias = "config/new-opts.txt"});
  pack_.plain("x.txt", "X", {.alias = "config/x2.txt"});
  pack_.plain("y.txt", "Y", {.alias = "CONFIG/X.TXT"});
  const std::string url = pack_.publish("2");
  auto run = sync(url);
  ASSERT_OK(run);
  EXPECT_EQ(run->Downloaded, 3);
  EXPECT_EQ(run->Removed, 1);
  EXPECT_FALSE(exists("config/old-opts.txt"));
  EXPECT_EQ(read("config/new-opts.txt"), "O");
  EXPECT_EQ(read("config/x.txt"), "Y");
  EXPECT_EQ(read("config/x2.txt"), "X");
  expectStateMatchesFolder();
  auto again = sync(url);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
}

TEST_F(PackOnWindows, ADroppedFileHeldOpenGivesTheClearErrorAndKeepsTheState) {
  pack_.plain("a.txt", "A");
  pack_.plain("mods/old.jar", "OLD");
  ASSERT_OK(sync(pack_.publish("1")));
  const std::string before = read(kStateFileName);
  pack_.drop("mods/old.jar");
  const std::string url = pack_.publish("2");

  HeldFile held(game("mods/old.jar"), 60000, dir);
  EXPECT_ERROR(sync(url), ErrorKind::FileBusy,
               "не удалось удалить mods/old.jar: файл занят другой программой (игра запущена?). "
               "Закройте игру и нажмите «Повторить»");
  EXPECT_EQ(read(kStateFileName), before);
  held.release();
  auto next = sync(url);
  ASSERT_OK(next);
  EXPECT_EQ(next->Removed, 1);
  EXPECT_FALSE(pathExists(game("mods/old.jar")));
}

// The metafile the pack tool writes for a mod from CurseForge: its ids and
// its own digest, no address.
std::string curseForgeMeta(const std::string& filename, std::string_view body, int64_t fileId) {
  return "name = \"" + filename + "\"\nfilename = \"" + filename +
         "\"\nside = \"both\"\n\n[download]\nhash-format = \"sha1\"\nhash = \"" +
         hashBytes("sha1", body).value() +
         "\"\nmode = \"metadata:curseforge\"\n\n[update]\n[update.curseforge]\nfile-id = " +
         std::to_string(fileId) + "\nproject-id = 900\n";
}

// A whole pack through tv-test-site's stand-in CurseForge: 9001 from its
// download host with the key, 9002 through a redirect to another host, 9003
// kept off other tools and saved by the player's browser into a Downloads
// folder under another name. The key goes to the API and the download host's
// file only, never to the pack's documents, its own files or the other host.
TEST_F(PackOnWindows, APackWithCurseForgeFilesInstallsByteExactAndTheKeyStaysWithCurseForge) {
  const auto apiRequests = [this] {
    return std::stoi(
        fetchBytes(Context::background(), site_.httpUrl("/cf-requests"), kMiB).value());
  };
  const auto keySeenAt = [this](const std::string& path) {
    return fetchBytes(Context::background(),
                      site_.httpUrl("/header?path=" + path + "&name=x-api-key"), kMiB)
        .value();
  };
  pack_.plain("config/a.toml", "a = 1\n");
  pack_.metafile("mods/a.pw.toml", curseForgeMeta("a.jar", "cf file a", 9001));
  pack_.metafile("mods/b.pw.toml", curseForgeMeta("b.jar", "cf file b", 9002));
  pack_.metafile("mods/c.pw.toml", curseForgeMeta("c.jar", "cf file c", 9003));
  const std::string url = pack_.publish("1");
  const std::string downloads = dir.join("Иван\\Загрузки");
  ASSERT_OK(createDirs(downloads));

  std::vector<BlockedFile> shown;
  GuidedDownload guide{.downloadsFolder = downloads,
                       .show =
                           [&](const ContextPtr& ctx, const std::vector<BlockedFile>& files) {
                             shown = files;
                             // The browser saves it under the name it gives a second copy.
                             EXPECT_OK(writeFile(joinPath(downloads, "c (1).jar"), "cf file c"));
                             return Context::withCancel(ctx);
                           },
                       .placed = [](size_t) {},
                       .hide = [] {}};
  const SyncOptions options{.retryStep = std::chrono::milliseconds(1),
                            .curseforge = {test::kStandInCurseForgeKey, site_.httpUrl(""),
                                           "127.0.0.1:" + std::to_string(site_.http)},
                            .guidedDownload = guide};
  const int before = apiRequests();
  auto first = SyncPack(Context::background(), url, gameDir, nullptr, options);
  ASSERT_OK(first);
  EXPECT_EQ(first->Downloaded, 3);  // the blocked file is the player's copy, not a download
  EXPECT_EQ(read("config/a.toml"), "a = 1\n");
  EXPECT_EQ(read("mods/a.jar"), "cf file a");
  EXPECT_EQ(read("mods/b.jar"), "cf file b");
  EXPECT_EQ(read("mods/c.jar"), "cf file c");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].fileName, "c.jar");
  EXPECT_EQ(shown[0].modName, "Тестовый мод");
  // The files' addresses and the blocked file's mod page.
  EXPECT_EQ(apiRequests() - before, 2);
  expectStateMatchesFolder();

  EXPECT_EQ(keySeenAt("/cf-files/9001/a.jar"), test::kStandInCurseForgeKey);
  EXPECT_EQ(keySeenAt("/cf-files/hop"), test::kStandInCurseForgeKey);
  for (const std::string& path :
       {std::string("/cf-away/b.jar"), pack_.servedAt("pack.toml"), pack_.servedAt("index.toml"),
        pack_.servedAt("config/a.toml"), pack_.servedAt("mods/a.pw.toml")}) {
    EXPECT_EQ(keySeenAt(path), "") << path;
  }

  auto second = SyncPack(Context::background(), url, gameDir, nullptr, options);
  ASSERT_OK(second);
  EXPECT_TRUE(second->UpToDate);
  EXPECT_EQ(apiRequests() - before, 2);
}

}  // namespace

namespace test {

std::unique_ptr<SyncSite> openSyncSite(const TempDir& dir) {
  return std::make_unique<ServedPack>(testSite(), baseName(dir.path()));
}

}  // namespace test
}  // namespace tv
