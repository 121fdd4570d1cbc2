/*
 * Starts a real shell script through startProcess and compares the working folder and arguments it
 * saw with those that were passed. The script runs on its own, so the test learns the outcome from
 * a file the script leaves behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/self_update.h"
#include "base/process.h"
#include "base/text.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// Waits up to a few seconds for a file that another process writes.
std::string awaitFile(const test::TempDir& dir, const std::string& rel) {
  // Waits at most 200 * 25 ms = 5 s. Existence is enough to go by, because the script writes a
  // .tmp file and renames it once it is complete.
  for (int i = 0; i < 200 && !dir.exists(rel); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return dir.read(rel);
}

TEST(StartExecutable, PassesEveryArgumentUnchangedAndKeepsTheWorkingFolder) {
  test::TempDir dir;
  // The new copy: writes its working folder and arguments, one per line.
  dir.write("launcher",
            "#!/bin/sh\nout=\"$1\"; shift\n{ pwd; printf '%s\\n' \"$@\"; } > \"$out.tmp\" && mv "
            "\"$out.tmp\" \"$out\"\n");
  ASSERT_EQ(chmod(dir.join("launcher").c_str(), 0755), 0);

  // The first argument tells the script where to write and is shifted away, so the expected lines
  // start at index 1.
  const std::vector<std::string> args = {dir.join("seen.txt"), "-dir",
                                         "C:\\Users\\Иван\\AppData\\Local\\Torvelund",
                                         "a \"quoted\" value", "--after-update"};
  ASSERT_TRUE(startProcess(dir.join("launcher"), args).ok());

  std::string expected = std::filesystem::current_path().string() + "\n";
  for (size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
  EXPECT_EQ(awaitFile(dir, "seen.txt"), expected);
}

TEST(StartExecutable, MissingProgramIsAnError) {
  test::TempDir dir;
  Status started = startProcess(dir.join("missing"), {"--after-update"});
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(startsWith(started.error().message(), "запуск " + dir.join("missing") + ": "))
      << started.error().message();
}

}  // namespace
}  // namespace tv
