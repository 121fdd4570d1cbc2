// The update cycle on a real small drive: tests/pack/small_disk.sh runs these
// cases inside a user namespace with a tmpfs mounted at TV_SMALL_DISK, a
// little larger than the launcher's disk reserve. Without it they are skipped.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "base/disk_space.h"
#include "launcher_fixture.h"

namespace tv::test {
namespace {

// A file that fits on the drive but would leave it below the reserve, which
// the launcher keeps free for the system and the game's own writes.
const std::string kLargeFile(64 << 20, 'x');

// A full disk reads on the screen as its plain reason and what to do, both
// on a first start and when the installed pack stays playable.
TEST(UpdateCycleOnASmallDisk, AFullDiskReadsAsAPlainReason) {
  const char* mount = std::getenv("TV_SMALL_DISK");
  if (!mount || !*mount)
    GTEST_SKIP() << "no small file system (tests/pack/small_disk.sh makes one)";
  struct Case {
    const char* name;
    bool installedFirst;
    const char* error;
    const char* detail;
  };
  const auto cases = std::to_array<Case>({
      {"a first start", false, "Ошибка: torvelund.txt: на диске не хватает места",
       "Освободите место на диске."},
      {"an installed pack", true, "Не удалось обновить сборку: на диске не хватает места",
       "Освободите место на диске. «Играть» попробует снова или запустит прежнюю."},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSite site;
    Launcher l;
    AppConfig config = l.config(site);
    const std::string root = joinPath(mount, "Torvelund");
    config.paths = newPaths(root);
    l.start(config);
    if (c.installedFirst) {
      site.publishPack("1.0");
      l.app->update();
      ASSERT_TRUE(l.app->ready());
    }
    site.publishPack("1.1", kLargeFile);

    l.app->update();

    const UIData shown = l.st.copy();
    EXPECT_EQ(shown.Error, c.error);
    EXPECT_EQ(shown.Detail, c.detail);
    EXPECT_EQ(shown.PlayLabel, c.installedFirst ? "Играть" : "Повторить");
    l.app.reset();
    std::filesystem::remove_all(root);  // the drive is shared by the cases
  }
}

}  // namespace
}  // namespace tv::test
