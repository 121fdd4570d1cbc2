// Packs whose mods come from CurseForge, against the stand-in API and
// download host: resolution in batches, only when a download needs it, the
// key only where it belongs, and the errors a player can act on.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "pack/curseforge_addresses.h"
#include "pack/curseforge_api.h"
#include "pack/guided_download.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack_site.h"
#include "support/curseforge_stand_in.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

using test::PackSite;
using test::StandInCurseForge;

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. If hashing fails,
// the failure is recorded and an empty digest is returned.
std::string sha1(std::string_view data) {
  auto digest = hashBytes("sha1", data);
  EXPECT_TRUE(digest.ok());
  return digest.ok() ? *digest : std::string();
}

// The metafile the pack tool writes for a mod from CurseForge.
std::string curseForgeMeta(const std::string& name, const std::string& filename,
                           const std::string& body, int64_t fileId, int64_t projectId) {
  // The download table has a digest but no url. The file-id is what leads to an address through
  // the API, unlike the metafiles made by PackSite::meta for a mod with its own url.
  return "name = " + PackSite::tomlText(name) + "\nfilename = " + PackSite::tomlText(filename) +
         "\nside = \"both\"\n\n[download]\nhash-format = \"sha1\"\nhash = \"" + sha1(body) +
         "\"\nmode = \"metadata:curseforge\"\n\n[update]\n[update.curseforge]\nfile-id = " +
         std::to_string(fileId) + "\nproject-id = " + std::to_string(projectId) + "\n";
}

class CurseForgeSyncTest : public ::testing::Test {
 protected:
  CurseForgeAccess access(std::string key = test::kStandInCurseForgeKey) const {
    return CurseForgeAccess{std::move(key), curseforge_.apiURL(), curseforge_.cdnHost()};
  }
  Result<PackResult> sync(const std::string& packURL, const CurseForgeAccess& with) {
    return SyncPack(Context::background(), packURL, gameDir_, nullptr,
                    SyncOptions{.retryStep = std::chrono::milliseconds(1), .curseforge = with});
  }
  Result<PackResult> sync(const std::string& packURL) { return sync(packURL, access()); }

  // A mod served by the stand-in and listed in the pack under mods/<slug>.pw.toml.
  void cfMod(const std::string& slug, int64_t fileId, std::string body = "") {
    // Without a given body the text names the slug and the id, so a file installed under the wrong
    // name is noticed. The project id is the file id divided by 10, as 5433036 gives 543303, and
    // is the same in the API's record and in the metafile.
    if (body.empty()) body = "JAR of " + slug + " " + std::to_string(fileId);
    const std::string filename = slug + "-" + std::to_string(fileId) + ".jar";
    curseforge_.add({.id = fileId, .modId = fileId / 10, .fileName = filename, .body = body});
    pack_.metaDoc("mods/" + slug + ".pw.toml",
                  curseForgeMeta(slug, filename, body, fileId, fileId / 10));
  }
  std::string read(std::string_view rel) const {
    return dir_.read("minecraft/" + std::string(rel));
  }
  bool exists(std::string_view rel) const { return dir_.exists("minecraft/" + std::string(rel)); }
  std::string game(std::string_view rel) const {
    return dir_.join("minecraft/" + std::string(rel));
  }

  // The key reached none of the hosts it does not belong to.
  void expectKeyOnlyAtCurseForge() const {
    // The API and the download host are left out because they are meant to receive the key.
    EXPECT_EQ(site_.requestsWithHeader("x-api-key"), 0);
    EXPECT_EQ(other_.requestsWithHeader("x-api-key"), 0);
  }

  // Members are built in the order of declaration. The sites must come before pack_ and
  // curseforge_, which take them, and dir_ before gameDir_, whose path is made from it.
  test::TestSite site_;   // the pack's own site
  test::TestSite api_;    // CurseForge's API
  test::TestSite cdn_;    // CurseForge's download host
  test::TestSite other_;  // any other host
  PackSite pack_{site_};
  StandInCurseForge curseforge_{api_, cdn_};
  test::TempDir dir_;
  const std::string gameDir_ = dir_.join("minecraft");
};

