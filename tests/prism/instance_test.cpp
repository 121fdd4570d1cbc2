/*
 * Checks how an instance folder is prepared: two settings files, a game folder and a component
 * list in JSON are written for a pair of versions. Fresh folders are compared byte for byte with
 * the constants below, after withMemory has put this machine's memory figure into the settings.
 * The other tests set up a Fixture, often plant files of their own in it, call EnsureInstance and
 * look at what was kept, replaced or refused. Existing settings stay as they are, while the
 * component list is replaced when it does not name the wanted versions. The last tests cover the
 * choice of the memory figure itself.
 */
#include "prism/instance.h"

#include <gtest/gtest.h>

#include <array>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/path.h"
#include "prism/memory.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

using test::TempDir;
using Versions = std::map<std::string, std::string>;

// Lines end in CR LF and the comparison is exact, so a change in order, spelling or line ending
// makes the fresh folder test fail. The marker @MEM@ is no part of the real file; withMemory
// replaces it.
const char kPrismConfig[] =
    "[General]\r\n"
    "ConfigVersion=1.3\r\n"
    "Language=ru\r\n"
    "UseSystemLocale=false\r\n"
    "ApplicationTheme=bright\r\n"
    "IconTheme=flat\r\n"
    "AutomaticJavaSwitch=true\r\n"
    "AutomaticJavaDownload=true\r\n"
    "JavaArchitecture=64\r\n"
    "MinMemAlloc=1024\r\n"
    "MaxMemAlloc=@MEM@\r\n"
    "CloseAfterLaunch=true\r\n"
    "QuitAfterGameStop=true\r\n"
    "ShowConsole=false\r\n"
    "AutoCloseConsole=true\r\n"
    "ShowConsoleOnError=true\r\n"
    "SelectedInstance=Torvelund\r\n";

const char kInstanceConfig[] =
    "[General]\r\n"
    "ConfigVersion=1.3\r\n"
    "InstanceType=OneSix\r\n"
    "name=Torvelund\r\n"
    "iconKey=default\r\n"
    "OverrideMemory=true\r\n"
    "MinMemAlloc=1024\r\n"
    "MaxMemAlloc=@MEM@\r\n"
    "AutomaticJava=true\r\n";

// The component list for Minecraft 1.21.1 and NeoForge 21.1.77.
const char kMmcPack[] =
    "{\n"
    "    \"components\": [\n"
    "        {\n"
    "            \"cachedName\": \"LWJGL 3\",\n"
    "            \"cachedVersion\": \"3.3.3\",\n"
    "            \"cachedVolatile\": true,\n"
    "            \"dependencyOnly\": true,\n"
    "            \"uid\": \"org.lwjgl3\",\n"
    "            \"version\": \"3.3.3\"\n"
    "        },\n"
    "        {\n"
    "            \"cachedName\": \"Minecraft\",\n"
    "            \"cachedRequires\": [ { \"suggests\": \"3.3.3\", \"uid\": \"org.lwjgl3\" } ],\n"
    "            \"cachedVersion\": \"1.21.1\",\n"
    "            \"important\": true,\n"
    "            \"uid\": \"net.minecraft\",\n"
    "            \"version\": \"1.21.1\"\n"
    "        },\n"
    "        {\n"
    "            \"cachedName\": \"NeoForge\",\n"
    "            \"cachedRequires\": [ { \"equals\": \"1.21.1\", \"uid\": \"net.minecraft\" } ],\n"
    "            \"cachedVersion\": \"21.1.77\",\n"
    "            \"uid\": \"net.neoforged\",\n"
    "            \"version\": \"21.1.77\"\n"
    "        }\n"
    "    ],\n"
    "    \"formatVersion\": 1\n"
    "}\n";

// Replaces the first marker only, and the 5 is the length of @MEM@. With memMB() giving 4096 the
// line becomes MaxMemAlloc=4096. The text must contain the marker: otherwise find returns npos and
// replace throws std::out_of_range.
std::string withMemory(const char* text) {
  std::string s = text;
  return s.replace(s.find("@MEM@"), 5, memMB());
}

