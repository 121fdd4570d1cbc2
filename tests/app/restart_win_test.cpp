/*
 * Tests startProcess and replaceExecutable on Windows with this test program as its own child. A
 * static initializer looks at the command line before the tests run and, if a flag is there, acts
 * as the child and exits. Parent and child share nothing but files: the child writes one, and the
 * parent polls for it.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <shellapi.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/self_update.h"
#include "base/file.h"
#include "base/process.h"
#include "base/text.h"
#include "base/utf.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

constexpr wchar_t kRecordFlag[] = L"--tv-record-args=";
constexpr wchar_t kHoldFlag[] = L"--tv-hold=";

// This test program doubles as the launcher's "new copy": started with
// --tv-record-args=<file> it writes its working folder and the arguments it
// received (as CommandLineToArgvW reads them), one per line, to the file;
// started with --tv-hold=<file> it writes the file and keeps running for a
// second. Either way it ends before any test runs.
[[maybe_unused]] const bool kChildMode = [] {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return false;
  const std::wstring first = count >= 2 ? argv[1] : L"";
  const std::wstring record = kRecordFlag;
  const std::wstring hold = kHoldFlag;
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // argument is the output file's path.
  if (first.rfind(record, 0) == 0) {
    wchar_t cwd[MAX_PATH * 2];
    // On success GetCurrentDirectoryW returns the length without the terminating null, which is
    // just what the wstring constructor needs.
    std::string text = narrow(std::wstring(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd))) + "\n";
    // Skips the program name and the flag itself, so only the arguments under test are recorded.
    for (int i = 2; i < count; ++i) text += narrow(argv[i]) + "\n";
    (void)writeFileAtomic(narrow(first.substr(record.size())), text);
    ExitProcess(0);
  }
  if (first.rfind(hold, 0) == 0) {
    (void)writeFileAtomic(narrow(first.substr(hold.size())), "running");
    // Keeps the image in use long enough for the parent to swap the file while this copy is still
    // running.
    Sleep(1000);
    ExitProcess(0);
  }
  LocalFree(argv);
  return false;
}();

std::string awaitFile(const test::TempDir& dir, const std::string& rel) {
  // Waits at most 600 * 50 ms = 30 s. The child writes atomically, so a file that exists is
  // complete.
  for (int i = 0; i < 600 && !dir.exists(rel); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return dir.read(rel);
}

TEST(StartExecutable, PassesEveryArgumentUnchangedAndKeepsTheWorkingFolder) {
  test::TempDir dir;
  Result<std::string> self = executablePath();
  ASSERT_TRUE(self.ok());

  // These arguments are the hard ones for Windows quoting. In the path with a space, the final
  // backslash would turn the closing quote into a literal one unless it is doubled, and an empty
  // argument vanishes unless it is written as a pair of quotes.
  const std::vector<std::string> args = {"--tv-record-args=" + dir.join("seen.txt"),
                                         "-dir",
                                         "C:\\Users\\Иван Петров\\AppData\\Local\\Torvelund\\",
                                         "a \"quoted\" value",
                                         "",
                                         "trailing\\\\",
                                         "--after-update"};
  ASSERT_TRUE(startProcess(*self, args).ok());

  wchar_t cwd[MAX_PATH * 2];
  std::string expected = narrow(std::wstring(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd))) + "\n";
  for (size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
  EXPECT_EQ(awaitFile(dir, "seen.txt"), expected);
}

TEST(StartExecutable, MissingProgramIsAnError) {
  test::TempDir dir;
  Status started = startProcess(dir.join("missing.exe"), {"--after-update"});
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(startsWith(started.error().message(), "запуск " + dir.join("missing.exe") + ": "))
      << started.error().message();
}

TEST(ReplaceExecutable, SwapsAnExecutableWhileItRuns) {
  test::TempDir dir;
  Result<std::string> self = executablePath();
  ASSERT_TRUE(self.ok());
  Result<std::string> image = readFile(*self);
  ASSERT_TRUE(image.ok());
  const std::string exe = dir.join("Торвелунд/launcher.exe");
  // The copy is this test program, so it understands --tv-hold and can stand in for a running
  // launcher.
  dir.write("Торвелунд/launcher.exe", *image);
  ASSERT_TRUE(startProcess(exe, {"--tv-hold=" + dir.join("running.txt")}).ok());
  // Once the file is there the child is surely running, so the swap below meets an executable in
  // use. Windows lets such a file be renamed but not overwritten or deleted.
  ASSERT_EQ(awaitFile(dir, "running.txt"), "running");

  dir.write("Торвелунд/launcher.exe.new", "the next build");
  Status swapped = replaceExecutable(exe);

  EXPECT_TRUE(swapped.ok()) << swapped.error().message();
  EXPECT_EQ(dir.read("Торвелунд/launcher.exe"), "the next build");
  EXPECT_TRUE(dir.exists("Торвелунд/launcher.exe.old"));
  // The running copy holds its image until it ends; then the folder can go.
  for (int i = 0; i < 200 && pathExists(exe + ".old"); ++i) {
    (void)removePath(exe + ".old");
    // A removal fails while the child still runs, so it is tried again for up to 200 * 50 ms = 10
    // s.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace
}  // namespace tv
