// States written by earlier versions recorded each file's size and time as
// an open handle reported them. statPath now looks at the name instead; the
// figures must be the same ones, or every player's next start would read
// the whole pack again.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "base/file.h"
#include "base/long_path_win.h"
#include "base/scoped_handle_win.h"
#include "base/text.h"
#include "pack/recorded_files.h"
#include "pack/state.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// The size and time as the earlier versions read them: open, ask the handle.
struct HandleFigures {
  bool found = false;
  bool isDir = false;
  int64_t size = 0;
  int64_t mtime = 0;
};

HandleFigures byHandle(const std::string& path) {
  const ScopedHandle h(CreateFileW(longPathForCall(path)->c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION data{};
  if (!h.valid() || !GetFileInformationByHandle(h.get(), &data)) return {};
  HandleFigures out;
  out.found = true;
  out.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.size = out.isDir ? 0 : int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const int64_t ticks = int64_t((uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  out.mtime = ticks / 10000000 - 11644473600LL;  // ticks since 1601 are never negative
  return out;
}

// Sets the last-write time in 100 ns ticks since 1601, a fraction of a second included.
void setWriteTicks(const std::string& path, uint64_t ticks) {
  const ScopedHandle h(CreateFileW(longPathForCall(path)->c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(h.valid());
  FILETIME ft{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &ft));
}

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kUnixEpochTicks = 11644473600ULL * kTicksPerSecond;

// A link is made only where the system lets this user make one (Wine
// answers yes and makes none); false when there is none.
bool makeLink(const std::string& link, const std::string& target, bool folder) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  (void)CreateSymbolicLinkW(longPathForCall(link)->c_str(), longPathForCall(target)->c_str(),
                            flags);
  return GetFileAttributesW(longPathForCall(link)->c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(RecordedFilesWin, FiguresRecordedThroughAHandleStillMatch) {
  test::TempDir dir;
  // Kept open without sharing while the files are looked at, as a game holds a file.
  ScopedHandle heldOpen;
  const std::string longName =
      "Иван/" + std::string(150, 'd') + "/" + std::string(150, 'e') + ".jar";
  struct Case {
    const char* name;
    std::string target;
    std::function<bool(const std::string& path)> make;  // false: cannot be made here
    bool matches;  // a file recorded with these figures passes the quick test
  };
  const auto cases = std::to_array<Case>({
      {"file with a fraction of a second", "a.jar",
       [&](const std::string& p) {
         dir.write("a.jar", "12345");
         setWriteTicks(p, kUnixEpochTicks + 1767139200 * kTicksPerSecond + 9999999);
         return true;
       },
       true},
      {"file written before 1970", "old.txt",
       [&](const std::string& p) {
         dir.write("old.txt", "x");
         setWriteTicks(p, kUnixEpochTicks - 86400 * kTicksPerSecond + 3000000);
         return true;
       },
       true},
      {"empty file", "empty.txt",
       [&](const std::string&) {
         dir.write("empty.txt", "");
         return true;
       },
       true},
      {"file held open without sharing", "held.jar",
       [&](const std::string& p) {
         dir.write("held.jar", "held");
         heldOpen.reset(CreateFileW(longPathForCall(p)->c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
         return heldOpen.valid();
       },
       true},
      {"file past 260 characters in a Russian folder", longName,
       [&](const std::string&) {
         dir.write(longName, "long");
         return true;
       },
       true},
      {"folder", "folder", [](const std::string& p) { return createDirs(p).ok(); }, false},
      {"link to a file of another size", "file-link.jar",
       [&](const std::string& p) {
         dir.write("target.jar", "the target's bytes");
         return makeLink(p, dir.join("target.jar"), false);
       },
       true},
      {"link to a folder", "folder-link",
       [&](const std::string& p) {
         return createDirs(dir.join("target-folder")).ok() &&
                makeLink(p, dir.join("target-folder"), true);
       },
       false},
      {"missing file", "missing.jar", [](const std::string&) { return true; }, false},
  });

  std::map<std::string, stateFile> recorded;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = dir.join(cases[i].target);
    if (!cases[i].make(path)) {
      std::printf("[ NOTE     ] %s: cannot be made on this system\n", cases[i].name);
      continue;
    }
    const HandleFigures old = byHandle(path);
    auto now = statPath(path);
    ASSERT_EQ(now.ok(), old.found);
    if (old.found) {
      EXPECT_EQ(now->isDir, old.isDir);
      EXPECT_EQ(now->size, old.size);
      EXPECT_EQ(now->mtime, old.mtime);
    }
    const stateFile entry{"h", cases[i].target, old.size, old.mtime};
    EXPECT_EQ(statMatches(path, entry), cases[i].matches);
    if (cases[i].matches) recorded[cases[i].target] = entry;
  }
  EXPECT_TRUE(recordedFilesUnchanged(recorded, dir.path()));
  // A folder where a file was recorded fails the whole look.
  recorded["folder"] = stateFile{"h", "folder", 0, byHandle(dir.join("folder")).mtime};
  EXPECT_FALSE(recordedFilesUnchanged(recorded, dir.path()));
}

}  // namespace
}  // namespace tv