// Members are initialized in the order they are declared, so dir has to stand before paths, which
// is built from it. The fixture creates no data folder itself; tests that plant files first have
// to call createDirs.
struct Fixture {
  TempDir dir;
  // A profile path as players have them: Cyrillic letters and a blank.
  Paths paths = newPaths(dir.join("Иван Петров/Torvelund"));
  std::string prismConfig() const { return joinPath(paths.Prism, "prismlauncher.cfg"); }
  std::string instanceConfig() const { return joinPath(paths.Instance, "instance.cfg"); }
  std::string mmcPack() const { return joinPath(paths.Instance, "mmc-pack.json"); }
};

// The extra key named other has no effect: the three files are the same as with the two known keys
// alone.
TEST(EnsureInstance, WritesTheExactFilesOnAFreshFolder) {
  Fixture f;
  Status st =
      EnsureInstance(f.paths, {{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}, {"other", "x"}});
  ASSERT_OK(st);
  EXPECT_TRUE(statPath(f.paths.MC).value().isDir);
  EXPECT_EQ(readFile(f.prismConfig()).value(), withMemory(kPrismConfig));
  EXPECT_EQ(readFile(f.instanceConfig()).value(), withMemory(kInstanceConfig));
  EXPECT_EQ(readFile(f.mmcPack()).value(), kMmcPack);
}

// Both markers are five characters long. The game version stands in the list three times and the
// NeoForge version twice, so kMmcPack, with versions of 6 and 7 characters, is 3 * 1 + 2 * 2 = 7
// bytes longer: 813 instead of 806.
TEST(EnsureInstance, TheComponentTemplateHasItsFixedSize) {
  // Filled with its own markers, the template comes back unchanged.
  EXPECT_EQ(mmcPackText("%[1]s", "%[2]s").size(), 806u);
  // A version text is inserted as it is, never searched for markers.
  EXPECT_NE(mmcPackText("%[2]s", "n")
                .find("\"uid\": \"net.minecraft\",\n            \"version\": \"%[2]s\""),
            std::string::npos);
}

// A key that is absent and a key with an empty value count alike. Both runs must give kMmcPack,
// which fixes the default at 1.21.1.
TEST(EnsureInstance, AMissingGameVersionIsTheDefaultOne) {
  Fixture f;
  ASSERT_TRUE(EnsureInstance(f.paths, {{"neoforge", "21.1.77"}}));
  EXPECT_EQ(readFile(f.mmcPack()).value(), kMmcPack);
  Fixture g;
  ASSERT_TRUE(EnsureInstance(g.paths, {{"minecraft", ""}, {"neoforge", "21.1.77"}}));
  EXPECT_EQ(readFile(g.mmcPack()).value(), kMmcPack);
}

// NeoForge has no default, so an absent and an empty version are both errors. The versions must be
// checked before the first folder is made, or Root would exist after the refusal.
TEST(EnsureInstance, WithoutANeoForgeVersionNothingIsCreated) {
  for (const Versions& versions : {Versions{{"minecraft", "1.21.1"}}, Versions{{"neoforge", ""}}}) {
    Fixture f;
    EXPECT_ERROR(EnsureInstance(f.paths, versions), ErrorKind::Other,
                 "в сборке не указана версия NeoForge");
    EXPECT_FALSE(pathExists(f.paths.Root));
  }
}

