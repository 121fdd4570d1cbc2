/*
 * Runs the steps of a pack sync against a local test site and a temporary game folder: a plan
 * sorts index entries into downloads, metafile tasks and files already right, metafiles resolve
 * into further downloads, and downloads end as state records. Single calls are tested for retries,
 * resuming, cancelling and error text, and whole phases for their worker pools, progress reports
 * and failure handling. The step length passed to a download scales its waits, so most tests pass
 * a millisecond or so, and a long step is used where the wait itself is under test.
 */
#include "pack/download_phase.h"
#include "pack/meta_phase.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "base/file.h"
#include "base/text.h"
#include "net/http.h"
#include "pack/plan.h"
#include "pack/target.h"
#include "pack_site.h"
#include "recorder.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/thread_budget.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using test::sha256;

// Builds the part of the exact error text that follows the file name; the host comes from the site
// because each test site has its own address.
std::string notFound(const test::TestSite& site, const std::string& path) {
  return site.host() + path + ": ответ 404";
}

// The key and the target are the same text, while the index hash is a made-up "ih-" value that
// differs from the content's digest, so a test can tell which of the two hashes reached the
// record. The address is built whether or not the site serves it; an unserved one gives the 404
// tests their failure.
job jobFor(const test::TestSite& site, const std::string& target, const std::string& body) {
  return job{target, "ih-" + target, target, site.url("/files/" + target), "sha256", sha256(body)};
}

TEST(DownloadJob, RetriesAndCountsTheBytesOfEveryAttempt) {
  test::TestSite site;
  test::TempDir dir;
  const std::string body = "the right content";
  std::atomic<int> attempts{0};
  // The damaged copies have the right length, so the digest alone can reject them. The counter is
  // atomic because the handler runs on the site's threads.
  site.handle("/files/mods/r.jar", [&](const httplib::Request&, httplib::Response& res) {
    // Two damaged copies of the same length, then the right one.
    res.set_content(++attempts < 3 ? std::string(body.size(), 'x') : body,
                    "application/octet-stream");
  });
  std::atomic<int64_t> bytes{0};
  const auto started = Clock::now();
  auto got = downloadJob(
      Context::background(), dir.path(), [&](int64_t n) { bytes += n; },
      jobFor(site, "mods/r.jar", body), 30ms);
  ASSERT_OK(got);
  // With a 30 ms step the waits are 30 and 60 ms. Jitter adds to a wait and does not shorten it,
  // so 90 ms is a firm lower bound.
  EXPECT_GE(Clock::now() - started, 90ms);  // waits of 1 and 2 steps
  // The body is 17 bytes and each damaged copy was received whole, so the callback adds up to 51.
  // A rejected copy's bytes are not taken back.
  EXPECT_EQ(bytes.load(), 3 * static_cast<int64_t>(body.size()));
  EXPECT_EQ(got->IndexHash, "ih-mods/r.jar");
  EXPECT_EQ(got->Target, "mods/r.jar");
  EXPECT_EQ(got->Size, static_cast<int64_t>(body.size()));
  // The record must carry the time the file system reports for the finished file, since later
  // looks compare the two to decide whether the file is unchanged.
  EXPECT_EQ(got->ModTime, statPath(dir.join("mods/r.jar"))->mtime);
  EXPECT_EQ(dir.read("mods/r.jar"), body);
}