TEST_F(CurseForgeSyncTest, AMixedPackInstallsByteExactWithOneRequestAndAnUpToDateStartMakesNone) {
  pack_.plain("config/a.toml", "a = 1\n");
  pack_.meta("mods/byurl.pw.toml", "URL-JAR", {.filename = "byurl.jar"});
  cfMod("ae2", 5433036);
  cfMod("jei", 5846810);
  cfMod("sodium", 699872);
  const std::string url = pack_.publish();

  auto first = sync(url);
  ASSERT_OK(first);
  // Five files: the plain config, the jar with its own url and the three mods from CurseForge.
  EXPECT_EQ(first->Downloaded, 5);
  EXPECT_EQ(read("mods/ae2-5433036.jar"), "JAR of ae2 5433036");
  EXPECT_EQ(read("mods/jei-5846810.jar"), "JAR of jei 5846810");
  EXPECT_EQ(read("mods/sodium-699872.jar"), "JAR of sodium 699872");
  EXPECT_EQ(read("mods/byurl.jar"), "URL-JAR");
  ASSERT_EQ(curseforge_.apiRequests(), 1);
  // The order of ids within a batch is not part of what is checked, so they are sorted before the
  // comparison.
  std::vector<int64_t> asked = curseforge_.batches().at(0);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<int64_t>{699872, 5433036, 5846810}));
  // One download for each of the three mods, with the key sent along. The jar with its own url
  // comes from elsewhere.
  EXPECT_EQ(cdn_.requestsWithHeader("x-api-key"), 3);
  expectKeyOnlyAtCurseForge();

  auto second = sync(url);
  ASSERT_OK(second);
  EXPECT_TRUE(second->UpToDate);
  // The counter covers the whole test, so a value still at 1 means the second sync asked the API
  // nothing.
  EXPECT_EQ(curseforge_.apiRequests(), 1);

  // A repair: a deleted mod comes back from its kept address, asking nothing.
  ASSERT_OK(removePath(game("mods/jei-5846810.jar")));
  auto repaired = sync(url);
  ASSERT_OK(repaired);
  EXPECT_EQ(repaired->Downloaded, 1);
  EXPECT_EQ(read("mods/jei-5846810.jar"), "JAR of jei 5846810");
  EXPECT_EQ(curseforge_.apiRequests(), 1);
}

TEST_F(CurseForgeSyncTest, FilesAlreadyInPlaceNeedNoKeyAndNoRequest) {
  cfMod("ae2", 5433036);
  const std::string url = pack_.publish();
  // The file has the very body whose digest is in the metafile, but there is no state file yet.
  // The sync has to recognise it by its content, and then neither an address nor a key is needed.
  dir_.write("minecraft/mods/ae2-5433036.jar", "JAR of ae2 5433036");

  auto done = sync(url, access(""));
  ASSERT_OK(done);
  EXPECT_EQ(done->Downloaded, 0);
  EXPECT_EQ(curseforge_.apiRequests(), 0);
}

