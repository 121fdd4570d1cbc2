// The update cycle against a real local site, a real Prism unpack, a real
// pack synchronisation and instance: what the screen and the flags say after it.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <thread>

#include "launcher_fixture.h"
#include "pack/sync.h"
#include "prism/install.h"

namespace tv::test {
namespace {

const char kFirstTimeDetail[] =
    "Первый раз: после «Играть» войдите в аккаунт Microsoft в окне Prism.";

// A failed cycle keeps the pack playable in the row that has both Prism and a state file from an
// earlier success: the button stays "Играть" and the error speaks of the update. The other
// failures offer "Повторить" with a plain error.
TEST(UpdateCycle, EndStatesFollowTheTable) {
  struct Row {
    const char* name;
    std::function<void(LauncherSite&, Launcher&)> arrange;  // runs before the cycle under test
    bool ready;
    const char* label;
    const char* errorPrefix;  // "" when the error line must be empty
  };
  const auto rows = std::to_array<Row>({
      {"succeeded", [](LauncherSite& site, Launcher&) { site.publishPack("1.0"); }, true, "Играть",
       ""},
      {"failed, Prism installed and state file present",
       [](LauncherSite& site, Launcher& l) {
         // A full cycle of its own installs Prism and writes the state file; the 503 is served
         // only afterwards, so it hits the cycle under test.
         site.publishPack("1.0");
         l.app->update();
         ASSERT_TRUE(l.app->ready());
         site.site.serve("/pack/pack.toml", "down for maintenance", 503);
       },
       true, "Играть", "Не удалось обновить сборку: "},
      {"failed, Prism installed but no state file",
       [](LauncherSite& site, Launcher& l) {
         // Prism is present but no cycle has succeeded, so no state file exists and there is
         // nothing to play.
         l.installPrism();
         site.site.serve("/pack/pack.toml", "down for maintenance", 503);
       },
       false, "Повторить", "Ошибка: "},
      {"failed, no Prism", [](LauncherSite& site, Launcher&) { site.site.remove("/prism.zip"); },
       false, "Повторить", "Ошибка: Prism Launcher: "},
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LauncherSite site;
    Launcher l;
    l.start(l.config(site));
    row.arrange(site, l);

    l.app->update();

    EXPECT_FALSE(l.app->busy());
    EXPECT_EQ(l.app->ready(), row.ready);
    UIData shown = l.st.copy();
    EXPECT_TRUE(shown.PlayEnabled);
    EXPECT_EQ(shown.PlayLabel, row.label);
    EXPECT_EQ(shown.Fraction, 2);
    if (*row.errorPrefix) {
      EXPECT_TRUE(startsWith(shown.Error, row.errorPrefix)) << shown.Error;
      EXPECT_GT(shown.Error.size(), std::string(row.errorPrefix).size()) << "the cause is missing";
    } else {
      EXPECT_EQ(shown.Error, "");
    }
  }
}

TEST(UpdateCycle, WhileRunningIsBusyAndOtherCyclesAndPlayReturnAtOnce) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  l.start(l.config(site));
  l.installPrism();
  // Seeds the screen with leftovers of a failed cycle. Without them the later checks of the label,
  // the error and the disabled button could pass on a screen the cycle never touched.
  l.st.update([](UIData& d) {
    d.PlayEnabled = true;
    d.PlayLabel = "Повторить";
    d.Error = "старая ошибка";
  });

  // pack.toml is held back until the test has looked at the state.
  std::mutex mu;
  // Serves both directions: the handler reports through asked that the request has come, and the
  // test lets it go on through release. Both flags are guarded by mu.
  std::condition_variable cv;
  bool asked = false;
  bool release = false;
  site.site.handle("/pack/pack.toml", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mu);
    asked = true;
    cv.notify_all();
    // Waiting gives up mu, so the test can take it and read asked. The ten-second limit lets the
    // request finish even if release is never set.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    res.set_content(site.packToml, "text/plain");
  });
  std::thread cycle([&] { l.app->update(); });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return asked; }));
  }

  EXPECT_TRUE(l.app->busy());
  EXPECT_FALSE(l.app->ready());
  UIData shown = l.st.copy();
  EXPECT_FALSE(shown.PlayEnabled);
  EXPECT_EQ(shown.PlayLabel, "Играть");
  EXPECT_EQ(shown.Error, "");
  // Both calls run on the test's own thread while the first cycle is held. They have to return
  // without a second request for pack.toml, so the count stays at 1.
  l.app->update();
  l.app->onClick("play");
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 1);

  {
    // Set under mu so that the handler cannot check the flag, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  cycle.join();
  EXPECT_FALSE(l.app->busy());
  EXPECT_TRUE(l.app->ready());
  EXPECT_TRUE(l.prismStarts().empty());
}

