/*
 * Runs SyncPack against a game folder and an in-process site, and judges it by the result it
 * returns, the files in the folder, the saved state and the number of requests the site saw. A
 * test here usually publishes a pack and synchronises it, then changes the pack, the folder or the
 * site and runs again. The second run can therefore depend on the state file the first one left.
 * Request counts tell a file that was kept from one fetched again with the same bytes. The end of
 * the file supplies the site for the cases shared with the other test program.
 */
#include "pack/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <thread>

#include "base/file.h"
#include "base/path.h"
#include "file_times.h"
#include "pack/recorded_files.h"
#include "pack/state.h"
#include "pack_site.h"
#include "recorder.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "sync_run.h"

namespace tv {
namespace {

using test::PackSite;

// The phases of a run that gets past the quick test, in order. A run the quick test answers
// reports just the first. The recorder's phases() names a phase once however many reports it sent,
// so this list also fits runs with many files.
const std::vector<std::string> kFullRunPhases = {"Проверяю сборку на сайте…", "Сверяю файлы…",
                                                 "Сверяю моды…", "Скачиваю обновление…"};

// The folder, its site and its looks are SyncedFolder's; the fixture adds
// the progress the runs report.
class SyncPackTest : public ::testing::Test, public test::SyncedFolder {
 protected:
  // Hides SyncedFolder's own sync inside the fixture. The recorder is emptied first, so phases()
  // and reports() afterwards speak of the latest run alone. An early look is handed on to the run;
  // null leaves the quick test to look for itself.
  Result<PackResult> sync(const std::string& packURL, std::shared_ptr<LookAhead> early = nullptr) {
    recorder_.clear();
    // Short retry waits: a failing download gives up in milliseconds.
    return SyncPack(Context::background(), packURL, gameDir, recorder_.fn(),
                    SyncOptions{.retryStep = std::chrono::milliseconds(1), .early = early});
  }
  // The raw text of the state file, not the decoded one, so a comparison before and after a failed
  // run notices even a rewrite with the same meaning.
  std::string stateText() const { return read(kStateFileName); }
  // The message for a 404 alone. Tests put in front of it what the run adds, such as "c.txt: " for
  // a file or "index.toml: " for the index.
  std::string notFound(const std::string& path) const { return site.host() + path + ": ответ 404"; }

