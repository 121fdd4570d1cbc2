#include "pack/formats.h"

#include <gtest/gtest.h>

#include <array>

#include "pack/fold_case.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

TEST(PackToml, DecodesEveryKeyAndIgnoresUnknownOnes) {
  auto pack = decodePackToml(R"(
name = "Torvelund"
version = "2.4"
extra = 7
weight = 6.02e+23
ratio = -0.5
[index]
file = "index.toml"
hash-format = "sha256"
hash = "ABCDEF"
something = { nested = true }
[versions]
minecraft = "1.21.1"
neoforge = "21.1.77"
[options]
x = 1
)");
  ASSERT_OK(pack);
  EXPECT_EQ(pack->Name, "Torvelund");
  EXPECT_EQ(pack->Version, "2.4");
  EXPECT_EQ(pack->Index.File, "index.toml");
  EXPECT_EQ(pack->Index.HashFormat, "sha256");
  EXPECT_EQ(pack->Index.Hash, "ABCDEF");
  ASSERT_TRUE(pack->Versions.has_value());
  EXPECT_EQ(*pack->Versions,
            (std::map<std::string, std::string>{{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}));
}

TEST(PackToml, MissingKeysStayEmpty) {
  auto pack = decodePackToml("version = \"1\"\n");
  ASSERT_OK(pack);
  EXPECT_EQ(pack->Index.File, "");
  EXPECT_EQ(pack->Index.Hash, "");
  EXPECT_FALSE(pack->Versions.has_value());
}

TEST(PackFormats, WrongTypeFailsTheWholeDocument) {
  struct Case {
    const char* doc;
    const char* where;  // the key the message names
  };
  const auto packCases = std::to_array<Case>({
      {"version = 1\n", "version"},
      {"[index]\nfile = true\n", "index.file"},
      {"index = \"index.toml\"\n", "index"},
      {"[versions]\nminecraft = 1.21\n", "versions.minecraft"},
      {"name = 1979-05-27\n", "name"},
  });
  for (size_t i = 0; i < packCases.size(); ++i) {
    auto pack = decodePackToml(packCases[i].doc);
    ASSERT_FALSE(pack.ok()) << "pack case " << i;
    EXPECT_NE(pack.error().message().find(packCases[i].where), std::string::npos)
        << "pack case " << i << ": " << pack.error().message();
  }

  const auto indexCases = std::to_array<Case>({
      {"hash-format = 1\n", "hash-format"},
      {"files = \"x\"\n", "files"},
      {"files = [1]\n", "files[0]"},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\"\nmetafile = \"yes\"\n",
       "files[1].metafile"},
      {"[[files]]\nfile = \"a\"\npreserve = 1\n", "files[0].preserve"},
  });
  for (size_t i = 0; i < indexCases.size(); ++i) {
    auto index = decodeIndexToml(indexCases[i].doc);
    ASSERT_FALSE(index.ok()) << "index case " << i;
    EXPECT_NE(index.error().message().find(indexCases[i].where), std::string::npos)
        << "index case " << i << ": " << index.error().message();
  }

  const auto metaCases = std::to_array<Case>({
      {"filename = 5\n", "filename"},
      {"side = false\n", "side"},
      {"download = 3\n", "download"},
      {"[download]\nurl = [\"a\"]\n", "download.url"},
  });
  for (size_t i = 0; i < metaCases.size(); ++i) {
    auto meta = decodeMetaToml(metaCases[i].doc);
    ASSERT_FALSE(meta.ok()) << "meta case " << i;
    EXPECT_NE(meta.error().message().find(metaCases[i].where), std::string::npos)
        << "meta case " << i << ": " << meta.error().message();
  }
}

TEST(PackFormats, SyntaxErrorNamesTheLine) {
  auto index = decodeIndexToml("hash-format = \"sha256\"\n[[files]\n");
  ASSERT_FALSE(index.ok());
  EXPECT_TRUE(index.error().message().starts_with("строка 2: ")) << index.error().message();
}

TEST(IndexToml, DecodesEntriesInOrderWithDerivedKeysFormatsAndTargets) {
  auto index = decodeIndexToml(R"(
hash-format = "sha1"
[[files]]
file = "config\\a.toml"
hash = "11"
unknown = "x"
[[files]]
file = "mods/b.toml"
hash = "22"
hash-format = "sha512"
metafile = true
[[files]]
file = "options.txt"
hash = "33"
preserve = true
alias = "config/Options.txt"
)");
  ASSERT_OK(index);
  ASSERT_EQ(index->Files.size(), 3u);
  const indexFile& a = index->Files[0];
  const indexFile& b = index->Files[1];
  const indexFile& c = index->Files[2];
  EXPECT_EQ(entryKey(a), "config/a.toml");
  EXPECT_EQ(entryFormat(*index, a), "sha1");
  EXPECT_EQ(plainTarget(a), "config/a.toml");
  EXPECT_FALSE(a.Metafile);
  EXPECT_TRUE(b.Metafile);
  EXPECT_EQ(entryFormat(*index, b), "sha512");
  EXPECT_TRUE(c.Preserve);
  EXPECT_EQ(entryKey(c), "options.txt");
  EXPECT_EQ(plainTarget(c), "config/Options.txt");
}

TEST(MetaToml, DecodesTheDownloadTable) {
  auto meta = decodeMetaToml(R"(
name = "Sodium"
filename = "sodium-1.0.jar"
side = "both"
[download]
url = "https://cdn.example/sodium-1.0.jar"
hash-format = "sha512"
hash = "abc"
mode = "url"
[update.modrinth]
mod-id = "AANobbMI"
)");
  ASSERT_OK(meta);
  EXPECT_EQ(meta->Filename, "sodium-1.0.jar");
  EXPECT_EQ(meta->Side, "both");
  EXPECT_EQ(meta->Download.URL, "https://cdn.example/sodium-1.0.jar");
  EXPECT_EQ(meta->Download.HashFormat, "sha512");
  EXPECT_EQ(meta->Download.Hash, "abc");
  EXPECT_EQ(meta->Download.Mode, "url");
}

TEST(MetaTarget, JoinsTheKeysFolderWithTheFileName) {
  struct Case {
    const char* key;
    const char* filename;
    const char* target;
  };
  const auto cases = std::to_array<Case>({
      {"mods/x.toml", "x-1.2.jar", "mods/x-1.2.jar"},
      {"x.toml", "x.jar", "x.jar"},
      {"a/b/c.toml", "d.jar", "a/b/d.jar"},
      {"./mods//x.toml", "y.jar", "mods/y.jar"},
      {"mods/x.toml", "..", "."},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(metaTarget(cases[i].key, cases[i].filename), cases[i].target) << "case " << i;
  }
}

TEST(FoldCase, LowersTheLettersOfWindowsFileNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  const auto cases = std::to_array<Case>({
      {"Mods/Sodium-1.0.JAR", "mods/sodium-1.0.jar"},
      {"МОДЫ/Ёлка-Я.jar", "моды/ёлка-я.jar"},
      {"Ünïcode/ÀÞ×", "ünïcode/àþ×"},
      {"ΑΒΓ/Ωμέγα", "αβγ/ωμέγα"},
      {"ĀĹŽ", "āĺž"},
      {"already lower 123", "already lower 123"},
      {"\xff\xfe bad", "\xff\xfe bad"},
      {"日本語", "日本語"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(foldCase(cases[i].in), cases[i].out) << "case " << i;
  }
}

}  // namespace
}  // namespace tv
