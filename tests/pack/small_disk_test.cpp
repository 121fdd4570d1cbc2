// A full drive, made real: tests/pack/small_disk.sh runs these cases inside a
// user namespace with a 4 MiB tmpfs mounted at TV_SMALL_DISK. Without it
// they are skipped.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "base/file.h"
#include "base/path.h"
#include "pack/state.h"
#include "pack/sync.h"
#include "pack_site.h"
#include "support/status_matchers.h"
#include "support/test_data.h"

namespace tv {
namespace {

using test::PackSite;

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* mount = std::getenv("TV_SMALL_DISK");
    // An unset variable and an empty one both skip the case. Skipping happens before disk_ is set,
    // and TearDown relies on that.
    if (!mount || !*mount)
      GTEST_SKIP() << "no small file system (tests/pack/small_disk.sh makes one)";
    disk_ = mount;
    gameDir_ = joinPath(disk_, "minecraft");
  }
  void TearDown() override {
    // gtest runs TearDown even after a skip in SetUp. An empty disk_ then means there is no mount
    // to clean, and gameDir_ was never given a path.
    if (disk_.empty()) return;
    // The drive is shared by the cases: each leaves it empty.
    for (const char* rel : {"a.txt", "big.bin", kStateFileName, kPartialFolderName, ""}) {
      (void)removePath(joinPath(gameDir_, rel));
    }
  }
  Result<PackResult> sync(const std::string& url, uint64_t reserve) {
    return SyncPack(Context::background(), url, gameDir_, nullptr,
                    SyncOptions{.retryStep = std::chrono::milliseconds(1), .diskReserve = reserve});
  }
  std::vector<std::string> partialFiles() const {
    auto names = listFolder(joinPath(gameDir_, kPartialFolderName));
    return names ? *names : std::vector<std::string>{};
  }

  // pack_ is built from site_, so site_ must stay declared before it.
  test::TestSite site_;
  PackSite pack_{site_};
  std::string disk_, gameDir_;
};

// A body sent in chunks with no length announced: only the writes can tell.
void serveUnannounced(test::TestSite& site, const std::string& path, std::string body) {
  // The body is held by a shared pointer because the handler outlives this call and is copied into
  // a std::function. A request still being answered keeps the text alive too.
  auto shared = std::make_shared<std::string>(std::move(body));
  site.handle(path, [shared](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [shared](size_t offset, httplib::DataSink& sink) {
          if (offset >= shared->size()) {
            sink.done();
            return true;
          }
          // The last chunk may be shorter than 65536 bytes. A body of 6 MiB goes out as 96 full
          // chunks, and the call at offset 6291456 ends it.
          const size_t n = std::min<size_t>(65536, shared->size() - offset);
          return sink.write(shared->data() + offset, n);
        });
  });
}

TEST_F(SmallDisk, ADownloadThatDoesNotFitIsNamedAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    size_t size;
    bool announced;
    uint64_t reserve;
  };
  // The drive holds 4 MiB.
  const auto cases = std::to_array<Case>({
      {"announced, too big for the drive", 6 << 20, true, 0},
      {"announced, would eat into the reserve", 2 << 20, true, 3 << 20},
      {"not announced, the writes fail", 6 << 20, false, 0},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pack_.plain("a.txt", "A");
    // Version 1 must hold a.txt alone, so the file left in the pack by the previous case is
    // dropped first. It is installed with no reserve so that this step fits on the drive.
    pack_.drop("big.bin");
    ASSERT_OK(sync(pack_.publish("1"), 0));
    const std::string big = test::patternData(c.size);
    pack_.plain("big.bin", big);
    if (!c.announced) serveUnannounced(site_, "/pack/big.bin", big);
    const std::string url = pack_.publish("2");

    auto run = sync(url, c.reserve);
    ASSERT_FALSE(run.ok());
    const std::string prefix = "big.bin: Недостаточно места на диске " + disk_ + " (нужно ";
    // rfind with position 0 can match only at the start, so this is a prefix test. The amounts
    // after it depend on the file system and are not compared.
    EXPECT_EQ(run.error().message().rfind(prefix, 0), 0u) << run.error().message();
    EXPECT_NE(run.error().message().find(", свободно "), std::string::npos)
        << run.error().message();
    EXPECT_EQ(run.error().kind(), ErrorKind::DiskFull);
    EXPECT_TRUE(partialFiles().empty());
    EXPECT_FALSE(pathExists(joinPath(gameDir_, "big.bin")));
    const packState state = loadState(joinPath(gameDir_, kStateFileName));
    // The failed run leaves no index hash, yet the entries still listed must match what is on the
    // drive.
    EXPECT_EQ(state.IndexHash, "");
    for (const auto& [key, entry] : state.Files) {
      EXPECT_TRUE(statMatches(joinPath(gameDir_, entry.Target), entry)) << key;
    }
    EXPECT_EQ(state.Files.count("big.bin"), 0u);
    EXPECT_EQ(readFile(joinPath(gameDir_, "a.txt")).value(), "A");
    // The cases share one fixture, so the drive is emptied by hand between them. gtest calls
    // TearDown once more at the end, when there is nothing left to remove and the results are
    // ignored.
    TearDown();
  }
}

}  // namespace
}  // namespace tv
