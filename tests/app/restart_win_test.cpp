#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/self_update.h"
#include "base/file.h"
#include "base/text.h"
#include "base/utf.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

constexpr wchar_t kRecordFlag[] = L"--tv-record-args=";

// When this test program is started as the "new copy", it writes the
// arguments it received (as CommandLineToArgvW reads them, one per line) and
// its working folder to the named file, then ends before any test runs.
[[maybe_unused]] const bool kRecordedArguments = [] {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return false;
  const std::wstring flag = kRecordFlag;
  if (count < 2 || std::wstring(argv[1]).rfind(flag, 0) != 0) {
    LocalFree(argv);
    return false;
  }
  const std::string out = narrow(std::wstring(argv[1]).substr(flag.size()));
  wchar_t cwd[MAX_PATH * 2];
  std::string text = narrow(std::wstring(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd))) + "\n";
  for (int i = 2; i < count; ++i) text += narrow(argv[i]) + "\n";
  LocalFree(argv);
  (void)writeFileAtomic(out, text);
  ExitProcess(0);
}();

std::string awaitFile(const test::TempDir& dir, const std::string& rel) {
  for (int i = 0; i < 600 && !dir.exists(rel); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return dir.read(rel);
}

TEST(StartExecutable, PassesEveryArgumentUnchangedAndKeepsTheWorkingFolder) {
  test::TempDir dir;
  Result<std::string> self = executablePath();
  ASSERT_TRUE(self.ok());

  const std::vector<std::string> args = {
      "--tv-record-args=" + dir.join("seen.txt"), "-dir", "C:\\Users\\Иван Петров\\AppData\\Local\\Torvelund\\",
      "a \"quoted\" value", "", "trailing\\\\", "--after-update"};
  ASSERT_TRUE(startExecutable(*self, args).ok());

  wchar_t cwd[MAX_PATH * 2];
  std::string expected = narrow(std::wstring(cwd, GetCurrentDirectoryW(MAX_PATH * 2, cwd))) + "\n";
  for (size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
  EXPECT_EQ(awaitFile(dir, "seen.txt"), expected);
}

TEST(StartExecutable, MissingProgramIsAnError) {
  test::TempDir dir;
  Status started = startExecutable(dir.join("missing.exe"), {"--after-update"});
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(startsWith(started.error().message(), "запуск " + dir.join("missing.exe") + ": "))
      << started.error().message();
}

}  // namespace
}  // namespace tv
