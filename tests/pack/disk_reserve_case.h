// The disk reserve's case, which both synchronisation test programs run: the
// native one against the in-process site, the Windows one under Wine against
// tv-test-site, where the drive is a letter and its free space is learnt by
// another call. Each hands in its own published pack and its site's count
// of requests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/disk_space.h"
#include "base/file.h"
#include "base/path.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack/target.h"
#include "support/status_matchers.h"

namespace tv::test {

// No download eats into the disk reserve: with a reserve no drive has, the
// new file is asked for but not one byte of it is kept, and the state is
// left as a run that did not finish leaves it. Pack offers plain(file, body)
// and publish(version), which gives the pack's address; hits(file) counts
// the requests for one of its files.
template <class Pack>
void expectNoDownloadEatsIntoTheDiskReserve(Pack& pack, const std::string& gameDir,
                                            const std::function<int(const std::string&)>& hits) {
  const auto retryStep = std::chrono::milliseconds(1);
  pack.plain("a.txt", "A");
  ASSERT_OK(SyncPack(Context::background(), pack.publish("1"), gameDir, nullptr,
                     SyncOptions{.retryStep = retryStep}));
  pack.plain("b.txt", "B");
  const uint64_t reserve = uint64_t{1} << 60;
  auto run = SyncPack(Context::background(), pack.publish("2"), gameDir, nullptr,
                      SyncOptions{.retryStep = retryStep, .diskReserve = reserve});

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

  EXPECT_EQ(hits("b.txt"), 1);  // asked, but not one byte stored
  EXPECT_FALSE(pathExists(joinPath(gameDir, "b.txt")));
  auto leftovers = listFolder(joinPath(gameDir, kPartialFolderName));
  EXPECT_TRUE(!leftovers || leftovers->empty());
  const packState state = loadState(joinPath(gameDir, kStateFileName));
  EXPECT_EQ(state.IndexHash, "");
  for (const auto& [key, entry] : state.Files) {
    if (entry.Target.empty()) continue;
    EXPECT_TRUE(statMatches(joinPath(gameDir, normalTarget(entry.Target)), entry))
        << key << " -> " << entry.Target;
  }
}

}  // namespace tv::test