// Three cycles in a row: a first install, one changed file, and nothing new. Each success
// announces the pack, even the one that changes nothing, so the count goes from 1 to 3.
TEST(UpdateCycle, SuccessShowsThePackAndWhatChanged) {
  LauncherSite site;
  site.publishPack("2.4");
  Launcher l;
  l.start(l.config(site));

  l.app->update();
  UIData first = l.st.copy();
  EXPECT_EQ(first.Phase, "Сборка обновлена. Можно играть!");
  EXPECT_EQ(first.Detail, kFirstTimeDetail);  // no account stored yet
  EXPECT_EQ(first.PackVersion, "2.4");
  EXPECT_EQ(first.PackVersions,
            (std::map<std::string, std::string>{{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}));
  EXPECT_EQ(l.window.readyAnnounced.load(), 1);
  EXPECT_TRUE(prismInstalled(l.paths));
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "pack file");
  EXPECT_TRUE(hasState(l.paths));
  EXPECT_GT(l.window.refreshes.load(), 0);

  // With an account stored the sign-in hint gives way to the counts. The pack's one file has new
  // content, so it is downloaded again and nothing is removed.
  l.storeAccount();
  site.publishPack("2.5", "new content");
  l.app->update();
  EXPECT_EQ(l.st.copy().Detail, "Скачано файлов: 1, удалено: 0");
  EXPECT_EQ(l.st.copy().PackVersion, "2.5");

  l.app->update();
  UIData same = l.st.copy();
  EXPECT_EQ(same.Phase, "Сборка актуальна. Можно играть!");
  EXPECT_EQ(same.Detail, "");
  EXPECT_EQ(same.Error, "");
  EXPECT_EQ(same.Fraction, 2);
  EXPECT_EQ(l.window.readyAnnounced.load(), 3);
}

TEST(UpdateCycle, FirstStartWithoutSiteOffersRetry) {
  const std::string dead = deadOrigin();
  LauncherSite site;  // only for the configuration's shape
  Launcher l;
  AppConfig c = l.config(site);
  // All three addresses have to point at the closed port; one left on the live site would still
  // answer. Prism comes first in the cycle, so the error names it and not the pack.
  c.site = dead;
  c.packURL = dead + "/pack/pack.toml";
  c.prismSrc = dead + "/prism.zip";
  l.start(c);

  l.app->update();

  UIData shown = l.st.copy();
  EXPECT_EQ(shown.Error, "Ошибка: Prism Launcher: сайт не принимает подключения");
  EXPECT_EQ(shown.PlayLabel, "Повторить");
  EXPECT_TRUE(shown.PlayEnabled);
  EXPECT_EQ(shown.Detail, "");
  EXPECT_TRUE(shown.PackVersions.empty());
  EXPECT_EQ(l.window.readyAnnounced.load(), 0) << "a failure is no ready pack";
  EXPECT_FALSE(l.app->ready());
  EXPECT_FALSE(l.app->busy());
}

