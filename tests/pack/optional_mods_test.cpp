// Optional mods through real synchronisations: what is asked, when, and
// what ends up in the game folder; and the kept choices file itself.
#include "pack/optional_mods.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/file.h"
#include "support/status_matchers.h"
#include "sync_run.h"

namespace tv {
namespace {

// Drives SyncPack with optional mods and checks three things after each run: the questions asked,
// the files in the game folder and the choices file that carries the answers to the next run. The
// fixture publishes a pack and offers a run with a window, which answers from answers_ and records
// into questions_, and one without. Most steps build on an earlier run's choices file, so the
// order of runs within a test matters, and questions_ is cleared between them. The last test
// covers the choices file alone, without a sync.
std::string optionTable(bool byDefault, const std::string& description) {
  return "[option]\noptional = true\ndefault = " + std::string(byDefault ? "true" : "false") +
         "\ndescription = " + test::PackSite::tomlText(description) + "\n";
}

// A pack with a required mod and three optional ones: shaders and a map on
// by default, a minimap off by default.
class OptionalMods : public ::testing::Test, public test::SyncedFolder {
 protected:
  // The work is done here and not in a constructor because a fatal gtest assertion returns from
  // its function, which a constructor does not allow.
  void SetUp() override {
    ASSERT_OK(createDirs(dir.join("Данные")));
    pack.meta("mods/core.pw.toml", "CORE", {.filename = "core.jar"});
    addOptional("mods/shaders.pw.toml", "SHADERS", "shaders.jar", true,
                "Шейдеры: красивее, но тяжелее для видеокарты");
    addOptional("mods/map.pw.toml", "MAP", "map.jar", true, "Карта мира");
    addOptional("mods/minimap.pw.toml", "MINIMAP", "minimap.jar", false, "Миникарта в углу");
    // Publishing comes after every mod has been added; tests that change the pack later publish
    // again and store the new address here.
    url_ = pack.publish();
  }

  void addOptional(const std::string& key, const std::string& body, const std::string& file,
                   bool byDefault, const std::string& description) {
    pack.meta(key, body, {.filename = file, .more = optionTable(byDefault, description)});
  }

  // One run as the launcher's window makes it: every question is recorded
  // and answered from answers (a mod not named there keeps its box).
  Result<PackResult> syncAsking() {
    SyncOptions options{.retryStep = std::chrono::milliseconds(1)};
    options.choicesFile = choicesFile_;
    // The callback captures the fixture, so it can be called only while the test object lives.
    options.askChoices = [this](const ContextPtr&, const OptionalChoices& ask) {
      questions_.push_back(ask);
      // Starts as a copy of the question, so a mod without an entry in answers_ goes back with the
      // box it came with. Only On is set here; the Asked flag found in the file afterwards comes
      // from the run itself.
      OptionalChoices answer = ask;
      for (auto& [key, choice] : answer) {
        if (auto it = answers_.find(key); it != answers_.end()) choice.On = it->second;
      }
      return Result<OptionalChoices>(answer);
    };
    return SyncPack(Context::background(), url_, gameDir, nullptr, options);
  }

  // One run without a window: nobody to ask.
  Result<PackResult> syncSilently() {
    SyncOptions options{.retryStep = std::chrono::milliseconds(1)};
    // askChoices stays unset, and that alone makes this a run with nobody to ask.
    options.choicesFile = choicesFile_;
    return SyncPack(Context::background(), url_, gameDir, nullptr, options);
  }

  // What the «Моды по выбору» screen does when the player changes a box.
  void choose(const std::string& key, bool on) {
    OptionalChoices kept = loadOptionalChoices(choicesFile_);
    // The entry must come from an earlier run. Without this check, operator[] below would quietly
    // add a new, nameless one.
    ASSERT_EQ(kept.count(key), 1u) << key;
    kept[key].On = on;
    // Marks the box as the player's own answer, so the next run applies it without asking.
    kept[key].Asked = true;
    ASSERT_OK(saveOptionalChoices(choicesFile_, kept));
  }