  // Filled only by runs that go through sync(); a test that calls SyncPack directly passes its own
  // callback or none.
  test::ProgressRecorder recorder_;
};

// A small pack with every kind of entry.
void addSamplePack(PackSite& pack) {
  pack.plain("config/a.toml", "a = 1\n");
  pack.plain("mods/plain.jar", "PLAIN-JAR");
  pack.meta("mods/sodium.toml", "SODIUM-JAR", {.filename = "sodium-1.0.jar"});
  // A server-side entry is recorded but installs nothing. This pack therefore gives four entries
  // in the state and three downloads.
  pack.meta("mods/server.toml", "SERVER-JAR", {.filename = "srv.jar", .side = "server"});
}

TEST_F(SyncPackTest, FirstRunInstallsThenQuickTestAnswersWithoutTouchingAnything) {
  addSamplePack(pack);
  const std::string url = pack.publish("2.4");

  auto first = sync(url);
  ASSERT_OK(first);
  EXPECT_EQ(first->Version, "2.4");
  EXPECT_EQ(first->Versions.at("minecraft"), "1.21.1");
  // config/a.toml, mods/plain.jar and the sodium jar; srv.jar is for the server and is not even
  // requested.
  EXPECT_EQ(first->Downloaded, 3);
  EXPECT_EQ(first->Removed, 0);
  EXPECT_FALSE(first->UpToDate);
  EXPECT_EQ(read("config/a.toml"), "a = 1\n");
  EXPECT_EQ(read("mods/plain.jar"), "PLAIN-JAR");
  EXPECT_EQ(read("mods/sodium-1.0.jar"), "SODIUM-JAR");
  EXPECT_FALSE(exists("mods/srv.jar"));
  EXPECT_EQ(site.hits("/real/srv.jar"), 0);
  EXPECT_EQ(recorder_.phases(), kFullRunPhases);
  const auto reports = recorder_.reports();
  EXPECT_EQ(reports.back().Phase, "Скачиваю обновление…");
  EXPECT_EQ(reports.back().Done, 3);
  EXPECT_EQ(reports.back().All, 3);

  const packState saved = state();
  EXPECT_EQ(saved.PackVersion, "2.4");
  EXPECT_EQ(saved.IndexHash, pack.indexHash());
  // The server entry counts too, with an empty Target. Code that walks the state must expect
  // entries that have no file.
  ASSERT_EQ(saved.Files.size(), 4u);
  EXPECT_EQ(saved.Files.at("mods/server.toml").Target, "");
  EXPECT_EQ(saved.Files.at("mods/sodium.toml").Target, "mods/sodium-1.0.jar");
  // "SODIUM-JAR" is 10 bytes long: the size recorded is that of the installed jar, not of its
  // metafile.
  EXPECT_EQ(saved.Files.at("mods/sodium.toml").Size, 10);

  // Nothing changed: the quick test answers, and the state file is not rewritten.
  test::setModTime(game(kStateFileName), 1000000000);
  auto second = sync(url);
  ASSERT_OK(second);
  EXPECT_TRUE(second->UpToDate);
  EXPECT_EQ(second->Downloaded, 0);
  EXPECT_EQ(second->Version, "2.4");
  EXPECT_EQ(recorder_.phases(), std::vector<std::string>{"Проверяю сборку на сайте…"});
  // The state file was given an old time before the second run, so any rewrite, even with equal
  // contents, would show here as a newer one.
  EXPECT_EQ(statPath(game(kStateFileName))->mtime, 1000000000);
  // Still the one request of the first run: the quick test ends before any metafile is fetched.
  EXPECT_EQ(site.hits("/pack/mods/sodium.toml"), 1);
}

TEST_F(SyncPackTest, TouchedFilesAreDecidedAgain) {
  addSamplePack(pack);
  const std::string url = pack.publish();
  ASSERT_OK(sync(url));

  // The player edits a config, a mod is rewritten with the same bytes, and
  // another mod is damaged without changing its size.
  write("config/a.toml", "a = 2 # mine\n");
  // Only the time differs now, which is enough for the recorded entry not to match and for the
  // file to be looked at again.
  test::setModTime(game("mods/sodium-1.0.jar"), 1500000000);
  // "PLAIN-BAD" has 9 bytes like "PLAIN-JAR", so the size gives nothing away. The time is set by
  // hand below, since a write soon after the install might leave it equal to the recorded one.
  write("mods/plain.jar", "PLAIN-BAD");
  test::setModTime(game("mods/plain.jar"), 1500000000);

  auto again = sync(url);
  ASSERT_OK(again);
  EXPECT_FALSE(again->UpToDate);
  EXPECT_EQ(again->Downloaded, 1);
  EXPECT_EQ(read("config/a.toml"), "a = 2 # mine\n");  // trusted as the player left it
  EXPECT_EQ(read("mods/plain.jar"), "PLAIN-JAR");      // read, found wrong, fetched again
  EXPECT_EQ(site.hits("/pack/mods/plain.jar"), 2);
  EXPECT_EQ(site.hits("/pack/mods/sodium.toml"), 2);  // metafile fetched again...
  EXPECT_EQ(site.hits("/real/sodium-1.0.jar"), 1);    // ...and the file read and found right
  EXPECT_EQ(site.hits("/pack/config/a.toml"), 1);

  const packState saved = state();
  // Kept files must be recorded anew with their present size and time, the edited config included.
  // Otherwise the third run below could not be answered by the quick test.
  for (const auto& [key, entry] : saved.Files) {
    if (!entry.Target.empty()) {
      EXPECT_TRUE(statMatches(game(entry.Target), entry)) << key;
    }
  }
  auto third = sync(url);
  ASSERT_OK(third);
  EXPECT_TRUE(third->UpToDate);
}

// A look made ahead of the run decides its quick test, once, and only for
// the folder it was made for.
TEST_F(SyncPackTest, AnEarlyLookStandsForTheQuickTestsOwnOnce) {
  addSamplePack(pack);
  const std::string url = pack.publish();
  ASSERT_OK(sync(url));
  // Kept so that the time can be put back exactly; one that differed would fail the quick test by
  // itself and prove nothing about the early look.
  const int64_t mtime = statPath(game("mods/sodium-1.0.jar"))->mtime;

  // The look saw a touched mod; by the run the time is back.
  test::setModTime(game("mods/sodium-1.0.jar"), 1500000000);
  auto early = std::make_shared<LookAhead>(gameDir);
  // Must come before the time is put back, so that the look has seen the touched file.
  early->finish();
  test::setModTime(game("mods/sodium-1.0.jar"), mtime);
  auto checked = sync(url, early);
  ASSERT_OK(checked);
  // By now the folder agrees with the state again, so a look made by the run itself would have
  // answered "up to date". Only the early look can have sent it on to the full run, which then
  // finds nothing to fetch.
  EXPECT_FALSE(checked->UpToDate);
  EXPECT_EQ(checked->Downloaded, 0);
  EXPECT_EQ(recorder_.phases()[1], "Сверяю файлы…");
  expectStateMatchesFolder();

  // Taken already: the next run looks for itself.
  auto again = sync(url, early);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);

