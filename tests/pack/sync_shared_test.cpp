// The synchronisation's cases that both test programs run: the native one
// against the in-process site, the Windows one under Wine against
// tv-test-site, where paths have a drive letter and backslashes, a path
// past the 260 characters of MAX_PATH needs the long form, and a folder
// where a file belongs is refused like a file some program holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/disk_space.h"
#include "base/file.h"
#include "base/path.h"
#include "game_folder.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack/target.h"
#include "support/status_matchers.h"
#include "sync_site.h"

namespace tv {
namespace {

class SyncSharedTest : public ::testing::Test, public test::GameFolder {
 protected:
  std::unique_ptr<test::SyncSite> site_ = test::openSyncSite(dir);
  test::SyncSite& pack_ = *site_;
};

TEST_F(SyncSharedTest, ANameOf255CharactersInstallsAndUpdates) {
  const std::string name = "mods/" + std::string(251, 'n') + ".jar";
  pack_.plain(name, "v1");
  ASSERT_OK(sync(pack_.publish("1")));
  EXPECT_EQ(read(name), "v1");
  pack_.plain(name, "v2");
  auto run = sync(pack_.publish("2"));
  ASSERT_OK(run);
  EXPECT_EQ(run->Downloaded, 1);
  EXPECT_EQ(read(name), "v2");
  expectStateMatchesFolder();
}

TEST_F(SyncSharedTest, APathOver300CharactersInstallsAndUpdates) {
  std::string target = "config";
  for (int i = 0; i < 5; ++i) target += "/" + std::string(60, static_cast<char>('a' + i));
  target += "/настройки.toml";
  pack_.plain("deep.toml", "v = 1\n", {.alias = target});
  const std::string longName = "mods/" + std::string(246, 'n') + ".jar";  // 250 characters
  pack_.plain("long.jar", "L", {.alias = longName});
  auto first = sync(pack_.publish("1"));
  ASSERT_OK(first);
  ASSERT_GT(game(target).size(), 300u);
  EXPECT_EQ(read(target), "v = 1\n");
  EXPECT_EQ(read(longName), "L");

  pack_.plain("deep.toml", "v = 2\n", {.alias = target});
  auto second = sync(pack_.publish("2"));
  ASSERT_OK(second);
  EXPECT_EQ(second->Downloaded, 1);
  EXPECT_EQ(read(target), "v = 2\n");
  expectStateMatchesFolder();
  EXPECT_TRUE(sync(pack_.publish("2"))->UpToDate);

  // The folders go with the launcher's own file calls, which reach that
  // deep on Windows as well.
  ASSERT_OK(removePath(game(target)));
  for (std::string folder = parentPath(game(target)); folder.size() > gameDir.size();
       folder = parentPath(folder)) {
    (void)removePath(folder);
  }
}

// A folder where a file belongs is told as what it is (on Windows it is
// refused as access denied, like a file some program holds, yet without the
// wait for a program to let go), and is left as it stands.
TEST_F(SyncSharedTest, AVerifiedDownloadThatCannotBePutInPlaceIsNotFetchedAgain) {
  pack_.plain("a.txt", "A");
  pack_.plain("mods/b.jar", "B");
  const std::string url = pack_.publish("1");
  // A folder stands where mods/b.jar belongs, and something in it keeps it.
  write("mods/b.jar/inside", "");
  write(std::string(kPartialFolderName) + "/stale.part", "left by a run that died");

  EXPECT_ERROR(
      sync(url), ErrorKind::Other,
      "не удалось заменить mods/b.jar: на его месте папка. Уберите её и нажмите «Повторить»");
  EXPECT_TRUE(exists("mods/b.jar/inside"));
  EXPECT_EQ(pack_.hits("mods/b.jar"), 1);
  EXPECT_EQ(state().IndexHash, "");
  expectStateMatchesFolder();
  // The failure may end a.txt's download before it lands; only what landed
  // counts as fetched for good.
  const bool aLanded = exists("a.txt");

  // Once the way is clear, the kept bytes go into place and nothing that
  // landed before is fetched again.
  ASSERT_OK(removePath(game("mods/b.jar/inside")));
  ASSERT_OK(removePath(game("mods/b.jar")));
  auto next = sync(url);
  ASSERT_OK(next);
  EXPECT_EQ(read("mods/b.jar"), "B");
  EXPECT_EQ(pack_.hits("mods/b.jar"), 1);
  if (aLanded) {
    EXPECT_EQ(pack_.hits("a.txt"), 1);
  }
  EXPECT_LE(pack_.hits("a.txt"), 2);
  EXPECT_FALSE(exists(kPartialFolderName));
  EXPECT_EQ(state().IndexHash, pack_.indexHash());
  expectStateMatchesFolder();
}

// No download eats into the disk reserve: with a reserve no drive has, the
// new file is asked for but not one byte of it is kept, and the state is
// left as a run that did not finish leaves it.
TEST_F(SyncSharedTest, NoDownloadEatsIntoTheDiskReserve) {
  pack_.plain("a.txt", "A");
  ASSERT_OK(sync(pack_.publish("1")));
  pack_.plain("b.txt", "B");
  const uint64_t reserve = uint64_t{1} << 60;
  auto run =
      SyncPack(Context::background(), pack_.publish("2"), gameDir, nullptr,
               SyncOptions{.retryStep = std::chrono::milliseconds(1), .diskReserve = reserve});

  // The free space moves with whatever else writes to the drive meanwhile,
  // so the text is matched up to that figure: the drive and the room
  // needed, b.txt's one byte above the reserve.
  const Result<DiskSpace> space = diskSpaceAt(gameDir);
  ASSERT_OK(space);
  EXPECT_TRUE(gameDir.starts_with(space->drive)) << space->drive << " holds " << gameDir;
  const std::string told = "b.txt: " + diskFullError(*space, reserve + 1).message();
  const std::string_view freeSpace = ", свободно ";
  const std::string upToTheFreeSpace = told.substr(0, told.find(freeSpace) + freeSpace.size());
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error().kind(), ErrorKind::DiskFull);
  EXPECT_TRUE(run.error().message().starts_with(upToTheFreeSpace) &&
              run.error().message().ends_with(" МБ)"))
      << run.error().message() << "\nexpected: " << upToTheFreeSpace << "… МБ)";

  EXPECT_EQ(pack_.hits("b.txt"), 1);  // asked, but not one byte stored
  EXPECT_FALSE(exists("b.txt"));
  auto leftovers = listFolder(game(kPartialFolderName));
  EXPECT_TRUE(!leftovers || leftovers->empty());
  EXPECT_EQ(state().IndexHash, "");
  expectStateMatchesFolder();
}

}  // namespace
}  // namespace tv
