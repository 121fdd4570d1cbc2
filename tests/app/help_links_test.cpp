// The player's help at hand: the file check, what the screen shows after a
// failed update, an error's details, and the progress of a large download.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "../pack/file_times.h"
#include "app/progress_view.h"
#include "app/site_poll.h"
#include "launcher_fixture.h"
#include "net/kept_documents.h"
#include "pack/state.h"
#include "pack/sync.h"

namespace tv::test {
namespace {

std::string gameFile(const Launcher& l) { return joinPath(l.paths.MC, "config/torvelund.txt"); }

TEST(FileCheck, RepairsAFileChangedBehindTheState) {
  LauncherSite site;
  site.publishPack("1.0", "pack file");
  Launcher l;
  l.start(l.config(site));
  l.app->update();
  ASSERT_TRUE(l.app->ready());

  // Same size and time as recorded: the state vouches for the damaged file.
  const std::string path = gameFile(l);
  // The time has to be read before the write, which changes it, and put back afterwards. "pack
  // fil!" has the 9 bytes of "pack file", so size and time both still match the record.
  const Result<FileInfo> before = statPath(path);
  ASSERT_OK(before);
  ASSERT_OK(writeFile(path, "pack fil!"));
  setModTime(path, before->mtime);
  l.app->update();
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "pack fil!");

  // The check has to look at the content, as nothing else gives the damage away. The pack holds
  // one file, hence 1 checked and 1 repaired.
  l.app->onClick("repair");
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "pack file");
  const UIData after = l.st.copy();
  EXPECT_EQ(after.Phase, "Проверено 1 файлов, исправлено 1");
  EXPECT_EQ(after.Error, "");
  EXPECT_TRUE(after.PlayEnabled);
  EXPECT_TRUE(l.app->ready());

  // A check of sound files fixes nothing.
  l.app->onClick("repair");
  EXPECT_EQ(l.st.copy().Phase, "Проверено 1 файлов, исправлено 0");
}

