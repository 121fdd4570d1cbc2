// The update cycle of a build with a key, and the copy that a self-update
// started, against a real local site.
#include <gtest/gtest.h>

#include "launcher_fixture.h"
#include "pack/pack_signature.h"
#include "support/test_signer.h"

namespace tv::test {
namespace {

constexpr int64_t kSignedAt = 1798710731;

TEST(SignedCycle, SignedPackPlaysAndATamperedOneFallsBackToTheInstalledPack) {
  LauncherSite site;
  TestKey key;
  site.publishPack("1.0", "first");
  site.site.serve("/pack/pack.toml.sig", key.packSignature(site.packToml, kSignedAt));
  Launcher l;
  AppConfig c = l.config(site);
  c.signingKeys = key.publicKey();
  l.start(c);

  l.app->update();
  ASSERT_TRUE(l.app->ready()) << l.st.copy().Error;
  EXPECT_EQ(l.dir.read("Torvelund/" + std::string(kPackSignedFileName)),
            std::to_string(kSignedAt) + "\n");

  // A changed pack.toml under the old signature: refused, the installed pack plays.
  site.publishPack("2.0", "second");
  l.app->update();
  EXPECT_EQ(l.st.copy().Error, "Не удалось обновить сборку: подпись pack.toml неверна");
  EXPECT_EQ(l.st.copy().PlayLabel, "Играть");
  EXPECT_TRUE(l.app->ready());
  EXPECT_EQ(l.dir.read("Torvelund/prism/instances/Torvelund/minecraft/config/torvelund.txt"),
            "first");
}

TEST(SignedCycle, ABrokenKeySettingTrustsNothing) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  AppConfig c = l.config(site);
  c.signingKeys = "not a key";
  l.start(c);
  l.app->update();
  EXPECT_FALSE(l.app->ready());
  EXPECT_EQ(l.st.copy().Error, "Ошибка: ключ подписи в сборке повреждён: ключ подписи: не base64");
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 0);
}

TEST(SignedCycle, TheCopyStartedByAnUpdateDoesNotUpdateAgain) {
  LauncherSite site;
  site.publishPack("1.0");
  // A site that keeps offering a newer build than the one that runs.
  const std::string build = "the 1.0.1 build";
  site.site.serve("/download/new.exe", build);
  site.site.serve(
      "/download/launcher.json",
      R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + sha256Of(build) + R"("})");
  Launcher l;
  l.dir.write("bin/launcher.exe", "the running build");
  AppConfig c = l.config(site);
  c.selfUpd = true;
  c.afterUpdate = true;
  c.executable = l.dir.join("bin/launcher.exe");
  l.start(c);

  l.app->update();
  l.app->update();

  EXPECT_FALSE(l.ended);
  EXPECT_TRUE(l.app->ready()) << l.st.copy().Error;
  EXPECT_EQ(site.site.hits("/download/launcher.json"), 0);
  EXPECT_EQ(l.dir.read("bin/launcher.exe"), "the running build");
}

}  // namespace
}  // namespace tv::test