  // A look at another folder, with no state there, is not this folder's.
  auto elsewhere = sync(url, std::make_shared<LookAhead>(dir.join("other")));
  // The other folder has no state, so a look there could not pass the quick test. Being up to date
  // shows that it was set aside and the run looked at its own folder.
  ASSERT_OK(elsewhere);
  EXPECT_TRUE(elsewhere->UpToDate);
}

TEST_F(SyncPackTest, StateWithoutFilesTakesTheFullRunAndFindsEverythingRight) {
  addSamplePack(pack);
  const std::string url = pack.publish();
  ASSERT_OK(sync(url));
  // The index digest is the right one but no file is recorded. A matching digest alone must not
  // satisfy the quick test, or a folder nobody checked would pass for complete.
  write(kStateFileName, "{\"index_hash\": \"" + pack.indexHash() + "\", \"files\": {}}");

  auto again = sync(url);
  ASSERT_OK(again);
  EXPECT_FALSE(again->UpToDate);
  EXPECT_EQ(again->Downloaded, 0);
  // The files in place were read and found right, so the only requests are those of the first run.
  EXPECT_EQ(site.hits("/pack/mods/plain.jar"), 1);
  EXPECT_EQ(site.hits("/real/sodium-1.0.jar"), 1);
  EXPECT_EQ(state().Files.size(), 4u);
  EXPECT_EQ(state().IndexHash, pack.indexHash());
}

// Without a state every local file is read: many at once, with the same
// decisions, state entries and reports as one after another.
TEST_F(SyncPackTest, LostStateReadsEveryLocalFileAndDecidesEachAsAlone) {
  // The four states a local file can be in, dealt out in turn by i % 4: file 0 is Right, 1
  // Damaged, 2 Deleted, 3 Touched, 4 Right again. Forty files give ten of each.
  enum Kind { Right, Damaged, Deleted, Touched };
  constexpr int kPlain = 40;
  auto kind = [](int i) { return static_cast<Kind>(i % 4); };
  auto name = [](int i) { return format("mods/p%02d.jar", i); };
  auto body = [](int i) { return format("PLAIN-%02d", i); };
  for (int i = 0; i < kPlain; ++i) pack.plain(name(i), body(i));
  addSamplePack(pack);
  const std::string url = pack.publish();
  ASSERT_OK(sync(url));

  std::map<std::string, stateFile> kept;  // what the run must record for the files it keeps
  for (int i = 0; i < kPlain; ++i) {
    switch (kind(i)) {
      case Damaged:
        // As long as the right body, "WRONG-01" against "PLAIN-01", so nothing but reading the
        // file shows the damage.
        write(name(i), format("WRONG-%02d", i));
        break;
      case Deleted:
        ASSERT_OK(removePath(game(name(i))));
        break;
      case Touched:
        test::setModTime(game(name(i)), 1500000000 + i);
        // A touched file still has the right bytes and is kept like a right one. The record
        // expected for it is taken after the change and so holds the new time.
        [[fallthrough]];
      case Right: {
        auto info = statPath(game(name(i)));
        ASSERT_OK(info);
        // The fields are the digest from the index, the target, the size and the time. Size and
        // time come from the disk, as the run must record what is there and not what an earlier
        // run saw.
        kept[name(i)] = stateFile{test::sha256(body(i)), name(i), info->size, info->mtime};
        break;
      }
    }
  }
  ASSERT_OK(removePath(game(kStateFileName)));

  auto again = sync(url);
  ASSERT_OK(again);
  // The ten damaged and the ten deleted files, 20 in all; the sample pack's own files are still
  // right.
  EXPECT_EQ(again->Downloaded, kPlain / 2);
  const packState saved = state();
  // The 40 plain files and the sample pack's four entries, the server one among them.
  EXPECT_EQ(saved.Files.size(), kPlain + 4u);
  for (int i = 0; i < kPlain; ++i) {
    SCOPED_TRACE(name(i));
    const bool fetched = kind(i) == Damaged || kind(i) == Deleted;
    // One request from the first install, and a second only where the local file was wrong or
    // missing.
    EXPECT_EQ(site.hits("/pack/" + name(i)), fetched ? 2 : 1);
    EXPECT_EQ(read(name(i)), body(i));
    if (!fetched) {
      const stateFile& got = saved.Files.at(name(i));
      const stateFile& want = kept.at(name(i));
      EXPECT_EQ(got.IndexHash, want.IndexHash);
      EXPECT_EQ(got.Target, want.Target);
      EXPECT_EQ(got.Size, want.Size);
      EXPECT_EQ(got.ModTime, want.ModTime);
    }
  }
  expectStateMatchesFolder();

  // The local files are read without a report of their own: the files
  // phase, then one report per metafile, then the downloads.
  EXPECT_EQ(recorder_.phases(), kFullRunPhases);
  const auto reports = recorder_.reports();
  // Guards the fixed index below; an assertion that fails here ends the test before reports[1] is
  // read.
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports[1].Phase, "Сверяю файлы…");
  std::vector<int> started;
  for (size_t i = 2; i < reports.size() && reports[i].Phase == "Сверяю моды…"; ++i)
    started.push_back(reports[i].Done);
  // The order in which the metafiles report is left open, so the counts are sorted first. The
  // sample pack has two metafiles, hence 1 and 2.
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<int>{1, 2}));
}

// Cancelled while the local files are read: the files not read yet are
// neither recorded nor taken for dropped, so nothing is removed or written.
TEST_F(SyncPackTest, CancellingWhileLocalFilesAreReadChangesNothing) {
  for (int i = 0; i < 12; ++i) pack.plain(format("mods/p%02d.jar", i), format("OLD-%02d", i));
  ASSERT_OK(sync(pack.publish("1")));
  for (int i = 0; i < 12; ++i) pack.plain(format("mods/p%02d.jar", i), format("NEW-%02d", i));
  const std::string url = pack.publish("2");
  const std::string before = stateText();

  auto ctx = Context::withCancel(Context::background());
  // Cancels from inside the progress callback, on the report that opens the files phase, so the
  // moment does not depend on timing.
  auto cancelAtTheFiles = [&](const Progress& p) {
    if (p.Phase == std::string("Сверяю файлы…")) ctx->cancel();
  };
  // Called directly because the fixture's sync() always uses a background context, which this test
  // could not cancel.
  EXPECT_ERROR(SyncPack(ctx, url, gameDir, cancelAtTheFiles, SyncOptions{}), ErrorKind::Cancelled,
               kCancelledText);
  EXPECT_EQ(stateText(), before);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(read(format("mods/p%02d.jar", i)), format("OLD-%02d", i));
    // The single request is from the first install; none of the new bodies was asked for.
    EXPECT_EQ(site.hits(format("/pack/mods/p%02d.jar", i)), 1);
  }
}