TEST_F(CurseForgeSyncTest, TheKeyNeverFollowsARedirectToAnotherHost) {
  other_.serve("/elsewhere/moved.jar", "MOVED-JAR");
  other_.serve("/direct/away.jar", "AWAY-JAR");
  // Two ways lead off the download host: a redirect from one of its own addresses, and an address
  // from the API that names another host outright. Neither may carry the key along.
  cdn_.redirect("/cf-files/hop", other_.url("/elsewhere/moved.jar"));
  curseforge_.add({.id = 11,
                   .modId = 1,
                   .fileName = "moved.jar",
                   .body = "MOVED-JAR",
                   .downloadUrl = cdn_.url("/cf-files/hop")});
  curseforge_.add({.id = 12,
                   .modId = 1,
                   .fileName = "away.jar",
                   .body = "AWAY-JAR",
                   .downloadUrl = other_.url("/direct/away.jar")});
  pack_.metaDoc("mods/moved.pw.toml", curseForgeMeta("moved", "moved.jar", "MOVED-JAR", 11, 1));
  pack_.metaDoc("mods/away.pw.toml", curseForgeMeta("away", "away.jar", "AWAY-JAR", 12, 1));
  // The stand-in gives its own addresses unless told otherwise: these two point elsewhere.
  api_.handle("/v1/mods/files", [&](const httplib::Request& req, httplib::Response& res) {
    // The API itself must get the key, so its absence at the other host is not just a key that was
    // never sent.
    EXPECT_EQ(req.get_header_value("x-api-key"), test::kStandInCurseForgeKey);
    res.set_content(StandInCurseForge::answerFor({{.id = 11,
                                                   .modId = 1,
                                                   .fileName = "moved.jar",
                                                   .body = "MOVED-JAR",
                                                   .downloadUrl = cdn_.url("/cf-files/hop")},
                                                  {.id = 12,
                                                   .modId = 1,
                                                   .fileName = "away.jar",
                                                   .body = "AWAY-JAR",
                                                   .downloadUrl = other_.url("/direct/away.jar")}},
                                                 cdn_.url()),
                    "application/json");
  });
  const std::string url = pack_.publish();

  ASSERT_OK(sync(url));
  EXPECT_EQ(read("mods/moved.jar"), "MOVED-JAR");
  EXPECT_EQ(read("mods/away.jar"), "AWAY-JAR");
  // The first hop is on the download host and carries the key. The target of the redirect is
  // reached once, and the last check shows that it came without the key.
  EXPECT_EQ(cdn_.lastHeader("/cf-files/hop", "x-api-key"), test::kStandInCurseForgeKey);
  EXPECT_EQ(other_.hits("/elsewhere/moved.jar"), 1);
  expectKeyOnlyAtCurseForge();
}

TEST_F(CurseForgeSyncTest, AKeptAddressThatFailsIsResolvedAfreshOnce) {
  cfMod("ae2", 5433036);
  const std::string url = pack_.publish();
  ASSERT_OK(sync(url));
  ASSERT_EQ(curseforge_.apiRequests(), 1);

  // The host moved the file: the kept address answers 404, the API knows the new one.
  ASSERT_OK(removePath(game("mods/ae2-5433036.jar")));
  // The file's address on the host goes away and the same id is added under another file name, so
  // the API now gives a new address. The body is unchanged, since the digest in the metafile must
  // still hold.
  cdn_.remove(curseforge_.filePath(5433036));
  curseforge_.add(
      {.id = 5433036, .modId = 1, .fileName = "ae2-moved.jar", .body = "JAR of ae2 5433036"});
  auto again = sync(url);
  ASSERT_OK(again);
  // The installed name comes from the metafile, not from the API's new name ae2-moved.jar.
  EXPECT_EQ(read("mods/ae2-5433036.jar"), "JAR of ae2 5433036");
  // One request for the first install and one for the fresh address.
  EXPECT_EQ(curseforge_.apiRequests(), 2);
  const KeptAddresses kept = loadKeptAddresses(game(kCurseForgeAddressesFileName));
  ASSERT_EQ(kept.count(5433036), 1u);
  // The new address has taken the place of the one that failed, so a later repair can start from
  // it.
  EXPECT_EQ(kept.at(5433036).url, cdn_.url("/cf-files/5433036/ae2-moved.jar"));
}

TEST_F(CurseForgeSyncTest, ARateLimitIsWaitedOutAsTheServerAsks) {
  cfMod("ae2", 5433036);
  // The first two requests are refused with a wait of zero, and the third is answered, which makes
  // 3 in all. The zero keeps the test from really waiting.
  curseforge_.rateLimit(2, "0");
  ASSERT_OK(sync(pack_.publish()));
  EXPECT_EQ(read("mods/ae2-5433036.jar"), "JAR of ae2 5433036");
  EXPECT_EQ(curseforge_.apiRequests(), 3);
}

TEST_F(CurseForgeSyncTest, AFileOfAnotherLengthFailsLikeAWrongDigest) {
  // The body has 5 bytes and the stated length is 6. The digest is correct, so the length alone
  // must make the download fail.
  curseforge_.add({.id = 7, .modId = 1, .fileName = "x.jar", .body = "X-JAR", .statedLength = 6});
  pack_.metaDoc("mods/x.pw.toml", curseForgeMeta("x", "x.jar", "X-JAR", 7, 1));
  EXPECT_ERROR(sync(pack_.publish()), ErrorKind::Other,
               "x.jar: файл повреждён при скачивании (размер не совпал)");
  EXPECT_FALSE(exists("mods/x.jar"));
}