TEST(FailedUpdate, HeaderFooterAndNewsComeFromWhatWasInstalledAndRead) {
  LauncherSite site;
  site.publishPack("1.4", "pack file");
  const std::string news = R"([{"date":"2026-12-28","title":"Зимний рейс","text":"Порт открыт."}])";
  site.site.serveDocument("/api/news", news, {TestSite::etagOf(news), "", false});
  Launcher l;
  l.start(l.config(site));
  // This pass reads the news while the site still has it, and the cycle installs the pack; both
  // are what the later failures fall back on.
  l.app->sitePass(true);
  l.app->update();
  ASSERT_TRUE(l.app->ready());

  // The next start: nothing on the screen yet, and the site gone.
  l.st.update([](UIData& d) { d = UIData{}; });
  site.site.remove("/pack/pack.toml");
  site.site.remove("/api/news");
  // With the site's news gone, the pass has to show the kept copy; the failed cycle below takes
  // the version numbers from the installed pack.
  l.app->sitePass(true);
  l.app->update();
  const UIData failed = l.st.copy();
  EXPECT_TRUE(startsWith(failed.Error, "Не удалось обновить сборку: ")) << failed.Error;
  EXPECT_EQ(failed.PackVersion, "1.4");
  EXPECT_EQ(failed.PackVersions,
            (std::map<std::string, std::string>{{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}));
  ASSERT_EQ(failed.News.size(), 1u);
  EXPECT_EQ(failed.News[0].Title, "Зимний рейс");
}

TEST(FailedUpdate, AFirstStartShowsNoPackItNeverInstalled) {
  LauncherSite site;
  Launcher l;
  l.start(l.config(site));
  // No pack is published, so the failure comes with nothing installed, and the version values stay
  // empty.
  l.app->update();
  const UIData failed = l.st.copy();
  EXPECT_TRUE(startsWith(failed.Error, "Ошибка: ")) << failed.Error;
  EXPECT_EQ(failed.PackVersion, "");
  EXPECT_TRUE(failed.PackVersions.empty());
}

TEST(Details, TheErrorGoesWholeToTheWindowAndTheLogLinkOpensTheLog) {
  LauncherSite site;
  Launcher l;
  l.start(l.config(site));
  const std::string log = joinPath(l.paths.Root, "launcher.log");
  // Nothing has been installed yet, so the folder may not exist when the log is written.
  ASSERT_OK(createDirs(l.paths.Root));
  ASSERT_OK(writeFile(log, "2027/01/03 12:05:06 первая\n2027/01/03 12:05:07 вторая\n"));
  // Fails for want of a pack and so supplies the error text. It is copied before the click, as the
  // details must repeat it whole, followed by the log's path and last lines.
  l.app->update();
  const std::string error = l.st.copy().Error;
  ASSERT_FALSE(error.empty());

  l.app->onClick("details");
  EXPECT_EQ(l.window.details(), error + "\n\nПоследние строки журнала (" + log +
                                    "):\n2027/01/03 12:05:06 первая\n2027/01/03 12:05:07 вторая\n");
  l.app->onClick("log");
  EXPECT_EQ(l.opened(), (std::vector<std::string>{log}));
}

// The progress of a pack with one large file among small ones, as the
// screen would show it with a report every second.
TEST(ByteProgress, TheBarNeverMovesBackAndSpeedAndTimeLeftAppear) {
  TestSite site;
  std::string index = "hash-format = \"sha256\"\n\n";
  // The large file is 6291456 of 6303456 bytes, about 99.8 percent, so a bar that moved only as
  // files finish would stand nearly still and then jump.
  const auto bodies = std::to_array<std::string>({std::string(4000, 'a'), std::string(6 << 20, 'b'),
                                                  std::string(3000, 'c'), std::string(5000, 'd')});
  for (size_t i = 0; i < bodies.size(); ++i) {
    const std::string name = format("mods/f%zu.jar", i);
    site.serve("/pack/" + name, bodies[i]);
    index += "[[files]]\nfile = \"" + name + "\"\nhash = \"" + sha256Of(bodies[i]) + "\"\n";
  }
  site.serve("/pack/index.toml", index);
  site.serve("/pack/pack.toml",
             "name = \"T\"\nversion = \"1\"\n[index]\nfile = \"index.toml\"\n"
             "hash-format = \"sha256\"\nhash = \"" +
                 sha256Of(index) + "\"\n");
  TempDir dir;
  std::mutex mu;
  ProgressMeter meter;
  ProgressMeter::Clock::time_point now{};
  std::vector<ProgressShown> shown;
  ASSERT_OK(SyncPack(Context::background(), site.url("/pack/pack.toml"), dir.path(),
                     [&](const Progress& p) {
                       // The lock keeps the clock, the meter and the list in step if reports come
                       // from more than one thread.
                       std::lock_guard lock(mu);
                       // A made-up clock that moves one second per report, so speed and time left
                       // do not depend on how fast the machine is.
                       now += std::chrono::seconds(1);
                       shown.push_back(meter.shown(p, now));
                     }));

  // Below any fraction, so the first report passes the comparison and counts as a rise.
  double last = -1;
  int rises = 0, reports = 0;
  bool speed = false, timeLeft = false;
  for (const ProgressShown& s : shown) {
    if (s.Phase != "Скачиваю обновление…") continue;
    EXPECT_GE(s.Fraction, last) << s.Detail;
    EXPECT_LE(s.Fraction, 1.0) << s.Detail;
    rises += s.Fraction > last ? 1 : 0;
    ++reports;
    last = s.Fraction;
    // Matches the unit whatever its multiple, as in КБ/с or МБ/с.
    speed |= s.Detail.find("Б/с") != std::string::npos;
    timeLeft |= s.Detail.find("осталось ") != std::string::npos;
  }
  EXPECT_DOUBLE_EQ(last, 1.0);
  // The bar moves with the large file's bytes, not only as files finish.
  EXPECT_GT(rises, reports / 2) << rises << " of " << reports;
  EXPECT_TRUE(speed);
  EXPECT_TRUE(timeLeft);
}

}  // namespace
}  // namespace tv::test
