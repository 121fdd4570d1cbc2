#include "pack/recorded_files.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "base/file.h"
#include "base/text.h"
#include "file_times.h"
#include "pack/target.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/thread_budget.h"
#endif

namespace tv {
namespace {

// Enough files that several tasks share the look.
constexpr int kFiles = 1300;

class RecordedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      const std::string target = format("mods/f%04d.jar", i);
      dir_.write(target, "x");
      test::setModTime(dir_.join(target), 1700000000 + i);
      files_[format("mods/f%04d.toml", i)] = stateFile{"h", target, 1, 1700000000 + i};
    }
    files_["mods/server.toml"] = stateFile{"h", "", 0, 0};
  }
  test::TempDir dir_;
  std::map<std::string, stateFile> files_;
};

TEST_F(RecordedFiles, AllUnchanged) { EXPECT_TRUE(recordedFilesUnchanged(files_, dir_.path())); }

TEST_F(RecordedFiles, AnyOneChangedFileFailsTheLook) {
  for (int i : std::to_array({0, 651, kFiles - 1})) {
    const std::string target = format("mods/f%04d.jar", i);
    test::setModTime(dir_.join(target), 1600000000);
    EXPECT_FALSE(recordedFilesUnchanged(files_, dir_.path())) << i;
    test::setModTime(dir_.join(target), 1700000000 + i);
  }
  ASSERT_TRUE(recordedFilesUnchanged(files_, dir_.path()));

  files_["zz-outside.toml"] = stateFile{"h", "../outside.jar", 1, 1700000000};
  EXPECT_FALSE(recordedFilesUnchanged(files_, dir_.path()));
}

// A state file from anywhere may name the launcher's own files, in any
// spelling: such a record fails the look even with its file in place, of
// its recorded size and time.
TEST_F(RecordedFiles, ARecordOfTheLaunchersOwnFilesFailsTheLook) {
  const auto targets = std::to_array<std::string>({
      kStateFileName,
      "config/../.torvelund-state.json.tmp",
      "config\\..\\.torvelund-partial\\x.jar",
      "./.TORVELUND-KEPT.JSON",
      ".torvelund-part\u0130al/x.jar",  // İ folds to i
      ".torvelund-curseforge.json",
  });
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(testing::Message() << i << ": " << targets[i]);
    const std::string written = dir_.join(normalTarget(targets[i]));
    dir_.write(normalTarget(targets[i]), "x");
    test::setModTime(written, 1700000000);
    const stateFile entry{"h", targets[i], 1, 1700000000};
    ASSERT_TRUE(statMatches(written, entry));
    files_["zz-own.toml"] = entry;
    EXPECT_FALSE(recordedFilesUnchanged(files_, dir_.path()));
  }
}

#ifndef _WIN32
// A system that refuses the helper tasks: the calling thread looks at their
// shares too.
TEST_F(RecordedFiles, FewerThreadsThanTasksStillLookAtEveryFile) {
  const std::string last = format("mods/f%04d.jar", kFiles - 1);
  for (int budget : {0, 1}) {
    SCOPED_TRACE(testing::Message() << budget << " threads");
    test::ThreadBudget only(budget);
    EXPECT_TRUE(recordedFilesUnchanged(files_, dir_.path()));
    test::setModTime(dir_.join(last), 1600000000);
    EXPECT_FALSE(recordedFilesUnchanged(files_, dir_.path()));
    test::setModTime(dir_.join(last), 1700000000 + kFiles - 1);
  }
}
#endif

// The early look hands over what loadState and the look give, once.
TEST_F(RecordedFiles, AnEarlyLookIsTheStateAndTheLookOfItsTime) {
  const packState state{"1.0", "idx", {}, files_};
  ASSERT_OK(saveState(dir_.join(kStateFileName), state));

  LookAhead look(dir_.path());
  auto found = look.take(dir_.path());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->state.IndexHash, "idx");
  ASSERT_EQ(found->state.Files.size(), files_.size());
  EXPECT_EQ(found->state.Files.at("mods/f0651.toml").ModTime, 1700000651);
  EXPECT_TRUE(found->filesUnchanged);
  EXPECT_FALSE(look.take(dir_.path()));

  test::setModTime(dir_.join("mods/f0651.jar"), 1600000000);
  LookAhead changed(dir_.path());
  found = changed.take(dir_.path());
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->filesUnchanged);

  // Asked for another folder, or after it grew stale: none, and the caller looks itself.
  EXPECT_FALSE(LookAhead(dir_.path()).take(dir_.join("mods")));
  EXPECT_FALSE(LookAhead(dir_.path(), std::chrono::milliseconds(0)).take(dir_.path()));
}

TEST(RecordedFilesSmall, FewFilesAreLookedAtToo) {
  test::TempDir dir;
  dir.write("config/a.txt", "abc");
  auto info = statPath(dir.join("config/a.txt"));
  ASSERT_OK(info);
  std::map<std::string, stateFile> files{
      {"config/a.txt", stateFile{"h", "config/a.txt", 3, info->mtime}}};
  EXPECT_TRUE(recordedFilesUnchanged(files, dir.path()));
  files["config/b.txt"] = stateFile{"h", "config/b.txt", 3, info->mtime};
  EXPECT_FALSE(recordedFilesUnchanged(files, dir.path()));
}

}  // namespace
}  // namespace tv