  // Keeps the container's order, which is by key: the lists expected in the tests are sorted, not
  // in the order in which the mods were added.
  static std::vector<std::string> keysOf(const OptionalChoices& choices) {
    std::vector<std::string> keys;
    for (const auto& [key, choice] : choices) keys.push_back(key);
    return keys;
  }

  std::string url_;
  // Can be built from dir because SyncedFolder is a base class and so is initialised before the
  // members.
  const std::string choicesFile_ = dir.join("Данные/optional-mods.json");
  std::map<std::string, bool> answers_;
  std::vector<OptionalChoices> questions_;
};

TEST_F(OptionalMods, TheFirstInstallAsksOnceAndInstallsExactlyTheChosenOnes) {
  // Both answers go against the defaults, and the map is left out, so the test covers a box
  // switched off, one switched on and one left alone.
  answers_ = {{"mods/shaders.pw.toml", false}, {"mods/minimap.pw.toml", true}};
  auto run = syncAsking();
  ASSERT_OK(run);

  ASSERT_EQ(questions_.size(), 1u);
  const OptionalChoices& asked = questions_[0];
  EXPECT_EQ(keysOf(asked), (std::vector<std::string>{"mods/map.pw.toml", "mods/minimap.pw.toml",
                                                     "mods/shaders.pw.toml"}));
  // Each box starts from the metafile's default, with its name and description.
  EXPECT_TRUE(asked.at("mods/shaders.pw.toml").On);
  EXPECT_FALSE(asked.at("mods/minimap.pw.toml").On);
  EXPECT_EQ(asked.at("mods/shaders.pw.toml").Name, "a mod");
  EXPECT_EQ(asked.at("mods/shaders.pw.toml").Description,
            "Шейдеры: красивее, но тяжелее для видеокарты");

  // The core mod, the map and the minimap; the shaders were chosen off.
  EXPECT_EQ(run->Downloaded, 3);
  EXPECT_EQ(read("mods/core.jar"), "CORE");
  EXPECT_EQ(read("mods/map.jar"), "MAP");
  EXPECT_EQ(read("mods/minimap.jar"), "MINIMAP");
  EXPECT_FALSE(exists("mods/shaders.jar"));
  // A mod chosen off has no entry in the state, so its missing file is not mistaken for one that
  // needs restoring.
  EXPECT_EQ(state().Files.count("mods/shaders.pw.toml"), 0u);
  expectStateMatchesFolder();

  const OptionalChoices kept = loadOptionalChoices(choicesFile_);
  ASSERT_EQ(kept.size(), 3u);
  // This includes the map, whose box the player did not touch: being shown the question is enough.
  for (const auto& [key, choice] : kept) EXPECT_TRUE(choice.Asked) << key;
  EXPECT_FALSE(kept.at("mods/shaders.pw.toml").On);
  EXPECT_TRUE(kept.at("mods/minimap.pw.toml").On);
}

TEST_F(OptionalMods, TheNextStartAsksNothingAndChangesNothing) {
  answers_ = {{"mods/shaders.pw.toml", false}};
  ASSERT_OK(syncAsking());
  questions_.clear();
  const std::string keptBefore = dir.read("Данные/optional-mods.json");

  auto again = syncAsking();
  ASSERT_OK(again);
  EXPECT_TRUE(again->UpToDate);
  EXPECT_TRUE(questions_.empty());
  EXPECT_FALSE(exists("mods/shaders.jar"));
  // The same bytes as before: a run with nothing to ask leaves the choices as they were.
  EXPECT_EQ(dir.read("Данные/optional-mods.json"), keptBefore);
}

TEST_F(OptionalMods, AChoiceChangedLaterIsAppliedByTheNextRun) {
  answers_ = {{"mods/shaders.pw.toml", false}};
  ASSERT_OK(syncAsking());
  questions_.clear();

  choose("mods/map.pw.toml", false);
  choose("mods/shaders.pw.toml", true);
  auto run = syncAsking();
  ASSERT_OK(run);
  // The pack is unchanged, so the changed choices alone are enough to keep the run from counting
  // as up to date.
  EXPECT_FALSE(run->UpToDate);
  EXPECT_TRUE(questions_.empty());
  // One download for the shaders switched on and one removal for the map switched off; the core
  // mod is left alone.
  EXPECT_EQ(run->Downloaded, 1);
  EXPECT_EQ(run->Removed, 1);
  EXPECT_FALSE(exists("mods/map.jar"));
  EXPECT_EQ(read("mods/shaders.jar"), "SHADERS");
  EXPECT_EQ(read("mods/core.jar"), "CORE");
  expectStateMatchesFolder();

  auto after = syncAsking();
  ASSERT_OK(after);
  // Once applied, the new choices settle, and the following run finds nothing to do.
  EXPECT_TRUE(after->UpToDate);
}

TEST_F(OptionalMods, APackThatAddsAnOptionalModAsksAboutThatOneAlone) {
  // answers_ is empty, so the three first mods keep their defaults, but from now on they count as
  // asked.
  ASSERT_OK(syncAsking());
  questions_.clear();

  addOptional("mods/sounds.pw.toml", "SOUNDS", "sounds.jar", false, "Звуки окружения");
  url_ = pack.publish("1.1");
  answers_ = {{"mods/sounds.pw.toml", true}};
  ASSERT_OK(syncAsking());
  ASSERT_EQ(questions_.size(), 1u);
  // The three mods already answered are not shown again, although the pack has a new version.
  EXPECT_EQ(keysOf(questions_[0]), (std::vector<std::string>{"mods/sounds.pw.toml"}));
  EXPECT_EQ(read("mods/sounds.jar"), "SOUNDS");
}

TEST_F(OptionalMods, WithoutAWindowTheDefaultsStandAndTheNextWindowAsks) {
  auto run = syncSilently();
  ASSERT_OK(run);
  EXPECT_TRUE(exists("mods/shaders.jar"));
  EXPECT_TRUE(exists("mods/map.jar"));
  // Off by default is never installed without a choice.
  EXPECT_FALSE(exists("mods/minimap.jar"));
  for (const auto& [key, choice] : loadOptionalChoices(choicesFile_)) {
    // The defaults are saved, but as unanswered, which is what lets a later run with a window
    // still ask.
    EXPECT_FALSE(choice.Asked) << key;
  }
  auto silentAgain = syncSilently();
  ASSERT_OK(silentAgain);
  // Open questions do not stop a run without a window from being up to date.
  EXPECT_TRUE(silentAgain->UpToDate);
  EXPECT_FALSE(exists("mods/minimap.jar"));

  // The first start with a window asks, though the pack did not change.
  answers_ = {{"mods/map.pw.toml", false}};
  auto asked = syncAsking();
  ASSERT_OK(asked);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].size(), 3u);
  // The map was installed by the silent runs, so this answer takes an existing file away.
  EXPECT_FALSE(exists("mods/map.jar"));
  EXPECT_FALSE(exists("mods/minimap.jar"));
  EXPECT_TRUE(exists("mods/shaders.jar"));
}