// Each failure a player meets, made for real, reads on the screen as what
// failed and the plain reason, with what to do where the player can.
TEST(UpdateCycle, FailuresReadAsPlainReasons) {
  struct Case {
    const char* name;
    // The Prism address to fail on; the site serves the rest.
    std::function<std::string(LauncherSite&, test::TestSite&)> prismURL;
    const char* error;
    const char* detail;
  };
  // Detail carries advice only for the unknown name and the failed secure connection, where the
  // player can act; for the others it stays empty.
  const auto cases = std::to_array<Case>({
      {"a closed port", [](LauncherSite&, test::TestSite&) { return deadOrigin() + "/prism.zip"; },
       "Ошибка: Prism Launcher: сайт не принимает подключения", ""},
      {"an unknown name",
       [](LauncherSite&, test::TestSite&) {
         // The .invalid top-level domain is reserved and never resolves, so the lookup fails
         // without depending on an outside name.
         return std::string("http://torvelund-test.invalid/prism.zip");
       },
       "Ошибка: Prism Launcher: имя сайта не найдено", "Проверьте подключение к интернету."},
      {"an untrusted certificate",
       [](LauncherSite&, test::TestSite& untrusted) { return untrusted.url("/prism.zip"); },
       "Ошибка: Prism Launcher: не удалось установить защищённое соединение",
       "Проверьте дату и время на ПК или антивирус."},
      {"a status 500",
       [](LauncherSite& site, test::TestSite&) {
         site.site.serve("/broken.zip", "internal error", 500);
         return site.site.url("/broken.zip");
       },
       "Ошибка: Prism Launcher: сайт ответил ошибкой 500", ""},
      {"a damaged archive",
       [](LauncherSite& site, test::TestSite&) {
         // The download itself succeeds here; the body fails because it is not the expected
         // archive.
         site.site.serve("/other.zip", "PK not the pinned archive");
         return site.site.url("/other.zip");
       },
       "Ошибка: Prism Launcher: файл пришёл повреждённым", ""},
  });
  test::TestSite untrusted(test::TestSite::Options{.https = true});  // its CA is trusted by no one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSite site;
    site.publishPack("1.0");
    Launcher l;
    AppConfig config = l.config(site);
    config.prismSrc = c.prismURL(site, untrusted);
    l.start(config);

    l.app->update();

    const UIData shown = l.st.copy();
    EXPECT_EQ(shown.Error, c.error);
    EXPECT_EQ(shown.Detail, c.detail);
    EXPECT_EQ(shown.PlayLabel, "Повторить");
  }
}

TEST(UpdateCycle, RetryButtonRunsTheCycleAgain) {
  LauncherSite site;
  site.site.remove("/prism.zip");
  Launcher l;
  l.start(l.config(site));
  l.app->update();
  ASSERT_EQ(l.st.copy().PlayLabel, "Повторить");

  site.servePrismArchive();
  site.publishPack("1.0");
  // The retry button sends the same "play" as the game button; what it does depends on ready(),
  // not on the name.
  l.app->onClick("play");

  EXPECT_TRUE(l.app->ready());
  EXPECT_EQ(l.st.copy().Error, "");
  EXPECT_EQ(l.st.copy().PlayLabel, "Играть");
  EXPECT_TRUE(l.prismStarts().empty()) << "a retry only updates; the game waits for the next press";
}

TEST(UpdateCycle, FirstStartWhoseDownloadsFailOffersRetryNotAnOldPack) {
  LauncherSite site;
  site.publishPack("1.0");
  // pack.toml and the index still load, only the file they list is gone. The sync therefore gets
  // far enough to write a state file, yet no complete pack was ever installed, so that file alone
  // must not make the launcher ready.
  site.site.remove("/pack/config/torvelund.txt");
  Launcher l;
  l.start(l.config(site));

  l.app->update();
  ASSERT_TRUE(hasState(l.paths));  // what landed is kept for the next run
  UIData failed = l.st.copy();
  EXPECT_TRUE(startsWith(failed.Error, "Ошибка: torvelund.txt: ")) << failed.Error;
  EXPECT_EQ(failed.PlayLabel, "Повторить");
  EXPECT_FALSE(l.app->ready());
}

TEST(UpdateCycle, LaterFailureStillPlaysTheInstalledPack) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  AppConfig c = l.config(site);
  c.serverOverride = "mc.example.test";
  l.start(c);
  l.app->update();
  ASSERT_TRUE(l.app->ready());
  // This Prism was unpacked by the cycle from the site's archive, not put there by installPrism,
  // so it has to be made startable before the game can be launched.
  l.makePrismRunnable();

  site.site.remove("/pack/pack.toml");
  l.app->update();
  UIData failed = l.st.copy();
  EXPECT_EQ(failed.Error, "Не удалось обновить сборку: сайт ответил ошибкой 404");
  EXPECT_EQ(failed.Detail, "Можно играть на прежней версии: «Играть» сначала попробует снова.");
  EXPECT_EQ(failed.PlayLabel, "Играть");
  EXPECT_NE(failed.Detail.find("«" + failed.PlayLabel + "»"), std::string::npos)
      << "the hint names the button the player sees";
  EXPECT_TRUE(l.app->ready());

  // pack.toml is still missing, so the update tried by this press fails as well and the installed
  // pack is started. The server option reaches the command line, and the pack file keeps its
  // earlier content.
  l.app->onClick("play");
  std::vector<PrismStart> starts = l.awaitPrismStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args,
            (std::vector<std::string>{"--launch", "Torvelund", "--server", "mc.example.test"}));
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "pack file");
  EXPECT_FALSE(l.app->busy());
}

