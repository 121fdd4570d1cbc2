// A pack that the run refuses writes nothing: no game folder on a first
// install, no kept pack.toml, no state. And an index.toml too large to take
// is told as too large.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "pack/sync.h"
#include "pack/target.h"
#include "pack_site.h"
#include "support/status_matchers.h"
#include "sync_run.h"

namespace tv {
namespace {

using test::PackSite;
using test::SyncedFolder;

struct Refusal {
  std::string key, toml;  // an index entry the pack gets beside a good file
  std::string error;
};

std::array<Refusal, 6> refusals() {
  const std::string hash = test::sha256("X");
  return std::to_array<Refusal>({
      {"CON", "[[files]]\nfile = \"CON\"\nhash = \"" + hash + "\"\n",
       "плохой путь в сборке: \"CON\""},
      {"x.txt", "[[files]]\nfile = \"x.txt\"\nhash = \"" + hash + "\"\nalias = \"config/x.\"\n",
       "плохой путь в сборке: \"config/x.\""},
      {"mods/A.JAR", "[[files]]\nfile = \"mods/A.JAR\"\nhash = \"" + hash + "\"\n",
       "плохой путь в сборке: \"mods/a.jar\""},
      // Found only once the metafile is read: it names the plain file's target.
      {"mods/x.pw.toml", "", "плохой путь в сборке: \"mods/a.jar\""},
      {"mods/bad.pw.toml",
       "[[files]]\nfile = \"mods/bad.pw.toml\"\nhash = \"" + hash + "\"\nmetafile = true\n",
       "mods/bad.pw.toml: хеш не совпал"},
      {"mods/name.pw.toml", "", "mods/name.pw.toml: плохое имя файла"},
  });
}

// The pack with the good file and the refused entry; pack.toml is served
// with an ETag, so a run that accepted it would keep it.
std::string publishRefused(SyncedFolder& f, PackSite& pack, const Refusal& refusal) {
  pack.asDocuments = true;
  pack.plain("mods/a.jar", "A");
  if (refusal.key == "mods/x.pw.toml") {
    pack.meta(refusal.key, "X", {.filename = "a.jar", .realPath = "/real/x.jar"});
  } else if (refusal.key == "mods/name.pw.toml") {
    pack.meta(refusal.key, "N", {.filename = "../n.jar", .realPath = "/real/n.jar"});
  } else {
    pack.rawEntry(refusal.key, refusal.toml);
    // What a metafile entry points to, other than its index hash says.
    f.site.serve("/pack/" + refusal.key, "name = \"another\"\n");
  }
  return pack.publish("2");
}

TEST(RefusedPack, AFirstInstallLeavesNoGameFolder) {
  for (const Refusal& refusal : refusals()) {
    SCOPED_TRACE(refusal.key);
    SyncedFolder f;
    EXPECT_ERROR(f.sync(publishRefused(f, f.pack, refusal)), ErrorKind::Other, refusal.error);
    EXPECT_EQ(f.site.hits("/pack/mods/a.jar"), 0);
    EXPECT_FALSE(pathExists(f.dir.join("Игрок")));
  }
}

TEST(RefusedPack, AnInstalledFolderKeepsItsStateAndItsKeptPack) {
  for (const Refusal& refusal : refusals()) {
    SCOPED_TRACE(refusal.key);
    SyncedFolder f;
    f.pack.asDocuments = true;
    f.pack.plain("old.txt", "old");
    ASSERT_OK(f.sync(f.pack.publish("1")));
    const std::string state = f.read(kStateFileName);
    const std::string kept = f.read(kKeptPackFileName);
    ASSERT_FALSE(kept.empty());

    PackSite refused(f.site);
    EXPECT_ERROR(f.sync(publishRefused(f, refused, refusal)), ErrorKind::Other, refusal.error);
    EXPECT_EQ(f.read(kStateFileName), state);
    EXPECT_EQ(f.read(kKeptPackFileName), kept);
    EXPECT_TRUE(f.exists("old.txt"));
    EXPECT_FALSE(f.exists("mods/a.jar"));
  }
}

// index.toml of the given size that decodes to a pack without files, and a
// pack.toml with its digest.
std::string publishIndexOfSize(SyncedFolder& f, size_t size) {
  const std::string head = "hash-format = \"sha256\"\n#";
  std::string index = head + std::string(size - head.size() - 1, 'x') + "\n";
  f.site.serve("/pack/pack.toml",
               "version = \"1\"\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\n"
               "hash = \"" +
                   test::sha256(index) + "\"\n");
  f.site.serve("/pack/index.toml", std::move(index));
  return f.site.url("/pack/pack.toml");
}

TEST(IndexCap, AnIndexOfTheCapIsTakenAndOneByteMoreIsToldAsTooLarge) {
  constexpr size_t kCap = 32 * 1024 * 1024;
  SyncedFolder over;
  EXPECT_ERROR(over.sync(publishIndexOfSize(over, kCap + 1)), ErrorKind::Other,
               "index.toml больше 32 МБ");
  EXPECT_FALSE(pathExists(over.gameDir));

  SyncedFolder atCap;
  auto run = atCap.sync(publishIndexOfSize(atCap, kCap));
  ASSERT_OK(run);
  EXPECT_EQ(run->Version, "1");
  EXPECT_TRUE(atCap.exists(kStateFileName));
}

}  // namespace
}  // namespace tv