TEST_F(OptionalMods, AModThatStopsBeingOptionalIsInstalledAndOneThatLeavesIsForgotten) {
  answers_ = {{"mods/shaders.pw.toml", false}};
  ASSERT_OK(syncAsking());
  questions_.clear();

  // The same key without an option table, so the mod is now required and the earlier "off" no
  // longer counts.
  pack.meta("mods/shaders.pw.toml", "SHADERS", {.filename = "shaders.jar"});
  pack.drop("mods/map.pw.toml");
  url_ = pack.publish("1.1");
  auto run = syncAsking();
  ASSERT_OK(run);
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(read("mods/shaders.jar"), "SHADERS");
  EXPECT_FALSE(exists("mods/map.jar"));
  const OptionalChoices kept = loadOptionalChoices(choicesFile_);
  // The entries of the shaders, now required, and of the map, now gone, are both dropped, so an
  // old answer cannot come back with a later pack.
  EXPECT_EQ(keysOf(kept), (std::vector<std::string>{"mods/minimap.pw.toml"}));

  // Back in the pack, the map is a new mod: it is asked about again.
  addOptional("mods/map.pw.toml", "MAP", "map.jar", true, "Карта мира");
  url_ = pack.publish("1.2");
  ASSERT_OK(syncAsking());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(keysOf(questions_[0]), (std::vector<std::string>{"mods/map.pw.toml"}));
}