TEST_F(SyncPackTest, PreservedFileStaysUntilThePlayerDeletesIt) {
  pack.plain("options.txt", "gamma:1\n", {.preserve = true});
  ASSERT_OK(sync(pack.publish("1")));
  write("options.txt", "gamma:5\n");

  // The pack changes its copy; the player's one stays.
  pack.plain("options.txt", "gamma:2\nfov:90\n", {.preserve = true});
  const std::string url = pack.publish("2");
  auto kept = sync(url);
  ASSERT_OK(kept);
  // The index has changed and the player's text matches neither version of the pack, yet a
  // preserved file that exists is left alone.
  EXPECT_EQ(kept->Downloaded, 0);
  EXPECT_EQ(read("options.txt"), "gamma:5\n");

  ASSERT_OK(removePath(game("options.txt")));
  // The same address as before. The missing file alone makes the run act, and what comes back is
  // the pack's current copy, not the one first installed.
  auto restored = sync(url);
  ASSERT_OK(restored);
  EXPECT_EQ(restored->Downloaded, 1);
  EXPECT_EQ(read("options.txt"), "gamma:2\nfov:90\n");
}

TEST_F(SyncPackTest, HostilePlainPathFailsBeforeAnythingIsDownloadedOrRemoved) {
  // Not listed by the packs published below, so a run that got as far as the removals would delete
  // it.
  pack.plain("old.txt", "old");
  ASSERT_OK(sync(pack.publish("1")));
  const std::string before = stateText();

  struct Case {
    std::string toml;
    std::string error;
  };
  // Each entry is raw index text with the error it must cause. The message shows the path after it
  // was put in order: mods\..\..\x becomes ../x, since the first ".." cancels mods and the second
  // leaves the folder. The hash "00" plays no part, as the path is refused first.
  const auto cases = std::to_array<Case>({
      {"[[files]]\nfile = \"../evil.txt\"\nhash = \"00\"\n",
       "плохой путь в сборке: \"../evil.txt\""},
      {"[[files]]\nfile = \"C:/evil.txt\"\nhash = \"00\"\n",
       "плохой путь в сборке: \"C:/evil.txt\""},
      {"[[files]]\nfile = \"ok.txt\"\nhash = \"00\"\nalias = \"mods\\\\..\\\\..\\\\x\"\n",
       "плохой путь в сборке: \"../x\""},
      // Names Windows cannot hold, and the launcher's own files.
      {"[[files]]\nfile = \"CON\"\nhash = \"00\"\n", "плохой путь в сборке: \"CON\""},
      {"[[files]]\nfile = \"nul.txt\"\nhash = \"00\"\n", "плохой путь в сборке: \"nul.txt\""},
      {"[[files]]\nfile = \"config/AUX\"\nhash = \"00\"\n", "плохой путь в сборке: \"config/AUX\""},
      {"[[files]]\nfile = \"x.txt\"\nhash = \"00\"\nalias = \"config/COM1.cfg\"\n",
       "плохой путь в сборке: \"config/COM1.cfg\""},
      {"[[files]]\nfile = \"a?.txt\"\nhash = \"00\"\n", "плохой путь в сборке: \"a?.txt\""},
      {"[[files]]\nfile = \".torvelund-state.json\"\nhash = \"00\"\n",
       "плохой путь в сборке: \".torvelund-state.json\""},
      {"[[files]]\nfile = \"s.json\"\nhash = \"00\"\nalias = \"./.TORVELUND-STATE.JSON.tmp\"\n",
       "плохой путь в сборке: \".TORVELUND-STATE.JSON.tmp\""},
      {"[[files]]\nfile = \".torvelund-partial/x\"\nhash = \"00\"\n",
       "плохой путь в сборке: \".torvelund-partial/x\""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    PackSite hostile(site);
    // A valid entry beside the refused one. That it is never requested shows that the paths of the
    // whole pack are checked before the first download.
    hostile.plain("mods/a.jar", "A");
    hostile.rawEntry("zz", cases[i].toml);
    EXPECT_ERROR(sync(hostile.publish("2")), ErrorKind::Other, cases[i].error);
    EXPECT_EQ(site.hits("/pack/mods/a.jar"), 0);
    EXPECT_TRUE(exists("old.txt"));
    EXPECT_EQ(stateText(), before);
  }
}

TEST_F(SyncPackTest, AFileNamedTwiceIsRefusedBeforeAnyDownload) {
  pack.plain("old.txt", "old");
  ASSERT_OK(sync(pack.publish("1")));
  const std::string before = stateText();

  // A plain mods/x.jar and a metafile that also installs mods/X.jar.
  pack.plain("mods/x.jar", "PLAIN");
  // A metafile installs into its own folder, so this one targets mods/X.jar, the plain entry's
  // file in another letter case. The clash can be seen only once the metafile has been read, and
  // must still stop the run before either file is fetched.
  pack.meta("mods/x.toml", "META", {.filename = "X.jar"});
  EXPECT_ERROR(sync(pack.publish("2")), ErrorKind::Other, "плохой путь в сборке: \"mods/X.jar\"");
  EXPECT_EQ(site.hits("/pack/mods/x.jar") + site.hits("/real/X.jar"), 0);
  EXPECT_FALSE(exists("mods/x.jar"));
  EXPECT_TRUE(exists("old.txt"));
  EXPECT_EQ(stateText(), before);
}

TEST_F(SyncPackTest, FailuresBeforeTheGameFolderCreateNothing) {
  pack.plain("a.txt", "A");
  const std::string url = pack.publish();
  // Expected in two cases: a body that does not match the digest in pack.toml, and a digest given
  // in crc32.
  const std::string indexError = "index.toml повреждён (хеш не совпал), попробуйте позже";
  struct Case {
    std::string path;  // what is served in its place
    std::string body;
    // Empty where only the beginning of the message is compared, because its end is worded by the
    // decoder.
    std::string error;
  };
  const auto cases = std::to_array<Case>({
      {"/pack/index.toml", "hash-format = \"sha256\"\n", indexError},
      {"/pack/pack.toml", "version = \"1\"\n", "pack.toml: нет index"},
      {"/pack/pack.toml", "version = 1\n", ""},
      {"/pack/pack.toml", "[index]\nfile = \"index.toml\"\nhash-format = \"crc32\"\nhash = \"x\"\n",
       indexError},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    // Puts back both files, undoing the previous case, before one of them is replaced; each case
    // thus has a single fault.
    pack.publish();
    site.serve(cases[i].path, cases[i].body);
    auto run = sync(url);
    ASSERT_FALSE(run.ok()) << "case " << i;
    if (!cases[i].error.empty()) {
      EXPECT_EQ(run.error().message(), cases[i].error) << "case " << i;
    } else {
      EXPECT_TRUE(run.error().message().starts_with("pack.toml: строка 1: version: "))
          << run.error().message();
    }
    EXPECT_FALSE(pathExists(gameDir)) << "case " << i;
  }

  // An index whose digest matches but which does not decode.
  site.serve("/pack/index.toml", "[[files]\n");
  // The digest is computed from the broken text itself, so the digest check passes and the run
  // fails at decoding.
  site.serve("/pack/pack.toml",
             "[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = \"" +
                 test::sha256("[[files]\n") + "\"\n");
  auto undecodable = sync(url);
  ASSERT_FALSE(undecodable.ok());
  EXPECT_TRUE(undecodable.error().message().starts_with("index.toml: строка 1: "))
      << undecodable.error().message();
  EXPECT_FALSE(pathExists(gameDir));

  site.remove("/pack/pack.toml");
  EXPECT_ERROR(sync(url), ErrorKind::Other,
               "не удалось получить сборку: " + notFound("/pack/pack.toml"));
  // Brings pack.toml back, so that the missing index.toml is the one thing that fails.
  pack.publish();
  site.remove("/pack/index.toml");
  EXPECT_ERROR(sync(url), ErrorKind::Other, "index.toml: " + notFound("/pack/index.toml"));
  EXPECT_FALSE(pathExists(gameDir));
}

TEST_F(SyncPackTest, FailedDownloadLeavesARecoveryStateThatTheNextRunUses) {
  pack.plain("old.txt", "old");
  pack.plain("a.txt", "A");
  ASSERT_OK(sync(pack.publish("1")));

  pack.drop("old.txt");
  pack.plain("b.txt", "B");
  pack.plain("c.txt", "C");
  // The index goes on listing c.txt while the site no longer has it, which makes every attempt end
  // in a 404.
  site.remove("/pack/c.txt");
  const std::string url = pack.publish("2");
  // c.txt gives up only after its retries, long after b.txt is in place.
  EXPECT_ERROR(SyncPack(Context::background(), url, gameDir, nullptr,
                        SyncOptions{.retryStep = std::chrono::milliseconds(100)}),
               ErrorKind::Other, "c.txt: " + notFound("/pack/c.txt"));
  // The first attempt and two retries.
  EXPECT_EQ(site.hits("/pack/c.txt"), 3);

  const packState recovery = state();
  // An empty digest equals no published one, so the next run cannot stop at the quick test and
  // finishes the work. The version stays that of the last complete run.
  EXPECT_EQ(recovery.IndexHash, "");
  EXPECT_EQ(recovery.PackVersion, "1");
  EXPECT_EQ(recovery.Files.count("a.txt"), 1u);
  EXPECT_EQ(recovery.Files.count("b.txt"), 1u);
  EXPECT_EQ(recovery.Files.count("old.txt"), 1u);  // still listed, so it is removed later
  EXPECT_EQ(recovery.Files.count("c.txt"), 0u);
  EXPECT_TRUE(exists("old.txt"));

  site.serve("/pack/c.txt", "C");
  auto next = sync(url);
  ASSERT_OK(next);
  // Only c.txt: b.txt was recorded by the failed run and is not fetched twice. old.txt, still in
  // the recovery state, is removed now.
  EXPECT_EQ(next->Downloaded, 1);
  EXPECT_EQ(next->Removed, 1);
  EXPECT_EQ(site.hits("/pack/b.txt"), 1);
  EXPECT_EQ(site.hits("/pack/a.txt"), 1);
  EXPECT_FALSE(exists("old.txt"));
  EXPECT_EQ(read("c.txt"), "C");
  EXPECT_EQ(state().IndexHash, pack.indexHash());
}

TEST_F(SyncPackTest, ThePlanAndEachRetryAreToldWithTheirReasons) {
  pack.plain("a.txt", "AAAA");
  pack.plain("b.txt", "BB");
  pack.plain("c.txt", "C");
  site.remove("/pack/c.txt");
  const std::string url = pack.publish("5");

  // Guards retries, as onRetry may be called by several download tasks at once.
  std::mutex mu;
  std::vector<PackCheck> checks;
  std::vector<std::string> retries;
  SyncOptions options{.retryStep = std::chrono::milliseconds(1)};
  options.onChecked = [&](const PackCheck& c) { checks.push_back(c); };
  options.onRetry = [&](const std::string& target, int attempt, const Error& why) {
    {
      // The lock covers only the push. It is released before the wait below, so other tasks can
      // still report their retries meanwhile.
      std::lock_guard lock(mu);
      retries.push_back(target + " " + std::to_string(attempt) + " " + why.message());
    }
    // c.txt's last failure ends the phase and cancels what is still running:
    // it waits for a.txt and b.txt, so that the next run has c.txt alone to
    // fetch however the tasks were scheduled.
    if (attempt < 3) return;
    // The wait is bounded, 2000 rounds of 5 ms or about ten seconds, so a file that never arrives
    // fails the expectations below and does not hang the test.
    for (int i = 0; i < 2000 && !(exists("a.txt") && exists("b.txt")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  auto failed = SyncPack(Context::background(), url, gameDir, nullptr, options);
  const std::string why = notFound("/pack/c.txt");
  EXPECT_ERROR(failed, ErrorKind::Other, "c.txt: " + why);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].version, "5");
  EXPECT_FALSE(checks[0].upToDate);
  EXPECT_EQ(checks[0].entries, 3);
  EXPECT_EQ(checks[0].toFetch, 3);
  // Three attempts make two calls: the number is that of the attempt to come, the reason is why
  // the one before it failed.
  EXPECT_EQ(retries, (std::vector<std::string>{"c.txt 2 " + why, "c.txt 3 " + why}));

  site.serve("/pack/c.txt", "C");
  checks.clear();
  auto done = SyncPack(Context::background(), url, gameDir, nullptr, options);
  ASSERT_OK(done);
  // The one byte of "C"; a.txt and b.txt are already in place from the failed run.
  EXPECT_EQ(done->BytesDownloaded, 1);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].toFetch, 1);

  checks.clear();
  auto again = SyncPack(Context::background(), url, gameDir, nullptr, options);
  ASSERT_OK(again);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0].upToDate);
  // The plan is told even when the quick test answers: the entries are still counted, with nothing
  // to fetch.
  EXPECT_EQ(checks[0].entries, 3);
  EXPECT_EQ(checks[0].toFetch, 0);
}