// Each failure says what it is before anything is downloaded, and the
// installed pack stays as it was, state file and all.
TEST_F(CurseForgeSyncTest, FailuresSayWhatHappenedAndKeepTheInstalledPack) {
  pack_.plain("config/a.toml", "a = 1\n");
  cfMod("ae2", 5433036);
  const std::string installed = pack_.publish("1");
  ASSERT_OK(sync(installed));
  // The whole text of the state file is kept, so a rewrite that changes a single byte would show
  // below.
  const std::string stateBefore = read(kStateFileName);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string key;
    std::string error;
  };
  const std::string refused403 =
      "CurseForge отказал лаунчеру (ответ 403): он ограничивает запросы или не принимает ключ "
      "лаунчера. Попробуйте позже";
  // The expected error is compared as a prefix, so the wrong type case can leave out the detail
  // that follows the colon. A hundred refusals are more than the sync is willing to wait out,
  // unlike the two in the rate limit test, and so end in the 403 message. The unknown id and the
  // blocked file are named by the metafile and by the target file.
  const auto cases = std::to_array<Case>({
      {"no key", [] {}, "", "Сборка требует ключ CurseForge, а в этом лаунчере его нет"},
      {"wrong key", [] {}, "wrong-key",
       "CurseForge не принял ключ этого лаунчера (ответ 401). Сообщите администратору сервера"},
      {"rate limit", [&] { curseforge_.rateLimit(100, "0"); }, test::kStandInCurseForgeKey,
       refused403},
      {"garbage", [&] { curseforge_.answerWith("<html>oops</html>"); }, test::kStandInCurseForgeKey,
       "CurseForge прислал непонятный ответ: неверный JSON"},
      {"no data", [&] { curseforge_.answerWith(R"({"data": {"id": 1}})"); },
       test::kStandInCurseForgeKey, "CurseForge прислал непонятный ответ: нет списка data"},
      {"wrong type", [&] { curseforge_.answerWith(R"({"data": [{"id": "x"}]})"); },
       test::kStandInCurseForgeKey, "CurseForge прислал непонятный ответ:"},
      {"unknown id", [&] { curseforge_.forget(6000001); }, test::kStandInCurseForgeKey,
       "mods/jei.pw.toml: CurseForge не знает файл 6000001"},
      {"blocked",
       [&] {
         curseforge_.add({.id = 6000001,
                          .modId = 1,
                          .fileName = "jei-6000001.jar",
                          .body = "JAR of jei 6000001",
                          .blocked = true});
       },
       test::kStandInCurseForgeKey,
       "mods/jei-6000001.jar: автор не разрешает скачивать этот файл другими программами"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A new version adds one mod to fetch from CurseForge.
    cfMod("jei", 6000001);
    const std::string next = pack_.publish("2");
    // Clears the limit and the fixed answer set by an earlier case. This must come before arrange,
    // which sets the fault of the present one.
    curseforge_.rateLimit(0, "");
    curseforge_.answerWith("");
    cases[i].arrange();
    // The installed pack is still version 1 after each failure, so the next case starts from the
    // same place without a new install.
    auto run = sync(next, access(cases[i].key));
    ASSERT_FALSE(run.ok());
    EXPECT_TRUE(run.error().message().starts_with(cases[i].error)) << run.error().message();
    EXPECT_EQ(read(kStateFileName), stateBefore);
    EXPECT_EQ(read("mods/ae2-5433036.jar"), "JAR of ae2 5433036");
    EXPECT_FALSE(exists("mods/jei-6000001.jar"));
    expectKeyOnlyAtCurseForge();
  }
}

// A guide whose screen the test plays: it records what was shown and
// checked off, and arranges the player's folders when the screen opens.
std::string contentOf(const std::string& path) {
  // A file that cannot be read gives an empty string, so the comparison with the expected content
  // fails and shows it.
  auto text = readFile(path);
  return text.ok() ? *text : std::string();
}

// Stands in for the window that asks the player to fetch blocked files by hand. If the sync never
// opens it, shown stays empty and hidden stays false, which is how tests prove that nobody was
// asked.
struct PlayedGuide {
  std::vector<BlockedFile> shown;
  std::vector<size_t> checkedOff;
  bool hidden = false;
  std::function<void(const ContextPtr& wait)> onShow;

  // The callbacks hold a pointer to this object, so it must outlive the sync that uses the guide.
  GuidedDownload guide(const std::string& downloads) {
    return GuidedDownload{.downloadsFolder = downloads,
                          .show =
                              [this](const ContextPtr& ctx, const std::vector<BlockedFile>& files) {
                                shown = files;
                                // A child context lets a test cancel the wait, as the player
                                // would, without cancelling the context of the whole sync.
                                ContextPtr wait = Context::withCancel(ctx);
                                // Runs before the context is returned, so files written by onShow
                                // are in place by the time show returns.
                                if (onShow) onShow(wait);
                                return wait;
                              },
                          .placed = [this](size_t n) { checkedOff.push_back(n); },
                          .hide = [this] { hidden = true; }};
  }
};

class GuidedDownloadTest : public CurseForgeSyncTest {
 protected:
  // A mod whose author keeps its file off other tools, with its page.
  void blockedMod(int64_t fileId, const std::string& body) {
    const std::string filename = "blocked-" + std::to_string(fileId) + ".jar";
    curseforge_.add(
        {.id = fileId, .modId = 70, .fileName = filename, .body = body, .blocked = true});
    // The mod's record gives the name and the page shown to the player. The file's record has
    // neither, so without this the guide would have nothing to name.
    curseforge_.addMod({.id = 70,
                        .name = "Заблокированный мод",
                        .websiteUrl = "https://www.curseforge.com/minecraft/mc-mods/blocked"});
    pack_.metaDoc("mods/blocked.pw.toml", curseForgeMeta("blocked", filename, body, fileId, 70));
  }
  Result<PackResult> guidedSync(const std::string& packURL, PlayedGuide& played) {
    return SyncPack(Context::background(), packURL, gameDir_, nullptr,
                    SyncOptions{.retryStep = std::chrono::milliseconds(1),
                                .curseforge = access(),
                                .guidedDownload = played.guide(downloads_)});
  }

  // The path is not ASCII, so the search has to cope with such folder names.
  const std::string downloads_ = dir_.join("Иван/Загрузки");
  static constexpr const char* kBody = "JAR kept off other tools";
  // The same size as kBody, and another digest.
  static constexpr const char* kImpostor = "JAR kept off other tool!";
};

// The browser saved the real file as "… (1).jar" beside an older file of the
// file's own name; where the player saved it, the real one is taken, the
// other left alone.
TEST_F(GuidedDownloadTest, ARenamedFileIsFoundVerifiedAndInstalledAndAWrongOneIsIgnored) {
  struct Case {
    const char* name;
    std::string folder;  // under the temporary folder
    bool sourceKept;     // the player's copy stays where it was
  };
  const auto cases = std::to_array<Case>({
      {"Downloads", "Иван/Загрузки", true},
      {"the game's mods folder", "minecraft/mods", false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string sub = "case" + std::to_string(i);
    // Each case has its own game folder; otherwise the second would find the mod installed by the
    // first and never open the guide.
    test::TempDir game;
    const std::string thisGame = game.join("minecraft");
    pack_.plain("config/a.toml", "a = 1\n");
    cfMod("ae2", 5433036);
    blockedMod(7001, kBody);
    const std::string url = pack_.publish();

    PlayedGuide played;
    // The Downloads case gets a folder of its own, such as case0. The other uses the mods folder
    // of the game that is being installed.
    const std::string folder = cases[i].folder == "minecraft/mods"
                                   ? game.join("minecraft/mods")
                                   : dir_.join(cases[i].folder + "/" + sub);
    played.onShow = [&](const ContextPtr&) {
      ASSERT_OK(createDirs(folder));
      // Three files compete for one place. The backup and the older file hold a body of the right
      // size with another digest, and the one with the right digest has a changed name. Neither
      // the name nor the size is enough to choose by.
      ASSERT_OK(writeFile(joinPath(folder, "blocked-7001.jar.bak"), kImpostor));
      ASSERT_OK(writeFile(joinPath(folder, "blocked-7001 (1).jar"), kBody));
      if (cases[i].sourceKept)
        ASSERT_OK(writeFile(joinPath(folder, "blocked-7001.jar"), kImpostor));
    };
    // In the second case no downloads folder is given, so the file can be found only if the game's
    // own mods folder is searched as well.
    GuidedDownload guide = played.guide(cases[i].sourceKept ? folder : "");
    auto run = SyncPack(Context::background(), url, thisGame, nullptr,
                        SyncOptions{.retryStep = std::chrono::milliseconds(1),
                                    .curseforge = access(),
                                    .guidedDownload = guide});
    ASSERT_OK(run);
    // The file fetched by the player is not counted as a download.
    EXPECT_EQ(run->Downloaded, 2);  // the mod with an address, and config/a.toml
    EXPECT_EQ(game.read("minecraft/mods/blocked-7001.jar"), kBody);
    EXPECT_EQ(game.read("minecraft/mods/ae2-5433036.jar"), "JAR of ae2 5433036");
    ASSERT_EQ(played.shown.size(), 1u);
    EXPECT_EQ(played.shown[0].modName, "Заблокированный мод");
    EXPECT_EQ(played.shown[0].fileName, "blocked-7001.jar");
    // The address is the mod's page followed by /files/ and the file id.
    EXPECT_EQ(played.shown[0].page,
              "https://www.curseforge.com/minecraft/mc-mods/blocked/files/7001");
    // The number is the position in the list that was shown, so the single file is 0.
    EXPECT_EQ(played.checkedOff, std::vector<size_t>{0});
    EXPECT_TRUE(played.hidden);
    // A file found in Downloads is copied and the player's own stays. One found in the mods folder
    // must not remain under its "(1)" name, or the game would have the same mod twice.
    EXPECT_EQ(pathExists(joinPath(folder, "blocked-7001 (1).jar")), cases[i].sourceKept);
    EXPECT_EQ(contentOf(joinPath(folder, "blocked-7001.jar.bak")), kImpostor);
    if (cases[i].sourceKept) {
      EXPECT_EQ(contentOf(joinPath(folder, "blocked-7001.jar")), kImpostor);
    }
    const packState state = loadState(game.join("minecraft/" + std::string(kStateFileName)));
    ASSERT_EQ(state.Files.count("mods/blocked.pw.toml"), 1u);
    // The entry is keyed by the metafile and points to the name the pack gives the jar, not the
    // name it was saved under.
    EXPECT_EQ(state.Files.at("mods/blocked.pw.toml").Target, "mods/blocked-7001.jar");

    // Recorded: never asked for again while its digest holds, even once
    // the state no longer vouches for it.
    PlayedGuide again;
    ASSERT_OK(SyncPack(Context::background(), url, thisGame, nullptr,
                       SyncOptions{.curseforge = access(), .guidedDownload = again.guide("")}));
    // Without the state file the next sync has to look at the installed jar itself. Its digest
    // must be enough to accept it without asking the player.
    ASSERT_OK(removePath(game.join("minecraft/" + std::string(kStateFileName))));
    ASSERT_OK(SyncPack(Context::background(), url, thisGame, nullptr,
                       SyncOptions{.curseforge = access(), .guidedDownload = again.guide("")}));
    // One guide served both repeated runs, so this covers the run with the state file and the one
    // without it.
    EXPECT_TRUE(again.shown.empty());
    EXPECT_EQ(game.read("minecraft/mods/blocked-7001.jar"), kBody);
  }
}

// «Отмена» ends the run before anything is downloaded: the installed pack
// and its state stay as they were, for the update cycle's fallback.
TEST_F(GuidedDownloadTest, ACancelKeepsTheInstalledPack) {
  cfMod("ae2", 5433036);
  const std::string installed = pack_.publish("1");
  ASSERT_OK(sync(installed));
  const std::string stateBefore = read(kStateFileName);

  cfMod("jei", 6000001);
  blockedMod(7001, kBody);
  const std::string next = pack_.publish("2");
  PlayedGuide played;
  played.onShow = [&](const ContextPtr& wait) {
    ASSERT_OK(createDirs(downloads_));
    // A file with the expected name and size but the wrong digest is there before the cancel. It
    // must be neither installed nor removed.
    ASSERT_OK(writeFile(joinPath(downloads_, "blocked-7001.jar"), kImpostor));
    wait->cancel();
  };
  EXPECT_ERROR(guidedSync(next, played), ErrorKind::Other, kGuidedDownloadCancelled);
  EXPECT_TRUE(played.hidden);
  EXPECT_TRUE(played.checkedOff.empty());
  EXPECT_EQ(read(kStateFileName), stateBefore);
  EXPECT_FALSE(exists("mods/blocked-7001.jar"));
  // This mod has an address and needed no help from the player. Its absence shows that the guide
  // comes before the ordinary downloads.
  EXPECT_FALSE(exists("mods/jei-6000001.jar"));
  EXPECT_EQ(contentOf(joinPath(downloads_, "blocked-7001.jar")), kImpostor);
}

// A malformed answer about the mods is an error like any other of the API's.
TEST_F(GuidedDownloadTest, AMalformedAnswerAboutTheModsIsAnError) {
  blockedMod(7001, kBody);
  const std::string url = pack_.publish();
  // The request about the file is still answered properly, so the sync gets as far as asking about
  // the mod. There "links" is a string where an object is expected.
  api_.handle("/v1/mods", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"data": [{"id": 70, "links": "nowhere"}]})", "application/json");
  });
  PlayedGuide played;
  auto run = guidedSync(url, played);
  ASSERT_FALSE(run.ok());
  EXPECT_TRUE(run.error().message().starts_with("CurseForge прислал непонятный ответ:"))
      << run.error().message();
  // The mod's name and page are needed for the screen, so this failure comes before it is opened.
  EXPECT_TRUE(played.shown.empty());
  EXPECT_FALSE(exists("mods/blocked-7001.jar"));
}