TEST(DownloadJob, GivesUpAfterThreeAttemptsNamingTheFile) {
  test::TestSite site;
  test::TempDir dir;
  auto got = downloadJob(Context::background(), dir.path(), nullptr,
                         jobFor(site, "mods/gone.jar", "x"), 1ms);
  // The error starts with the last part of the target, "gone.jar", and not with "mods/gone.jar".
  EXPECT_ERROR(got, ErrorKind::Other, "gone.jar: " + notFound(site, "/files/mods/gone.jar"));
  EXPECT_EQ(site.hits("/files/mods/gone.jar"), 3);
  EXPECT_FALSE(dir.exists("mods/gone.jar"));
  EXPECT_FALSE(dir.exists("mods/gone.jar.part"));

  // An entry without any hash format never passes: nothing is fetched.
  job noFormat = jobFor(site, "mods/e.jar", "x");
  noFormat.hashFmt = "";
  got = downloadJob(Context::background(), dir.path(), nullptr, noFormat, 1ms);
  EXPECT_ERROR(got, ErrorKind::Other, "e.jar: неизвестный формат хеша \"\"");
  EXPECT_EQ(site.hits("/files/mods/e.jar"), 0);

  // A target that climbs out of the game folder is refused with the whole target quoted, where the
  // errors above give just the file name.
  job hostile = jobFor(site, "../out.jar", "x");
  got = downloadJob(Context::background(), dir.path(), nullptr, hostile, 1ms);
  EXPECT_ERROR(got, ErrorKind::Other, "плохой путь в сборке: \"../out.jar\"");
}

TEST(DownloadJob, CancellingDuringTheWaitEndsAtOnce) {
  test::TestSite site;
  test::TempDir dir;
  auto ctx = Context::withCancel(Context::background());
  // The first request gets its 404 well inside 100 ms, so the cancellation lands in the 10 s wait
  // before the second attempt.
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    ctx->cancel();
  });
  const auto started = Clock::now();
  auto got = downloadJob(ctx, dir.path(), nullptr, jobFor(site, "a.jar", "x"), 10s);
  // Joined before the checks, because the thread uses ctx by reference and destroying a joinable
  // std::thread ends the process.
  canceller.join();
  EXPECT_ERROR(got, ErrorKind::Cancelled, kCancelledText);
  // The full wait would take at least 10 s, so ending within 5 s shows that it was interrupted.
  // The single hit below shows that no attempt followed.
  EXPECT_LT(Clock::now() - started, 5s);
  EXPECT_EQ(site.hits("/files/a.jar"), 1);
}