TEST_F(SyncPackTest, DroppedFilesAreRemovedAndMovedOnesKept) {
  pack.plain("x.txt", "X");
  pack.plain("config/y.txt", "Y");
  pack.meta("mods/k.toml", "K", {.filename = "k.jar"});
  ASSERT_OK(sync(pack.publish("1")));
  // In no pack and in no state. Removals go by what the state recorded, so this file must survive.
  write("mods/player-own.jar", "mine");

  // x.txt is dropped; the other two move to new keys with the same targets
  // written in another letter case.
  pack.drop("x.txt");
  pack.drop("config/y.txt");
  pack.drop("mods/k.toml");
  // The old key config/y.txt is gone but its file is still wanted, under CONFIG/Y.TXT. Targets
  // must be compared without regard to letter case before a removal, or on Windows the file just
  // kept would be deleted.
  pack.plain("other/y.txt", "Y", {.alias = "CONFIG/Y.TXT"});
  pack.meta("mods/k2.toml", "K", {.filename = "K.jar", .realPath = "/real/k2.jar"});
  auto run = sync(pack.publish("2"));
  ASSERT_OK(run);
  EXPECT_EQ(run->Removed, 1);
  EXPECT_FALSE(exists("x.txt"));
  EXPECT_TRUE(exists("config/y.txt"));
  EXPECT_TRUE(exists("mods/k.jar"));
  EXPECT_EQ(read("mods/player-own.jar"), "mine");
  EXPECT_EQ(state().Files.count("x.txt"), 0u);
}