TEST(CurseForgeAPI, AsksInBatchesOfAThousand) {
  test::TestSite api;
  // One site plays both the API and the download host, since nothing is downloaded here.
  StandInCurseForge curseforge(api, api);
  std::vector<int64_t> ids;
  for (int64_t id = 1; id <= 2500; ++id) {
    ids.push_back(id);
    // One id is left unknown to the API. It is simply missing from the result, 2499 of 2500, and
    // is not an error at this level; the sync is what turns it into a message naming the metafile.
    if (id != 1234) {
      curseforge.add({.id = id, .modId = 1, .fileName = std::to_string(id) + ".jar", .body = "x"});
    }
  }
  auto found = fetchCurseForgeFiles(
      Context::background(),
      CurseForgeAccess{test::kStandInCurseForgeKey, curseforge.apiURL(), curseforge.cdnHost()},
      ids);
  ASSERT_OK(found);
  EXPECT_EQ(found->size(), 2499u);
  EXPECT_EQ(found->count(1234), 0u);
  EXPECT_EQ(found->at(2500).fileName, "2500.jar");
  EXPECT_EQ(found->at(2500).downloadUrl, curseforge.fileURL(2500));
  // The 2500 ids are split into 1000, 1000 and 500. Ids from the last batch must be in the result
  // too, which is why 2500 is looked up above.
  ASSERT_EQ(curseforge.batches().size(), 3u);
  EXPECT_EQ(curseforge.batches()[0].size(), 1000u);
  EXPECT_EQ(curseforge.batches()[2].size(), 500u);
}

TEST(CurseForgeAPI, AnAnswerPastItsCapIsRefused) {
  test::TestSite api;
  StandInCurseForge curseforge(api, api);
  // The blanks alone fill the cap, and the 12 characters around them take the answer past it. It
  // is valid JSON with an empty list, so the length is the one reason to refuse it.
  curseforge.answerWith("{\"data\": [" + std::string(kCurseForgeAnswerCap, ' ') + "]}");
  EXPECT_ERROR(fetchCurseForgeFiles(Context::background(),
                                    CurseForgeAccess{test::kStandInCurseForgeKey,
                                                     curseforge.apiURL(), curseforge.cdnHost()},
                                    {1}),
               ErrorKind::Other, "CurseForge прислал непонятный ответ: больше 32 МБ");
}

}  // namespace
}  // namespace tv