// The fallback hint says «Играть» tries the update first: a pack published
// again by then is what the game starts with.
TEST(UpdateCycle, PlayAfterAFailedUpdateTriesTheUpdateFirst) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  l.start(l.config(site));
  l.app->update();
  ASSERT_TRUE(l.app->ready());
  l.makePrismRunnable();

  site.site.remove("/pack/pack.toml");
  l.app->update();
  ASSERT_TRUE(startsWith(l.st.copy().Error, "Не удалось обновить сборку: "));
  site.publishPack("1.1", "new pack file");

  l.app->onClick("play");
  // The start is awaited first: by then the sync has to be over, so the new file must already be
  // in place.
  ASSERT_EQ(l.awaitPrismStarts(1).size(), 1u);
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "new pack file");
  EXPECT_EQ(l.st.copy().PackVersion, "1.1");
}

// Stands in for the window and, at every repaint request (the first moment
// a player could click), notes an enabled play button whose click would not
// do what its label says: "Играть" starts the game, "Повторить" a cycle.
class PlayButtonWatch : public Window {
 public:
  PlayButtonWatch(UIState& st, App& app) : st_(st), app_(app) {}
  void refresh() override {
    const UIData shown = st_.copy();
    if (!shown.PlayEnabled || app_.busy()) return;  // a click would do nothing
    // Label and readiness must agree: "Играть" with ready, "Повторить" without. For example,
    // "Повторить" while ready() is true compares false with true and is recorded as a wrong state.
    if ((shown.PlayLabel == "Играть") == app_.ready()) return;
    std::lock_guard lock(mu_);
    wrong_.push_back(std::string(shown.PlayLabel == "Играть" ? "play" : "retry") +
                     " label, ready=" + (app_.ready() ? "true" : "false"));
  }
  void minimize() override {}
  void close() override {}
  std::vector<std::string> wrong() {
    std::lock_guard lock(mu_);
    return wrong_;
  }

 private:
  UIState& st_;
  App& app_;
  std::mutex mu_;
  std::vector<std::string> wrong_;
};

TEST(UpdateCycle, AnEnabledPlayButtonAlwaysDoesWhatItsLabelSays) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  l.start(l.config(site));
  PlayButtonWatch watch(l.st, *l.app);
  // Takes the place of the fixture's recording window, so from here each refresh is checked at the
  // moment it is posted.
  l.app->attachWindow(&watch);

  l.app->update();
  ASSERT_TRUE(l.app->ready());
  site.site.serve("/pack/pack.toml", "down for maintenance", 503);
  l.app->update();  // fails, but the installed pack can be played
  ASSERT_TRUE(l.app->ready());
  // A second launcher against the same site, which still answers 503: it has no installed pack to
  // fall back on, so its cycle covers the retry label.
  Launcher fresh;
  fresh.start(fresh.config(site));
  PlayButtonWatch freshWatch(fresh.st, *fresh.app);
  fresh.app->attachWindow(&freshWatch);
  fresh.app->update();  // fails with nothing to play: "Повторить"
  ASSERT_FALSE(fresh.app->ready());

  EXPECT_EQ(watch.wrong(), std::vector<std::string>{});
  EXPECT_EQ(freshWatch.wrong(), std::vector<std::string>{});
}