TEST_F(SyncPackTest, EntryWhoseTargetChangesGetsTheNewFileAndLosesTheOld) {
  pack.plain("opts.txt", "O", {.alias = "config/old-opts.txt"});
  pack.meta("mods/m.toml", "M1", {.filename = "m-1.jar"});
  ASSERT_OK(sync(pack.publish("1")));

  pack.plain("opts.txt", "O", {.alias = "config/new-opts.txt"});
  pack.meta("mods/m.toml", "M2", {.filename = "m-2.jar"});
  auto run = sync(pack.publish("2"));
  ASSERT_OK(run);
  // One download for each entry, even for opts.txt, whose bytes did not change: the file under the
  // old alias is not moved over. Each old file is then removed, which makes two.
  EXPECT_EQ(run->Downloaded, 2);
  EXPECT_EQ(run->Removed, 2);
  EXPECT_EQ(read("config/new-opts.txt"), "O");
  EXPECT_EQ(read("mods/m-2.jar"), "M2");
  EXPECT_FALSE(exists("config/old-opts.txt"));
  EXPECT_FALSE(exists("mods/m-1.jar"));
  EXPECT_EQ(state().Files.at("opts.txt").Target, "config/new-opts.txt");
  EXPECT_EQ(state().Files.at("mods/m.toml").Target, "mods/m-2.jar");
}