// Quotes, backslashes, control characters and text that looks like JSON must be escaped, so that
// they cannot change the structure of the list. The components keep the order of the template:
// index 1 is the game, index 2 is NeoForge.
TEST(EnsureInstance, VersionsStandInTheComponentListAsJsonStrings) {
  const auto cases = std::to_array<Versions>({
      {{"minecraft", "1.21\"evil"}, {"neoforge", "21.1.77"}},
      {{"minecraft", "1.21.1"}, {"neoforge", "C:\\neo\\21"}},
      {{"minecraft", "\"],\"x\":{"}, {"neoforge", "\t\\\"\u0001"}},
      {{"minecraft", "1.21.1-\xff"}, {"neoforge", "21.1.77"}},  // not UTF-8
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Fixture f;
    ASSERT_TRUE(EnsureInstance(f.paths, cases[i]));
    const std::string text = readFile(f.mmcPack()).value();
    // With exceptions off, broken JSON comes back as a discarded value, so the test can fail with
    // the text shown instead of throwing.
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(doc.is_discarded()) << text;
    ASSERT_EQ(doc["components"].size(), 3u);
    EXPECT_EQ(doc["components"][2]["version"], cases[i].at("neoforge"));
    // Case 3 holds a byte that is not valid UTF-8. A JSON string that parses cannot contain it, so
    // the version read back cannot equal the one passed in; only the structure and the NeoForge
    // version are checked there.
    if (i != 3) {
      EXPECT_EQ(doc["components"][1]["version"], cases[i].at("minecraft"));
      EXPECT_EQ(doc["components"][2]["cachedRequires"][0]["equals"], cases[i].at("minecraft"));
      // Read back, the list names these versions: it is not written again.
      ASSERT_TRUE(writeFile(f.mmcPack(), text + " "));
      // The blank added at the end leaves the JSON valid but changes the bytes, so a second
      // writing of the list would show by its loss.
      ASSERT_TRUE(EnsureInstance(f.paths, cases[i]));
      EXPECT_EQ(readFile(f.mmcPack()).value(), text + " ");
    }
  }
}

// The whole data folder must still be absent after the refusal, so this check too has to come
// before the first write.
TEST(EnsureInstance, AVersionWithALineBreakIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    Versions versions;
    const char* error;
  };
  // The message quotes the version with its line break escaped: the expected text holds a
  // backslash and a letter, not the control character. The second case leaves out the game
  // version, which is then the default, so the error is about NeoForge.
  const auto cases = std::to_array<Case>({
      {{{"minecraft", "1.21.1\nname=Other"}, {"neoforge", "21.1.77"}},
       "в сборке указана недопустимая версия Minecraft: \"1.21.1\\nname=Other\""},
      {{{"neoforge", "21.1.77\r"}},
       "в сборке указана недопустимая версия NeoForge: \"21.1.77\\r\""},
  });
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_ERROR(EnsureInstance(f.paths, c.versions), ErrorKind::Other, c.error);
    EXPECT_FALSE(pathExists(f.paths.Root));
  }
}

// An empty file counts as existing too: presence decides, not content. The component list is
// absent in these runs and is still written, so finding the settings does not end the work early.
TEST(EnsureInstance, ExistingSettingsFilesAreLeftAlone) {
  for (const std::string& content :
       {std::string(), std::string("[General]\r\nMaxMemAlloc=9000\r\n")}) {
    Fixture f;
    ASSERT_TRUE(createDirs(f.paths.Instance));
    ASSERT_TRUE(writeFile(f.prismConfig(), content));
    ASSERT_TRUE(writeFile(f.instanceConfig(), content));
    ASSERT_TRUE(EnsureInstance(f.paths, {{"neoforge", "21.1.77"}}));
    EXPECT_EQ(readFile(f.prismConfig()).value(), content);
    EXPECT_EQ(readFile(f.instanceConfig()).value(), content);
    EXPECT_EQ(readFile(f.mmcPack()).value(), kMmcPack);
  }
}