TEST_F(OptionalMods, APlayersOwnFileWhereAModChosenOffWouldGoStays) {
  // Written before the first run, so the file never enters the state as one that the pack
  // installed.
  write("mods/shaders.jar", "the player's own");
  answers_ = {{"mods/shaders.pw.toml", false}};
  ASSERT_OK(syncAsking());
  EXPECT_EQ(read("mods/shaders.jar"), "the player's own");

  // A later run that turns another mod off removes only that one's file.
  choose("mods/map.pw.toml", false);
  ASSERT_OK(syncAsking());
  EXPECT_EQ(read("mods/shaders.jar"), "the player's own");
  EXPECT_FALSE(exists("mods/map.jar"));
}

TEST_F(OptionalMods, AnOptionTableOfTheWrongTypeFailsItsMetafile) {
  pack.metaDoc("mods/bad.pw.toml",
               "filename = \"bad.jar\"\n[download]\nurl = \"https://x/bad.jar\"\n"
               "[option]\noptional = \"да\"\n");
  url_ = pack.publish("1.1");
  EXPECT_ERROR(syncAsking(), ErrorKind::Other,
               "mods/bad.pw.toml: строка 5: option.optional: ожидается логическое значение, а не "
               "строка");
  // The metafile fails before the player is asked and before anything is downloaded, so even the
  // sound core mod is not installed.
  EXPECT_TRUE(questions_.empty());
  EXPECT_FALSE(exists("mods/core.jar"));
}

TEST_F(OptionalMods, TheContextEndingWhileThePlayerIsAskedDownloadsNothing) {
  SyncOptions options;
  options.choicesFile = choicesFile_;
  // The context itself never ends here; the callback returns the error that a cancelled question
  // would give, and SyncPack must pass it on with its kind and text.
  options.askChoices = [](const ContextPtr&, const OptionalChoices&) -> Result<OptionalChoices> {
    return Error("отменено", ErrorKind::Cancelled);
  };
  EXPECT_ERROR(SyncPack(Context::background(), url_, gameDir, nullptr, options),
               ErrorKind::Cancelled, "отменено");
  EXPECT_FALSE(exists("mods/core.jar"));
  // No choices are saved for a question that was not answered, so the next start can ask it again.
  EXPECT_FALSE(pathExists(choicesFile_));
}

TEST(OptionalChoicesFile, KeepsEveryFieldAndTakesADamagedFileForNone) {
  test::TempDir dir;
  const std::string path = dir.join("данные/optional-mods.json");
  ASSERT_OK(createDirs(dir.join("данные")));
  // The flags of the two entries are opposite, so one that is lost or fixed to a constant shows up
  // in one of them. The quotes in the description check the escaping.
  const OptionalChoices choices = {
      {"mods/a.pw.toml", {"Шейдеры", "Красивее \"и\" тяжелее", true, false, true}},
      {"mods/b.pw.toml", {"B", "", false, true, false}},
  };
  ASSERT_OK(saveOptionalChoices(path, choices));
  EXPECT_EQ(loadOptionalChoices(path), choices);

  struct Case {
    const char* text;
    size_t kept;
  };
  // An unknown format or a mods value that is not an object loses the whole file. A field of the
  // wrong type loses only its own entry: in the last case "a" goes and "b" stays, which leaves 1.
  const auto cases = std::to_array<Case>({
      {"", 0},
      {"{\"format\": 2, \"mods\": {\"a\": {}}}", 0},
      {"{\"format\": 1, \"mods\": []}", 0},
      {"{\"format\": 1, \"mods\": {\"a\": {\"on\": \"да\"}, \"b\": {\"on\": true}}}", 1},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    dir.write("данные/optional-mods.json", cases[i].text);
    EXPECT_EQ(loadOptionalChoices(path).size(), cases[i].kept);
  }
  dir.write("данные/optional-mods.json", std::string(kOptionalChoicesFileCap + 1, ' '));
  EXPECT_TRUE(loadOptionalChoices(path).empty());
}

}  // namespace
}  // namespace tv