TEST_F(SyncPackTest, ServerOnlyMetafileKeepsItsKeyAndLeavesTheOldFile) {
  pack.meta("mods/s.toml", "S", {.filename = "s.jar"});
  ASSERT_OK(sync(pack.publish("1")));
  ASSERT_TRUE(exists("mods/s.jar"));

  // Written with a capital letter here, unlike "server" in the sample pack; both must count as
  // server-side.
  pack.meta("mods/s.toml", "S", {.filename = "s.jar", .side = "Server"});
  auto run = sync(pack.publish("2"));
  ASSERT_OK(run);
  // The key is still in the index, so the entry is not a dropped one. Its Target becomes empty
  // while the installed jar stays in the folder.
  EXPECT_EQ(run->Removed, 0);
  EXPECT_EQ(run->Downloaded, 0);
  EXPECT_TRUE(exists("mods/s.jar"));
  EXPECT_EQ(state().Files.at("mods/s.toml").Target, "");
}

TEST_F(SyncPackTest, MetafileFailureIsReportedAfterEveryMetafileWasHandled) {
  for (int i = 0; i < 12; ++i) {
    const std::string name = format("m%02d", i);
    pack.meta("mods/" + name + ".toml", "JAR" + name, {.filename = name + ".jar"});
  }
  // Lists m05 with the digest of other bytes, so its metafile arrives but fails the check.
  pack.rawEntry("mods/m05.toml", "[[files]]\nfile = \"mods/m05.toml\"\nhash = \"" +
                                     test::sha256("other") + "\"\nmetafile = true\n");
  pack.plain("z.txt", "Z");
  EXPECT_ERROR(sync(pack.publish()), ErrorKind::Other, "mods/m05.toml: хеш не совпал");
  for (int i = 0; i < 12; ++i) {
    // One request each, m05 included: its failure neither stops the other metafiles nor is
    // retried. The error is returned after them, before any jar or plain file is requested.
    EXPECT_EQ(site.hits(format("/pack/mods/m%02d.toml", i)), 1) << i;
    EXPECT_EQ(site.hits(format("/real/m%02d.jar", i)), 0) << i;
  }
  EXPECT_EQ(site.hits("/pack/z.txt"), 0);
  EXPECT_FALSE(exists(kStateFileName));
  EXPECT_FALSE(pathExists(gameDir));  // a first install that failed before its downloads
}

TEST_F(SyncPackTest, FileThatCannotBeRemovedFailsTheRunAndKeepsTheState) {
  pack.plain("x.txt", "X");
  pack.plain("y.txt", "Y");
  ASSERT_OK(sync(pack.publish("1")));
  const std::string before = stateText();

  // Something the launcher cannot delete stands where x.txt was.
  ASSERT_OK(removePath(game("x.txt")));
  // Makes x.txt a folder with a file in it, which the removal of a single path cannot delete.
  write("x.txt/held", "");
  pack.drop("x.txt");
  const std::string url = pack.publish("2");
  auto run = sync(url);
  ASSERT_FALSE(run.ok());
  EXPECT_TRUE(run.error().message().starts_with("не удалось удалить x.txt (игра запущена?): "))
      << run.error().message();
  // The state still lists x.txt under the old version. Had the new one been saved, no later run
  // would know that the file is to be removed.
  EXPECT_EQ(stateText(), before);

  ASSERT_OK(removePath(game("x.txt/held")));
  auto next = sync(url);
  ASSERT_OK(next);
  // With its contents gone x.txt is an empty folder, which the next run can delete and counts as
  // the removal still due.
  EXPECT_EQ(next->Removed, 1);
  EXPECT_FALSE(exists("x.txt"));
}