// Where kept is true the planted file must survive byte for byte; otherwise exactly kMmcPack must
// stand in its place, and additional components are lost with the old list.
TEST(EnsureInstance, TheComponentListIsRewrittenOnlyWhenItNamesOtherVersions) {
  const std::string extra = R"({"components": [
    {"uid": "net.minecraft", "version": "1.21.1"},
    {"uid": "net.neoforged", "version": "21.1.77"},
    {"uid": "com.example.extra", "version": "1"}
  ], "formatVersion": 1})";
  struct Case {
    const char* what;
    std::string existing;
    bool kept;
  };
  // Keys match in any letter case, but an exact key wins over the others. Among inexact ones the
  // first in byte order counts: VERSION sorts before Version because E comes before e, so 1.21.1
  // is taken and 1.20.1 ignored. Of two entries with the same uid the later one counts. The padded
  // cases differ by a single blank: a file of kMmcPackCap bytes is accepted, one byte more is
  // rewritten although its JSON is valid and names the right versions. Unreadable or wrongly
  // shaped lists are replaced without an error.
  const auto cases = std::to_array<Case>({
      {"the wanted versions with an extra component", extra, true},
      {"the wanted versions, keys in another case",
       R"({"Components": [{"UID": "net.minecraft", "Version": "1.21.1"},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       true},
      {"an exact key over one in another case",
       R"({"components": [{"uid": "net.minecraft", "version": "1.21.1", "Version": "1.20.1"},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       true},
      {"of keys in other cases, the one that sorts first",
       R"({"components": [{"uid": "net.minecraft", "VERSION": "1.21.1", "Version": "1.20.1"},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       true},
      {"a later duplicate wins",
       R"({"components": [{"uid": "net.neoforged", "version": "20.0.1"},
                          {"uid": "net.minecraft", "version": "1.21.1"},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       true},
      {"the template itself", kMmcPack, true},
      {"at its cap", extra + std::string(kMmcPackCap - extra.size(), ' '), true},
      {"over its cap", extra + std::string(kMmcPackCap + 1 - extra.size(), ' '), false},
      {"only NeoForge differs",
       R"({"components": [{"uid": "net.minecraft", "version": "1.21.1"},
                          {"uid": "net.neoforged", "version": "21.1.76"},
                          {"uid": "com.example.extra", "version": "1"}]})",
       false},
      {"the game version differs",
       R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       false},
      {"NeoForge missing", R"({"components": [{"uid": "net.minecraft", "version": "1.21.1"}]})",
       false},
      {"versions with blanks", R"({"components": [{"uid": "net.minecraft", "version": "1.21.1 "},
                                                 {"uid": "net.neoforged", "version": "21.1.77"}]})",
       false},
      {"invalid JSON", "{\"components\": [", false},
      {"components not a list", R"({"components": {"uid": "net.minecraft"}})", false},
      {"components not records", R"({"components": ["net.minecraft", "net.neoforged"]})", false},
      {"a version that is no text",
       R"({"components": [{"uid": "net.minecraft", "version": 1.21},
                          {"uid": "net.neoforged", "version": "21.1.77"}]})",
       false},
      {"empty file", "", false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].what);
    Fixture f;
    ASSERT_TRUE(createDirs(f.paths.Instance));
    ASSERT_TRUE(writeFile(f.mmcPack(), cases[i].existing));
    ASSERT_TRUE(EnsureInstance(f.paths, {{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}));
    EXPECT_EQ(readFile(f.mmcPack()).value(),
              cases[i].kept ? cases[i].existing : std::string(kMmcPack));
  }
}

// A plain file stands where Root should be, so the folder cannot be made. The parent is created
// first because the fixture leaves it out. Only the start of the message is compared, since the
// system's own text follows.
TEST(EnsureInstance, AFolderCreationErrorIsReturnedUnchanged) {
  Fixture f;
  ASSERT_TRUE(createDirs(parentPath(f.paths.Root)));
  ASSERT_TRUE(writeFile(f.paths.Root, "a file where the data folder should be"));
  Status st = EnsureInstance(f.paths, {{"neoforge", "21.1.77"}});
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().message().starts_with("mkdir ")) << st.error().message();
}

// The pairs 6999 and 7000, 11999 and 12000 pin the two edges: each upper number already belongs to
// the larger step. A total of 0 is a case of its own and gives 6144, while 1 gives the smallest
// value.
TEST(Memory, TheValueFollowsTheTotalMemory) {
  struct Case {
    uint64_t total;
    const char* want;
  };
  const auto cases = std::to_array<Case>({
      {0, "6144"},
      {1, "3072"},
      {4096, "3072"},
      {6999, "3072"},
      {7000, "4096"},
      {8192, "4096"},
      {11999, "4096"},
      {12000, "6144"},
      {65536, "6144"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].total);
    EXPECT_EQ(memMBFor(cases[i].total), cases[i].want);
  }
}

// The real total differs between machines, so there is just a low floor for it, and memMB is
// compared with the value derived from the same total.
TEST(Memory, TheMachineReportsItsMemory) {
  const uint64_t total = totalRAMMB();
  EXPECT_GT(total, 256u);
  EXPECT_EQ(memMB(), memMBFor(total));
}

}  // namespace
}  // namespace tv
