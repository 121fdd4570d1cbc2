// An entry whose target changes, by a mod's new version or a moved alias:
// the new file comes, the previous one goes unless the pack still has it,
// and the state and the folder agree after every run, a failed one and one
// cut short included.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file.h"
#include "file_times.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack_site.h"
#include "support/status_matchers.h"
#include "sync_run.h"

namespace tv {
namespace {

using test::PackSite;
using test::SyncedFolder;

struct UpdateCase {
  std::string name;
  std::function<void(PackSite&)> before, after;
  int downloaded = 0, removed = 0;
  std::map<std::string, std::string> files;    // what the folder holds after the update
  std::vector<std::string> gone;               // what it no longer holds
  std::map<std::string, std::string> targets;  // the state's target by key after the update
};

TEST(TargetChange, ThePreviousFileGoesUnlessThePackStillHasIt) {
  const auto cases = std::to_array<UpdateCase>({
      {"a mod's new version under the same metafile",
       [](PackSite& p) {
         p.meta("mods/beta-core.pw.toml", "BETA 2.3.0", {.filename = "beta-core-2.3.0.jar"});
         p.meta("mods/other.pw.toml", "OTHER", {.filename = "other.jar"});
       },
       [](PackSite& p) {
         p.meta("mods/beta-core.pw.toml", "BETA 2.3.1", {.filename = "beta-core-2.3.1.jar"});
         p.meta("mods/other.pw.toml", "OTHER", {.filename = "other.jar"});
       },
       1,
       1,
       {{"mods/beta-core-2.3.1.jar", "BETA 2.3.1"}, {"mods/other.jar", "OTHER"}},
       {"mods/beta-core-2.3.0.jar"},
       {{"mods/beta-core.pw.toml", "mods/beta-core-2.3.1.jar"}}},
      {"an alias moved to a new name",
       [](PackSite& p) { p.plain("opts.txt", "O", {.alias = "config/old-opts.txt"}); },
       [](PackSite& p) { p.plain("opts.txt", "O", {.alias = "config/new-opts.txt"}); },
       1,
       1,
       {{"config/new-opts.txt", "O"}},
       {"config/old-opts.txt"},
       {{"opts.txt", "config/new-opts.txt"}}},
      {"two metafiles that swap their files",
       [](PackSite& p) {
         p.meta("mods/a.pw.toml", "A1", {.filename = "a.jar", .realPath = "/real/1/a.jar"});
         p.meta("mods/b.pw.toml", "B1", {.filename = "b.jar", .realPath = "/real/1/b.jar"});
       },
       [](PackSite& p) {
         p.meta("mods/a.pw.toml", "A2", {.filename = "b.jar", .realPath = "/real/2/b.jar"});
         p.meta("mods/b.pw.toml", "B2", {.filename = "a.jar", .realPath = "/real/2/a.jar"});
       },
       2,
       0,
       {{"mods/a.jar", "B2"}, {"mods/b.jar", "A2"}},
       {},
       {{"mods/a.pw.toml", "mods/b.jar"}, {"mods/b.pw.toml", "mods/a.jar"}}},
      {"a previous file that another entry now installs, in another spelling",
       [](PackSite& p) { p.meta("mods/m.pw.toml", "M1", {.filename = "m-1.jar"}); },
       [](PackSite& p) {
         p.meta("mods/m.pw.toml", "M2", {.filename = "m-2.jar"});
         p.plain("m1.jar", "M1", {.alias = "MODS/M-1.JAR"});
       },
       // Where names differ only in letter case the plain entry's file is
       // another one, so both are downloaded; on Windows it is m-1.jar.
       2,
       0,
       {{"mods/m-2.jar", "M2"}, {"mods/m-1.jar", "M1"}},
       {},
       {{"mods/m.pw.toml", "mods/m-2.jar"}, {"m1.jar", "MODS/M-1.JAR"}}},
      {"a preserved file whose alias moved stays as the player's",
       [](PackSite& p) { p.plain("opts.txt", "O", {.preserve = true, .alias = "config/a.txt"}); },
       [](PackSite& p) { p.plain("opts.txt", "O", {.preserve = true, .alias = "config/b.txt"}); },
       1,
       0,
       {{"config/a.txt", "O"}, {"config/b.txt", "O"}},
       {},
       {{"opts.txt", "config/b.txt"}}},
  });
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncedFolder f;
    c.before(f.pack);
    ASSERT_OK(f.sync(f.pack.publish("1")));
    PackSite next(f.site);
    c.after(next);
    const std::string url = next.publish("2");
    auto run = f.sync(url);
    ASSERT_OK(run);
    EXPECT_EQ(run->Downloaded, c.downloaded);
    EXPECT_EQ(run->Removed, c.removed);
    for (const auto& [rel, body] : c.files) EXPECT_EQ(f.read(rel), body) << rel;
    for (const std::string& rel : c.gone) EXPECT_FALSE(f.exists(rel)) << rel;
    const packState saved = f.state();
    for (const auto& [key, target] : c.targets) {
      ASSERT_EQ(saved.Files.count(key), 1u) << key;
      EXPECT_EQ(saved.Files.at(key).Target, target) << key;
    }
    f.expectStateMatchesFolder();
    auto again = f.sync(url);
    ASSERT_OK(again);
    EXPECT_TRUE(again->UpToDate);
  }
}

TEST(TargetChange, AFailedDownloadPhaseStillRecordsThePreviousFile) {
  SyncedFolder f;
  f.pack.meta("mods/beta-core.pw.toml", "BETA 2.3.0", {.filename = "beta-core-2.3.0.jar"});
  f.pack.plain("opts.txt", "O", {.alias = "config/old-opts.txt"});
  ASSERT_OK(f.sync(f.pack.publish("1")));

  f.pack.meta("mods/beta-core.pw.toml", "BETA 2.3.1", {.filename = "beta-core-2.3.1.jar"});
  f.pack.plain("opts.txt", "O", {.alias = "config/new-opts.txt"});
  f.pack.plain("c.txt", "C");
  f.site.remove("/pack/c.txt");
  const std::string url = f.pack.publish("2");
  // c.txt gives up only after its retries, long after the others are in place.
  EXPECT_ERROR(f.sync(url, std::chrono::milliseconds(100)), ErrorKind::Other,
               "c.txt: " + f.site.host() + "/pack/c.txt: ответ 404");
  ASSERT_EQ(f.read("mods/beta-core-2.3.1.jar"), "BETA 2.3.1");
  ASSERT_EQ(f.read("config/new-opts.txt"), "O");
  // The new files are in place, and the previous ones are still what the
  // state records, so the next run knows to remove them.
  const packState recovery = f.state();
  EXPECT_EQ(recovery.IndexHash, "");
  EXPECT_EQ(recovery.Files.at("mods/beta-core.pw.toml").Target, "mods/beta-core-2.3.0.jar");
  EXPECT_EQ(recovery.Files.at("opts.txt").Target, "config/old-opts.txt");
  f.expectStateMatchesFolder();

  f.site.serve("/pack/c.txt", "C");
  auto next = f.sync(url);
  ASSERT_OK(next);
  EXPECT_EQ(next->Downloaded, 1);
  EXPECT_EQ(next->Removed, 2);
  EXPECT_EQ(f.site.hits("/real/beta-core-2.3.1.jar"), 1);
  EXPECT_EQ(f.site.hits("/pack/opts.txt"), 2);
  EXPECT_FALSE(f.exists("mods/beta-core-2.3.0.jar"));
  EXPECT_FALSE(f.exists("config/old-opts.txt"));
  EXPECT_EQ(f.state().Files.at("mods/beta-core.pw.toml").Target, "mods/beta-core-2.3.1.jar");
  EXPECT_EQ(f.state().Files.at("opts.txt").Target, "config/new-opts.txt");
  f.expectStateMatchesFolder();
}

// The process dies once the download phase has put the new file in place and
// before anything is removed: the folder holds both files, and the state is
// still the previous run's.
TEST(TargetChange, ARunCutShortBeforeTheRemovalsIsFinishedByTheNext) {
  struct Case {
    std::string name;
    std::function<void(PackSite&)> before, after;
    std::string key, oldFile, newFile, body, fetchedAt;
  };
  const auto cases = std::to_array<Case>({
      {"a mod's new version",
       [](PackSite& p) {
         p.meta("mods/beta-core.pw.toml", "BETA 2.3.0", {.filename = "beta-core-2.3.0.jar"});
       },
       [](PackSite& p) {
         p.meta("mods/beta-core.pw.toml", "BETA 2.3.1", {.filename = "beta-core-2.3.1.jar"});
       },
       "mods/beta-core.pw.toml", "mods/beta-core-2.3.0.jar", "mods/beta-core-2.3.1.jar",
       "BETA 2.3.1", "/real/beta-core-2.3.1.jar"},
      // The same file under a new name, which landed in the same second as
      // the previous one: the record of the old name says nothing of it.
      {"an alias moved",
       [](PackSite& p) { p.plain("opts.txt", "O", {.alias = "config/old-opts.txt"}); },
       [](PackSite& p) { p.plain("opts.txt", "O", {.alias = "config/new-opts.txt"}); }, "opts.txt",
       "config/old-opts.txt", "config/new-opts.txt", "O", "/pack/opts.txt"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncedFolder f;
    c.before(f.pack);
    ASSERT_OK(f.sync(f.pack.publish("1")));
    const stateFile recorded = f.state().Files.at(c.key);
    f.write(c.newFile, c.body);
    test::setModTime(f.game(c.newFile), recorded.ModTime);

    PackSite next(f.site);
    c.after(next);
    const int fetchedBefore = f.site.hits(c.fetchedAt);
    auto run = f.sync(next.publish("2"));
    ASSERT_OK(run);
    EXPECT_EQ(run->Downloaded, 0);
    EXPECT_EQ(run->Removed, 1);
    EXPECT_EQ(f.site.hits(c.fetchedAt), fetchedBefore);
    EXPECT_FALSE(f.exists(c.oldFile));
    EXPECT_EQ(f.read(c.newFile), c.body);
    EXPECT_EQ(f.state().Files.at(c.key).Target, c.newFile);
    f.expectStateMatchesFolder();
  }
}

}  // namespace
}  // namespace tv