TEST_F(SyncPackTest, AFileThatMovesToAnotherSpellingOfItsTargetStays) {
  struct Case {
    std::string oldAlias, newAlias;
  };
  // Every pair names config/x.txt, with a backslash, a doubled slash or a "./" in it.
  const auto cases = std::to_array<Case>({
      {"config\\x.txt", "config/x.txt"},
      {"./config//x.txt", "config\\x.txt"},
      {"config/x.txt", "config/./x.txt"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // A folder of its own for each case, so that no state is left over from the case before; the
    // site is shared.
    test::TempDir fresh;
    const std::string folder = fresh.join("minecraft");
    PackSite first(site);
    first.plain("old/x.txt", "X", {.alias = cases[i].oldAlias});
    ASSERT_OK(SyncPack(Context::background(), first.publish("1"), folder, nullptr));
    // An older launcher recorded the alias exactly as the pack wrote it.
    const std::string statePath = joinPath(folder, kStateFileName);
    packState written = loadState(statePath);
    // The first run has saved the path already put in order, so the spelling under test has to be
    // written into the state by hand.
    written.Files.at("old/x.txt").Target = cases[i].oldAlias;
    ASSERT_OK(saveState(statePath, written));

    PackSite second(site);
    second.plain("new/x.txt", "X", {.alias = cases[i].newAlias});
    auto run = SyncPack(Context::background(), second.publish("2"), folder, nullptr);
    ASSERT_OK(run);
    // The recorded spelling must be put in order before it is compared with the new target.
    // Compared as plain text, config\x.txt would look like a file the pack has dropped, and the
    // file in use would be deleted.
    EXPECT_EQ(run->Removed, 0);
    EXPECT_EQ(fresh.read("minecraft/config/x.txt"), "X");
    const packState saved = loadState(statePath);
    ASSERT_EQ(saved.Files.count("new/x.txt"), 1u);
    EXPECT_EQ(saved.Files.at("new/x.txt").Target, "config/x.txt");
    EXPECT_TRUE(statMatches(fresh.join("minecraft/config/x.txt"), saved.Files.at("new/x.txt")));
  }
}

TEST_F(SyncPackTest, OneFileNamedTwiceInAnySpellingIsRefusedBeforeAnyDownload) {
  pack.plain("mods/Dup.jar", "DUP");
  pack.plain("data/x.bin", "X");
  ASSERT_OK(sync(pack.publish("1")));
  const std::string before = stateText();

  struct Case {
    std::string key, toml, error;
  };
  const std::string xHash = test::sha256("OTHER");
  // The error is the path of the second naming after it was put in order, with its letter case
  // kept: mods/dup.jar and not the installed mods/Dup.jar. The last case holds two entries in one
  // text, whose keys become equal once the backslash is a slash.
  const auto cases = std::to_array<Case>({
      {"other.bin",
       "[[files]]\nfile = \"other.bin\"\nhash = \"" + xHash + "\"\nalias = \"data\\\\x.bin\"\n",
       "data/x.bin"},
      {"./data/x.bin", "[[files]]\nfile = \"./data/x.bin\"\nhash = \"" + xHash + "\"\n",
       "data/x.bin"},
      {"data//x.bin", "[[files]]\nfile = \"data//x.bin\"\nhash = \"" + xHash + "\"\n",
       "data/x.bin"},
      // Installed already: the state vouches for mods/Dup.jar, and still
      // the pack may not name it twice.
      {"mods/dup.jar", "[[files]]\nfile = \"mods/dup.jar\"\nhash = \"" + xHash + "\"\n",
       "mods/dup.jar"},
      {"mods/m.toml",
       "[[files]]\nfile = \"mods/m.toml\"\nhash = \"00\"\nmetafile = true\n"
       "[[files]]\nfile = \"mods\\\\m.toml\"\nhash = \"00\"\nmetafile = true\n",
       "mods/m.toml"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].key);
    PackSite twice(site);
    twice.plain("mods/Dup.jar", "DUP");
    twice.plain("data/x.bin", "X");
    // Not installed yet, so it is the file a run would fetch if it began to download before the
    // check was done.
    twice.plain("new.txt", "NEW");
    twice.rawEntry(cases[i].key, cases[i].toml);
    EXPECT_ERROR(sync(twice.publish("2")), ErrorKind::Other,
                 "плохой путь в сборке: \"" + cases[i].error + "\"");
    EXPECT_EQ(site.hits("/pack/new.txt"), 0);
    EXPECT_EQ(read("data/x.bin"), "X");
    EXPECT_EQ(stateText(), before);
  }
}

TEST_F(SyncPackTest, NamesThatEndLikeTheLaunchersOwnFilesInstallSideBySide) {
  pack.plain("x.bin", "the real file");
  pack.plain("x.bin.part", "a file of the pack");
  pack.plain("x.bin.tmp", "another one");
  // Allowed, though the launcher's own state file and its .tmp name are refused elsewhere in these
  // tests: a name is not reserved merely for beginning like the launcher's.
  pack.plain(".torvelund-state.json.part", "and one more");
  const std::string url = pack.publish();
  auto run = sync(url);
  ASSERT_OK(run);
  EXPECT_EQ(run->Downloaded, 4);
  // If a download were kept beside its target as x.bin.part or x.bin.tmp, these files would
  // overwrite one another. Partial files have a folder of their own, which must be gone after a
  // finished run.
  EXPECT_EQ(read("x.bin"), "the real file");
  EXPECT_EQ(read("x.bin.part"), "a file of the pack");
  EXPECT_EQ(read("x.bin.tmp"), "another one");
  EXPECT_EQ(read(".torvelund-state.json.part"), "and one more");
  EXPECT_FALSE(exists(kPartialFolderName));
  expectStateMatchesFolder();
  auto again = sync(url);
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
}

}  // namespace

namespace test {

// This program's site for the cases both test programs run: a PackSite on
// an in-process site of its own.
std::unique_ptr<SyncSite> openSyncSite(const TempDir& /*dir*/) {
  // Joins the pack to the site it is published on, so that the caller has a single object to hold.
  class OwnSite : public PackSite {
   public:
    // The base is initialised before site_, so *site is used while the parameter still owns it.
    // Moving the pointer does not move the TestSite, and what the base was given stays valid.
    explicit OwnSite(std::unique_ptr<TestSite> site) : PackSite(*site), site_(std::move(site)) {}

   private:
    // Nothing else owns the site; it lives as long as the object handed to the caller.
    std::unique_ptr<TestSite> site_;
  };
  return std::make_unique<OwnSite>(std::make_unique<TestSite>());
}

}  // namespace test
}  // namespace tv