TEST(DownloadJob, ACutFileIsCompletedWithOnlyTheMissingBytes) {
  test::TestSite site;
  test::TempDir dir;
  constexpr int64_t kSize = 20 * kMiB;
  constexpr int64_t kCut = 15 * kMiB;
  // The first answer breaks off after 15 MiB and the second is sound. Resuming brings the site's
  // total to 15 + 5 = 20 MiB; fetching the file again from its start would make it 35.
  site.serveFile("/files/mods/big.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  const std::string body = test::patternData(kSize);
  std::atomic<int64_t> bytes{0};
  auto got = downloadJob(
      Context::background(), dir.path(), [&](int64_t n) { bytes += n; },
      jobFor(site, "mods/big.jar", body), 1ms);
  ASSERT_OK(got);
  EXPECT_EQ(site.hits("/files/mods/big.jar"), 2);
  EXPECT_EQ(site.lastHeader("/files/mods/big.jar", "Range"), "bytes=" + std::to_string(kCut) + "-");
  EXPECT_EQ(site.bytesSent("/files/mods/big.jar"), kSize);
  EXPECT_EQ(bytes.load(), kSize);  // progress counts every byte once, never backwards
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of 20 MiB.
  EXPECT_TRUE(dir.read("mods/big.jar") == body);
  EXPECT_FALSE(dir.exists("mods/big.jar.part"));
  EXPECT_FALSE(dir.exists("mods/big.jar.part.resume"));
}

// A small file is not worth a resume record: a cut one is fetched whole again.
TEST(DownloadJob, ACutSmallFileIsFetchedWholeAgain) {
  test::TestSite site;
  test::TempDir dir;
  constexpr int64_t kSize = 100000;
  constexpr int64_t kCut = 60000;
  site.serveFile("/files/a.jar", {.size = kSize, .faulty = 1, .cutAfter = kCut});
  const std::string body = test::patternData(kSize);
  auto got =
      downloadJob(Context::background(), dir.path(), nullptr, jobFor(site, "a.jar", body), 1ms);
  ASSERT_OK(got);
  EXPECT_EQ(site.hits("/files/a.jar"), 2);
  EXPECT_EQ(site.lastHeader("/files/a.jar", "Range"), "");
  // The first 60000 bytes are thrown away and all 100000 are sent again, 160000 in total. This
  // also shows that bytesSent adds up over the attempts.
  EXPECT_EQ(site.bytesSent("/files/a.jar"), kCut + kSize);
  EXPECT_TRUE(dir.read("a.jar") == body);
  // The folder for partial files may be absent or empty; either way nothing of the cut attempt is
  // left.
  auto left = listFolder(dir.join(kPartialFolderName));
  EXPECT_TRUE(!left || left->empty());
}

TEST(DownloadJob, AStalledAttemptEndsWithinTheBoundAndTheNextCompletesTheFile) {
  TransferLimits bounds;
  // The limit travels in the context. It ends an attempt that receives nothing for 300 ms, which
  // is what happens here after the first 1000 bytes.
  bounds.idle = 300ms;
  const ContextPtr ctx = Context::withTransferLimits(Context::background(), bounds);
  test::TestSite site;
  test::TempDir dir;
  site.serveFile("/files/a.jar", {.size = 300000, .faulty = 1, .stallAfter = 1000});
  auto got =
      downloadJob(ctx, dir.path(), nullptr, jobFor(site, "a.jar", test::patternData(300000)), 1ms);
  ASSERT_OK(got);
  EXPECT_EQ(site.hits("/files/a.jar"), 2);
  // The second attempt sends the 299000 bytes after the first 1000. A full refetch would give
  // 301000, so this file, unlike the 100000-byte one above, was resumed.
  EXPECT_EQ(site.bytesSent("/files/a.jar"), 300000);
}

TEST(DownloadJob, ALeftoverOfFailedAttemptsIsNotLeftInTheGameFolder) {
  test::TestSite site;
  test::TempDir dir;
  // Three faulty answers use up all three attempts, so no sound one ever completes the file.
  site.serveFile("/files/a.jar", {.size = 300000, .faulty = 3, .cutAfter = 1000});
  auto got = downloadJob(Context::background(), dir.path(), nullptr,
                         jobFor(site, "a.jar", test::patternData(300000)), 1ms);
  ASSERT_FALSE(got.ok());
  // Searching backwards from position 0 is a starts-with test. The reason that follows the address
  // is left open.
  EXPECT_EQ(got.error().message().rfind("a.jar: запрос " + site.url("/files/a.jar") + ": ", 0), 0u)
      << got.error().message();
  EXPECT_EQ(site.hits("/files/a.jar"), 3);
  EXPECT_FALSE(dir.exists("a.jar.part"));
  EXPECT_FALSE(dir.exists("a.jar.part.resume"));
}

TEST(DownloadJob, RetryAfterIsWaitedForUpToItsCap) {
  test::TestSite site;
  test::TempDir dir;
  const std::string body = test::patternData(1000);
  // Asked for an hour, waited for 30 steps.
  site.serveFile("/files/capped.jar", {.size = 1000, .busy = 1, .retryAfter = "3600"});
  auto capped = downloadJob(Context::background(), dir.path(), nullptr,
                            jobFor(site, "capped.jar", body), 1ms);
  // At a 1 ms step the cap is 30 ms plus jitter; without it this call would wait for an hour.
  ASSERT_OK(capped);
  EXPECT_EQ(site.hits("/files/capped.jar"), 2);

  // Asked for 2 s at a step of 100 ms: no second request half a second
  // later, and the wait ends with the context.
  site.serveFile("/files/busy.jar", {.size = 1000, .busy = 1, .retryAfter = "2"});
  auto ctx = Context::withCancel(Context::background());
  std::optional<Result<stateFile>> got;
  // This local hides the type job for the rest of the test. The step of 100 ms puts the cap at 3
  // s, so the server's 2 s stands uncut.
  std::thread job([&] {
    got.emplace(downloadJob(ctx, dir.path(), nullptr, jobFor(site, "busy.jar", body), 100ms));
  });
  while (site.hits("/files/busy.jar") == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(500ms);
  // The ordinary first wait would be 100 to 125 ms, so a client that ignored the server's figure
  // would have asked again by now.
  EXPECT_EQ(site.hits("/files/busy.jar"), 1);
  ctx->cancel();
  // The thread writes got without a lock; joining it first is what makes reading the result below
  // sound.
  job.join();
  EXPECT_ERROR(*got, ErrorKind::Cancelled, kCancelledText);
}

TEST(RetryWait, StepsOrTheServersWaitCappedWithALittleJitter) {
  struct Case {
    // Counted from 1: the number of the attempt that has just failed.
    int attempt;
    std::optional<Clock::duration> server;
    // The shortest wait allowed; jitter may add up to a quarter of it.
    Clock::duration base;
  };
  // With a 2 s step, attempts 1 and 2 wait 2 and 4 s. A server's figure replaces the step, even
  // when it is zero, and an hour is cut to 30 steps, 60 s.
  const auto cases = std::to_array<Case>({
      {1, std::nullopt, 2s},
      {2, std::nullopt, 4s},
      {1, 10s, 10s},
      {2, 0s, 0s},
      {1, 1h, 60s},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::set<Clock::rep> seen;
    // The jitter is random, so the range is checked over many draws: a base of 2 s must stay
    // within 2 and 2.5 s.
    for (int k = 0; k < 50; ++k) {
      Clock::duration wait = retryWait(cases[i].attempt, 2s, cases[i].server);
      EXPECT_GE(wait, cases[i].base);
      EXPECT_LE(wait, cases[i].base + cases[i].base / 4);
      seen.insert(wait.count());
    }
    // A quarter of zero is zero, so a zero wait has no jitter to vary; any other base must give at
    // least two different values.
    if (cases[i].base > 0s) {
      EXPECT_GT(seen.size(), 1u);
    }
  }
}

TEST(DownloadPhase, FirstFailureCancelsTheRestAndIsWhatItReports) {
  // Every download at once is answered at once.
  test::TestSite site(test::TestSite::Options{.threads = kWideDownloadWorkers + 2});
  test::TempDir dir;
  JobList jobs;
  jobs.push_back(jobFor(site, "a-fails.jar", "x"));  // 404
  // Every other worker holds a running download that only the cancellation ends.
  const int stalled = kWideDownloadWorkers - 1;
  for (int i = 0; i < stalled; ++i) {
    const std::string name = format("b%d.jar", i);
    site.stall("/files/" + name, 1000, 20s);
    jobs.push_back(jobFor(site, name, "never"));
  }
  for (int i = 0; i < 10; ++i) {
    const std::string name = format("c%d.jar", i);
    site.serve("/files/" + name, name);
    jobs.push_back(jobFor(site, name, name));
  }
  std::map<std::string, stateFile> files;
  test::ProgressRecorder recorder;
  const auto started = Clock::now();
  auto outcome =
      runDownloadPhase(Context::background(), jobs, dir.path(), recorder.fn(), files, 50ms);
  // The stalled jobs are set for 20 s, so ending sooner shows that they were cancelled and not
  // waited out.
  EXPECT_LT(Clock::now() - started, 10s);
  EXPECT_ERROR(outcome.status, ErrorKind::Other,
               "a-fails.jar: " + notFound(site, "/files/a-fails.jar"));
  // A worker that starts after the failure takes nothing.
  EXPECT_GE(outcome.finished, 1);
  EXPECT_LE(outcome.finished, 1 + stalled);
  // No record is written although finished is at least 1: that count covers jobs that ended in
  // failure as well.
  EXPECT_TRUE(files.empty());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(site.hits(format("/files/c%d.jar", i)), 0) << i;
  for (const Progress& p : recorder.reports()) {
    EXPECT_EQ(p.Phase, "Скачиваю обновление…");
    // The total covers the whole list from the first report on, including jobs that no worker
    // takes.
    EXPECT_EQ(p.All, 1 + stalled + 10);
  }
}

TEST(DownloadPhase, RunsEveryJobAndReportsFromManyTasks) {
  test::TestSite site;
  test::TempDir dir;
  JobList jobs;
  int64_t total = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string name = format("mods/f%02d.jar", i);
    // Lengths run from 1000 to 4900 bytes, 118000 in total. Letters repeat after 26 files but
    // lengths do not, so no two bodies are equal.
    const std::string body(1000 + i * 100, static_cast<char>('a' + i % 26));
    total += static_cast<int64_t>(body.size());
    site.serve("/files/" + name, body);
    jobs.push_back(jobFor(site, name, body));
  }
  std::map<std::string, stateFile> files;
  test::ProgressRecorder recorder;
  auto outcome =
      runDownloadPhase(Context::background(), jobs, dir.path(), recorder.fn(), files, 1ms);
  ASSERT_OK(outcome.status);
  EXPECT_EQ(outcome.finished, 40);
  EXPECT_EQ(files.size(), 40u);
  // Reports from several workers can arrive out of order, so the end state is read from the
  // highest values and not from the last report.
  int maxDone = 0;
  int maxSized = 0;
  int64_t maxBytes = 0;
  int64_t maxKnown = 0;
  for (const Progress& p : recorder.reports()) {
    maxDone = std::max(maxDone, p.Done);
    maxSized = std::max(maxSized, p.Sized);
    maxBytes = std::max(maxBytes, p.BytesDone);
    maxKnown = std::max(maxKnown, p.BytesAll);
    // The lengths the responses told join the total before their bytes count.
    EXPECT_LE(p.Sized, 40);
    if (p.Sized > 0) {
      EXPECT_LE(p.BytesDone, p.BytesAll);
    }
    // The message is the bare file name, without "mods/".
    EXPECT_TRUE(p.CurrentMsg.starts_with("f") && p.CurrentMsg.ends_with(".jar")) << p.CurrentMsg;
  }
  EXPECT_EQ(maxDone, 40);
  EXPECT_EQ(maxSized, 40);
  EXPECT_EQ(maxBytes, total);
  EXPECT_EQ(maxKnown, total);
}

TEST(MetaPhase, ResolvesEveryTaskAndCountsTasksStarted) {
  test::TestSite site;
  test::PackSite pack(site);
  test::TempDir dir;
  std::vector<metaTask> tasks;
  for (int i = 0; i < 30; ++i) {
    const std::string key = format("mods/m%02d.toml", i);
    // The real files are not served and "00" is no real digest. Resolving succeeds all the same,
    // because this phase turns a metafile into a job without fetching what it points at.
    const std::string doc = format(
        "filename = \"m%02d.jar\"\n[download]\nurl = \"%s\"\nhash-format = \"sha1\"\nhash = "
        "\"00\"\n",
        i, site.url(format("/real/m%02d.jar", i)).c_str());
    site.serve("/pack/" + key, doc);
    tasks.push_back(metaTask{key, sha256(doc), "sha256"});
  }
  // Makes the digest expected for one document wrong while the document itself stays good.
  tasks[7].hash = "bad";
  JobList jobs;
  std::map<std::string, stateFile> files;
  test::ProgressRecorder recorder;
  auto failed = runMetaPhase(Context::background(), tasks, site.url("/pack/index.toml"), dir.path(),
                             recorder.fn(), jobs, files);
  EXPECT_ERROR(failed, ErrorKind::Other, "mods/m07.toml: хеш не совпал");
  // One bad task does not stop the others, so 30 - 1 = 29 jobs are made. The download phase, in
  // contrast, stops at its first failure.
  EXPECT_EQ(jobs.size(), 29u);
  EXPECT_TRUE(files.empty());
  std::vector<int> done;
  for (const Progress& p : recorder.reports()) {
    EXPECT_EQ(p.Phase, "Сверяю моды…");
    EXPECT_EQ(p.All, 30);
    done.push_back(p.Done);
  }
  // Workers report in any order. After sorting, each number from 1 to 30 must appear exactly once,
  // the failed task's included.
  std::sort(done.begin(), done.end());
  std::vector<int> want(30);
  for (int i = 0; i < 30; ++i) want[i] = i + 1;
  EXPECT_EQ(done, want);
}

// A system that gives fewer threads than the pools ask for: the workers it
// gives (or, with none, the calling thread) do the whole phase.
TEST(Phases, FewerThreadsThanWorkersStillDoEveryTask) {
  test::TestSite site;
  std::vector<metaTask> tasks;
  for (int i = 0; i < 12; ++i) {
    const std::string key = format("mods/m%02d.toml", i);
    const std::string body = format("jar %02d", i);
    const std::string doc = format(
        "filename = \"m%02d.jar\"\n[download]\nurl = \"%s\"\nhash-format = \"sha256\"\nhash = "
        "\"%s\"\n",
        i, site.url(format("/real/m%02d.jar", i)).c_str(), sha256(body).c_str());
    site.serve("/pack/" + key, doc);
    site.serve(format("/real/m%02d.jar", i), body);
    tasks.push_back(metaTask{key, sha256(doc), "sha256"});
  }
  // The site's own threads and the process's deadline thread start before
  // any budget does.
  (void)fetchBytes(Context::background(), site.url("/warm-up"), 100);

  for (int budget : {0, 2}) {
    SCOPED_TRACE(testing::Message() << budget << " threads");
    // A new folder and new lists for each budget; otherwise the second round would find the first
    // one's files in place and have nothing to download.
    test::TempDir game;
    JobList jobs;
    std::map<std::string, stateFile> checked, downloaded;
    Status failed;
    DownloadOutcome outcome;
    {
      // The budget ends with its block, so each phase starts with a full one and the checks run
      // without a limit.
      test::ThreadBudget only(budget);
      failed = runMetaPhase(Context::background(), tasks, site.url("/pack/index.toml"), game.path(),
                            nullptr, jobs, checked);
    }
    {
      test::ThreadBudget only(budget);
      outcome =
          runDownloadPhase(Context::background(), jobs, game.path(), nullptr, downloaded, 1ms);
    }
    ASSERT_OK(failed);
    EXPECT_EQ(jobs.size(), 12u);
    ASSERT_OK(outcome.status);
    EXPECT_EQ(outcome.finished, 12);
    EXPECT_EQ(downloaded.size(), 12u);
    EXPECT_EQ(game.read("mods/m07.jar"), "jar 07");
  }
}

// The plan's looks and reads on its own tasks, or on the caller's when the
// system gives none: right files recorded as they were looked at, wrong and
// unreadable ones downloaded, metafiles resolved in the index's order, and
// of two refused paths the first in the index's order reported.
TEST(PlanSync, LooksAtEveryEntryWithAnyNumberOfTasks) {
  test::TempDir dir;
  indexToml index;
  index.HashFormat = "sha256";
  std::vector<std::string> wrong, metafiles;
  std::map<std::string, FileInfo> looked;
  for (int i = 0; i < 30; ++i) {
    const std::string target = format("config/c%02d.txt", i);
    const std::string body = format("body %02d", i);
    // Indexes 6, 13, 20 and 27 become metafiles. Their documents exist nowhere, since the plan
    // just lists them as tasks.
    if (i % 7 == 6) {
      const std::string key = format("mods/m%02d.pw.toml", i);
      index.Files.push_back(IndexFile{key, sha256(key), "", true, false, ""});
      metafiles.push_back(key);
      continue;
    }
    index.Files.push_back(IndexFile{target, sha256(body), "", false, false, ""});
    // "changed" is as long as "body 00", so size cannot give a wrong file away and its content has
    // to be read.
    dir.write(target, i % 3 == 0 ? "changed" : body);
    const std::string path = dir.join(target);
    auto info = statPath(path);
    ASSERT_OK(info);
    // Kept from before the plan runs, to check later that the plan records this same size and
    // time.
    looked[target] = *info;
    if (i == 4) ASSERT_OK(removePath(path));  // gone before it is looked at
    // The wrong ones are 0, 3, 9, 12, 15, 18, 21, 24 and the removed 4. Indexes 6 and 27 also
    // divide by 3 but are metafiles and do not get here.
    if (i % 3 == 0 || i == 4) wrong.push_back(target);
  }
  // Nothing is requested from this address; entry keys are resolved against it to form the job
  // addresses.
  const std::string indexURL = "http://x/pack/index.toml";
  const PlanFolder folder{dir.path(), false};
  // With no state every file is read as it is looked at; with one, after the looks.
  const std::map<std::string, stateFile> none;
  // This record matches neither the hash, the size nor the time of c01.txt, so the file must be
  // read and its record replaced.
  const std::map<std::string, stateFile> stale = {
      {"config/c01.txt", stateFile{"old", "config/c01.txt", 1, 1}}};
  for (const auto* old : {&none, &stale}) {
    for (int budget : {-1, 0, 2}) {
      SCOPED_TRACE(testing::Message() << budget << " threads, state of " << old->size());
      std::optional<test::ThreadBudget> only;
      // A budget of -1 leaves the threads unlimited.
      if (budget >= 0) only.emplace(budget);
      auto made = planSync(Context::background(), index, indexURL, folder, *old);
      only.reset();
      ASSERT_OK(made);
      // Jobs may be gathered in any order. Two-digit names make key order equal index order, so
      // the sorted list can be compared with wrong; the metafile tasks are compared unsorted
      // because their order is promised.
      made->jobs.sortByKey();
      std::vector<std::string> downloads;
      for (const job& j : made->jobs) {
        downloads.push_back(j.target);
        EXPECT_EQ(j.url, "http://x/pack/" + j.key);
      }
      EXPECT_EQ(downloads, wrong);
      std::vector<std::string> resolved;
      for (const metaTask& t : made->tasks) resolved.push_back(t.key);
      EXPECT_EQ(resolved, metafiles);
      // 30 entries less 9 downloads and 4 metafiles leave 17 records.
      EXPECT_EQ(made->files.size(), index.Files.size() - wrong.size() - metafiles.size());
      const stateFile& kept = made->files.at("config/c01.txt");
      EXPECT_EQ(kept.IndexHash, sha256("body 01"));
      EXPECT_EQ(kept.Size, looked.at("config/c01.txt").size);
      EXPECT_EQ(kept.ModTime, looked.at("config/c01.txt").mtime);

      indexToml hostile = index;
      hostile.Files[19].File = "../c19";
      hostile.Files[5].File = "../c05";
      EXPECT_ERROR(planSync(Context::background(), hostile, indexURL, folder, *old),
                   ErrorKind::Other, "плохой путь в сборке: \"../c05\"");
    }
  }

  // An ended context reads nothing, and still reports a refused path.
  auto ctx = Context::withCancel(Context::background());
  ctx->cancel();
  auto made = planSync(ctx, index, indexURL, folder, {});
  // The plan is OK but empty, so an OK result alone does not show that the folder was looked at.
  ASSERT_OK(made);
  EXPECT_TRUE(made->jobs.empty());
  EXPECT_TRUE(made->files.empty());
  indexToml hostile = index;
  // A path with a drive letter is refused on every platform, and the last entry shows that the
  // path check runs through the whole index.
  hostile.Files[29].File = "C:/c29";
  EXPECT_ERROR(planSync(ctx, hostile, indexURL, folder, {}), ErrorKind::Other,
               "плохой путь в сборке: \"C:/c29\"");
}

TEST(ResolveMeta, DecidesFromTheMetafile) {
  test::TestSite site;
  test::TempDir dir;
  dir.write("mods/have.jar", "HAVE");
  const std::string have = sha256("HAVE");
  const std::string indexURL = site.url("/pack/index.toml");
  const std::string realURL = site.url("/real/x.jar");
  // The extra keys must come before [download], as TOML gives keys after a table header to that
  // table. Each document carries the digest of "HAVE", so the file name decides whether a matching
  // file is already there.
  auto doc = [&](const std::string& filename, const std::string& extra) {
    return "filename = \"" + filename + "\"\n" + extra + "[download]\nurl = \"" + realURL +
           "\"\nhash-format = \"sha256\"\nhash = \"" + have + "\"\n";
  };
  enum class Want { Job, Entry, Error };
  struct Case {
    std::string document;
    Want want;
    std::string detail;  // the job's target, the entry's target, or the error
    std::string format = "sha256";
  };
  // The file name is taken relative to the metafile's folder: x-1.jar is absent from mods and
  // becomes a job, while have.jar matches and becomes an entry. A server-only file gives an entry
  // with an empty target, whatever the letter case of its side.
  const auto cases = std::to_array<Case>({
      {doc("x-1.jar", ""), Want::Job, "mods/x-1.jar"},
      {doc("have.jar", "side = \"client\"\n"), Want::Entry, "mods/have.jar"},
      {doc("have.jar", "side = \"Server\"\n"), Want::Entry, ""},
      {doc("", ""), Want::Error, "mods/m.toml: плохое имя файла"},
      {doc("../x", ""), Want::Error, "mods/m.toml: плохое имя файла"},
      {doc("a/b", ""), Want::Error, "mods/m.toml: плохое имя файла"},
      {doc("C:x", ""), Want::Error, "mods/m.toml: плохое имя файла"},
      {"filename = \"x.jar\"\n", Want::Error, "mods/m.toml: нет ссылки на скачивание"},
      {doc("x.jar", ""), Want::Error, "mods/m.toml: хеш не совпал", ""},
      {"filename = 3\n", Want::Error, "mods/m.toml: строка 1: filename: "},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    site.serve("/pack/mods/m.toml", c.document);
    // The digest is taken from the served document, so it is right in every case. The one with an
    // empty format still reports a mismatch, where downloadJob names the unknown format.
    auto got = resolveMeta(Context::background(), indexURL, dir.path(),
                           metaTask{"mods/m.toml", sha256(c.document), c.format});
    if (c.want == Want::Error) {
      ASSERT_FALSE(got.ok()) << "case " << i;
      EXPECT_TRUE(got.error().message().starts_with(c.detail))
          << "case " << i << ": " << got.error().message();
      continue;
    }
    ASSERT_TRUE(got.ok()) << "case " << i << ": " << got.error().message();
    if (c.want == Want::Job) {
      ASSERT_TRUE(got->download.has_value()) << "case " << i;
      // A success holds either a download or an entry, not both.
      EXPECT_FALSE(got->entry.has_value()) << "case " << i;
      EXPECT_EQ(got->download->target, c.detail);
      EXPECT_EQ(got->download->url, realURL);
      EXPECT_EQ(got->download->indexHash, sha256(c.document));
      EXPECT_EQ(got->download->hash, have);
    } else {
      ASSERT_TRUE(got->entry.has_value()) << "case " << i;
      EXPECT_FALSE(got->download.has_value()) << "case " << i;
      EXPECT_EQ(got->entry->Target, c.detail) << "case " << i;
      EXPECT_EQ(got->entry->IndexHash, sha256(c.document)) << "case " << i;
      // "HAVE" is 4 bytes; a server-only entry has no file here and records 0.
      EXPECT_EQ(got->entry->Size, c.detail.empty() ? 0 : 4) << "case " << i;
    }
  }
  // Even a request for an unserved path counts as a hit, so zero shows that existing files were
  // judged from disk alone.
  EXPECT_EQ(site.hits("/real/x.jar"), 0);
}

}  // namespace
}  // namespace tv