TEST(UpdateCycle, AutoplayWaitsForTheFirstSuccessfulCycle) {
  LauncherSite site;
  Launcher l;
  AppConfig c = l.config(site);
  c.autoplay = true;
  l.start(c);

  // The failed cycle must not use up autoplay. Prism is unpacked in it, though, which is why
  // makePrismRunnable can follow.
  l.app->update();  // no pack on the site yet
  ASSERT_EQ(l.st.copy().PlayLabel, "Повторить");
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 1);
  l.makePrismRunnable();

  site.publishPack("1.0");
  l.app->onClick("play");  // "Повторить": a cycle, then the game by itself
  EXPECT_EQ(l.awaitPrismStarts(1).size(), 1u);
  // One request from the failed cycle, one from the retry and one from the game start make 3.
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 3) << "the cycle and the game start each sync once";

  // Another success starts nothing, since autoplay works for one start; the pause gives a second
  // start time to show.
  l.app->update();  // autoplay is spent
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(l.prismStarts().size(), 1u);
}

TEST(UpdateCycle, NewerLauncherRestartsBeforeTouchingAnything) {
  LauncherSite site;
  site.publishPack("1.0");
  const std::string build = "the 1.0.1 build";
  // The manifest names this file by a relative url, which resolves against its own folder,
  // /download/. Digest and size are taken from the build's real bytes, so the download passes its
  // check.
  site.site.serve("/download/torvelund-launcher.exe", build);
  site.site.serve("/download/launcher.json",
                  R"({"version": "1.0.1", "url": "torvelund-launcher.exe", "sha256": ")" +
                      sha256Of(build) + R"(", "size": )" + std::to_string(build.size()) + "}");
  Launcher l;
  l.dir.write("bin/torvelund-launcher.exe", "the 1.0.0 build");
  AppConfig c = l.config(site);
  c.selfUpd = true;
  c.executable = l.dir.join("bin/torvelund-launcher.exe");
  // The incoming --after-update must not pile up: it is taken out of the middle and added once at
  // the end, while the other arguments keep their order.
  c.args = {"-dir", "X", "--after-update", "-autoplay"};
  l.start(c);

  l.app->update();

  EXPECT_TRUE(l.ended);
  EXPECT_EQ(l.restartExe(), c.executable);
  EXPECT_EQ(l.restartArgs(),
            (std::vector<std::string>{"-dir", "X", "-autoplay", "--after-update"}));
  EXPECT_EQ(l.dir.read("bin/torvelund-launcher.exe"), build);
  EXPECT_EQ(site.site.hits("/prism.zip"), 0);
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 0);
  EXPECT_FALSE(pathExists(l.paths.Instance));
}

TEST(UpdateCycle, SelfUpdateTroubleNeverStopsTheCycle) {
  struct Case {
    const char* name;
    bool restartStarts;
    std::string manifestDigest;  // empty: the build's real digest
  };
  // The first case stops at the digest, so the start is never reached; the second gets a matching
  // build but cannot start it. Either way the cycle goes on with the running launcher.
  const auto cases = std::to_array<Case>({
      {"the new build fails its digest", true, std::string(64, '0')},
      {"the new build cannot be started", false, ""},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LauncherSite site;
    site.publishPack("1.0");
    const std::string build = "the 1.0.1 build";
    site.site.serve("/download/new.exe", build);
    site.site.serve("/download/launcher.json",
                    R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" +
                        (test.manifestDigest.empty() ? sha256Of(build) : test.manifestDigest) +
                        R"("})");
    Launcher l;
    l.dir.write("bin/launcher.exe", "old");
    AppConfig c = l.config(site);
    c.selfUpd = true;
    c.executable = l.dir.join("bin/launcher.exe");
    if (!test.restartStarts)
      c.startProcess = [](const std::string&, const std::vector<std::string>&) -> Status {
        return Error("запуск: нет доступа");
      };
    l.start(c);

    l.app->update();

    // The trouble stays off the screen: the pack is synchronized once and the error line is empty.
    EXPECT_FALSE(l.ended);
    EXPECT_TRUE(l.app->ready());
    EXPECT_EQ(l.st.copy().Error, "");
    EXPECT_EQ(site.site.hits("/pack/pack.toml"), 1);
  }
}

TEST(UpdateCycle, WithoutSelfUpdateNoManifestIsAsked) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  l.start(l.config(site));  // selfUpd is off in the test configuration
  l.app->update();
  EXPECT_TRUE(l.app->ready());
  EXPECT_EQ(site.site.hits("/download/launcher.json"), 0);
}

}  // namespace
}  // namespace tv::test
