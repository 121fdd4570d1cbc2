/*
 * Checks the state file from its exact text to its use in judging installed files. encodeState is
 * compared with a literal and with nlohmann's ordered JSON, and saveState must put that same text
 * on disk through a temporary file that is gone afterwards. loadState is given missing, damaged,
 * oversized and oddly spelled files and must return whatever can be used, without an error.
 * statMatches then compares an entry with the size and time of a real file. Most cases start from
 * sampleState, whose three entries give the counts they expect.
 */
#include "pack/state.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include "base/file.h"
#include "file_times.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// Keys are added out of order so that the written form shows the sorting. The last entry has an
// empty target and zeros, which must be written out rather than left out.
packState sampleState() {
  packState state;
  state.PackVersion = "2.4";
  state.IndexHash = "ABC123";
  state.Versions =
      std::map<std::string, std::string>{{"neoforge", "21.1.77"}, {"minecraft", "1.21.1"}};
  state.Files["mods/b.toml"] = stateFile{"22", "mods/b-1.0.jar", 1048576, 1767139200};
  state.Files["config/Ä.txt"] = stateFile{"11", "config/Ä.txt", 5, 1767139201};
  state.Files["mods/Server.toml"] = stateFile{"33", "", 0, 0};
  return state;
}

// The form has one space of indent per level and no newline at the end. Keys go in byte order, so
// "mods/Server.toml" precedes "mods/b.toml": a capital S sorts before a small b.
TEST(StateFile, IsWrittenInTheFixedForm) {
  const std::string want =
      "{\n"
      " \"pack_version\": \"2.4\",\n"
      " \"index_hash\": \"ABC123\",\n"
      " \"versions\": {\n"
      "  \"minecraft\": \"1.21.1\",\n"
      "  \"neoforge\": \"21.1.77\"\n"
      " },\n"
      " \"files\": {\n"
      "  \"config/Ä.txt\": {\n"
      "   \"index_hash\": \"11\",\n"
      "   \"target\": \"config/Ä.txt\",\n"
      "   \"size\": 5,\n"
      "   \"mtime\": 1767139201\n"
      "  },\n"
      "  \"mods/Server.toml\": {\n"
      "   \"index_hash\": \"33\",\n"
      "   \"target\": \"\",\n"
      "   \"size\": 0,\n"
      "   \"mtime\": 0\n"
      "  },\n"
      "  \"mods/b.toml\": {\n"
      "   \"index_hash\": \"22\",\n"
      "   \"target\": \"mods/b-1.0.jar\",\n"
      "   \"size\": 1048576,\n"
      "   \"mtime\": 1767139200\n"
      "  }\n"
      " }\n"
      "}";
  EXPECT_EQ(encodeState(sampleState()), want);

  // An unset versions table is written as null, while an empty files table is written as {}.
  packState empty;
  EXPECT_EQ(encodeState(empty),
            "{\n \"pack_version\": \"\",\n \"index_hash\": \"\",\n \"versions\": null,\n "
            "\"files\": {}\n}");
}

// Texts the writer must escape or mend as the JSON library does: quotes,
// backslashes, control characters, Cyrillic, broken UTF-8; and an empty
// versions table.
TEST(StateFile, EscapesTextAsTheJSONLibraryWritesIt) {
  using OrderedJson = nlohmann::ordered_json;
  const auto texts = std::to_array<std::string>(
      {"", "a\"b\\c", "line\nnext\ttab\x01\x1f", "моды/Ключ.jar", "bad \xff\xc3 end", "/",
       "del\x7f", " ~!#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}"});
  for (const std::string& text : texts) {
    packState state;
    state.PackVersion = text;
    state.IndexHash = text;
    // The table is set even when it gets no pair, so the empty text checks that an empty table is
    // written as {} and not as null.
    state.Versions.emplace();
    if (!text.empty()) (*state.Versions)[text] = text;
    state.Files[text] = stateFile{text, text, -5, 7};

    // ordered_json keeps members in the order they are added, so they must be added here in the
    // order encodeState writes them. The plain json type would sort them by name.
    OrderedJson root = OrderedJson::object();
    root["pack_version"] = text;
    root["index_hash"] = text;
    OrderedJson versions = OrderedJson::object();
    if (!text.empty()) versions[text] = text;
    root["versions"] = versions;
    OrderedJson file = {{"index_hash", text}, {"target", text}, {"size", -5}, {"mtime", 7}};
    root["files"] = OrderedJson::object({{text, file}});
    // The arguments ask for one space of indent and raw UTF-8. The replace handler turns broken
    // bytes into U+FFFD; the default one would throw on the "bad" text.
    EXPECT_EQ(encodeState(state), root.dump(1, ' ', false, OrderedJson::error_handler_t::replace))
        << text;
  }
}

TEST(StateFile, SavesThroughATemporaryFileAndLoadsBack) {
  test::TempDir dir;
  const std::string path = dir.join(".torvelund-state.json");
  // An older file is already there, so the save has to replace it and not just create it.
  dir.write(".torvelund-state.json", "old");
  ASSERT_OK(saveState(path, sampleState()));
  EXPECT_FALSE(dir.exists(".torvelund-state.json.tmp"));
  EXPECT_EQ(dir.read(".torvelund-state.json"), encodeState(sampleState()));

  const packState loaded = loadState(path);
  EXPECT_EQ(loaded.PackVersion, "2.4");
  EXPECT_EQ(loaded.IndexHash, "ABC123");
  EXPECT_EQ(loaded.Versions, sampleState().Versions);
  ASSERT_EQ(loaded.Files.size(), 3u);
  const stateFile& b = loaded.Files.at("mods/b.toml");
  EXPECT_EQ(b.IndexHash, "22");
  EXPECT_EQ(b.Target, "mods/b-1.0.jar");
  EXPECT_EQ(b.Size, 1048576);
  EXPECT_EQ(b.ModTime, 1767139200);
}

// A large state is written in parts; the file is still the one text.
TEST(StateFile, ALargeStateIsSavedAsTheSameText) {
  test::TempDir dir;
  packState state = sampleState();
  for (int i = 0; i < 5000; ++i) {
    const std::string key =
        "config/part" + std::to_string(i % 7) + "/c" + std::to_string(i) + ".toml";
    // The hash is 64 letters from a to f, and the size and time grow with i. Entries therefore
    // differ, and a part that was lost, repeated or out of place would show in the comparison.
    state.Files[key] = stateFile{std::string(64, 'a' + i % 6), key, i, 1767139200 + i};
  }
  const std::string text = encodeState(state);
  // Guards the test itself: the text must pass 786432 bytes, about 157 for each of the 5000 added
  // entries. A smaller text might no longer be large enough to be written in parts.
  ASSERT_GT(text.size(), 3u * 256 * 1024);
  const std::string path = dir.join(".torvelund-state.json");
  ASSERT_OK(saveState(path, state));
  EXPECT_EQ(dir.read(".torvelund-state.json"), text);
  EXPECT_FALSE(dir.exists(".torvelund-state.json.tmp"));
}

// A state file grown past its cap reads as no state, and the next save
// replaces it; one at the cap is read.
TEST(StateFile, AFileOverItsCapIsNoStateAndTheNextSaveReplacesIt) {
  test::TempDir dir;
  const std::string path = dir.join(".torvelund-state.json");
  const std::string text = encodeState(sampleState());
  // The two sizes differ by one byte, so the cap itself is inside the limit: all three entries
  // load at the cap and none at one byte more.
  for (const int64_t size : {kStateFileCap, kStateFileCap + 1}) {
    SCOPED_TRACE(size);
    // Blanks after the JSON keep it valid at any size.
    dir.write(".torvelund-state.json",
              text + std::string(static_cast<size_t>(size) - text.size(), ' '));
    EXPECT_EQ(loadState(path).Files.size(), size == kStateFileCap ? 3u : 0u);
  }
  ASSERT_OK(saveState(path, sampleState()));
  EXPECT_EQ(dir.read(".torvelund-state.json"), text);
  EXPECT_EQ(loadState(path).Files.size(), 3u);
}

TEST(StateFile, SaveIntoAMissingFolderFails) {
  test::TempDir dir;
  const std::string path = dir.join("no/such/state.json");
  // saveState does not create the parent folders. The error names the .tmp path because that is
  // the file it opens first.
  Status saved = saveState(path, sampleState());
  // The system's reason follows, in its own words.
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().kind(), ErrorKind::Other);
  EXPECT_TRUE(saved.error().message().starts_with("open " + path + ".tmp: "))
      << saved.error().message();
}

TEST(StateFile, LoadsLenientlyAndNeverFails) {
  struct Case {
    const char* text;  // nullptr: no file at all
    std::string indexHash;
    size_t files;
    bool versions;
  };
  // An entry counts once its object is complete. In the text cut short, "a" never closes and is
  // dropped, while in the last case "a" is closed before the fault in "b" and stays. The value 7
  // is no object, so "b" makes no entry there. A versions table whose one member has the wrong
  // type is still present, but null leaves it unset.
  const auto cases = std::to_array<Case>({
      {nullptr, "", 0, false},
      {"not json at all", "", 0, false},
      {"[1, 2]", "", 0, false},
      {"{\"index_hash\": \"h\", \"files\": {\"a\": {", "h", 0, false},  // cut short
      {"{\"index_hash\": \"h\", \"files\": null, \"versions\": null}", "h", 0, false},
      {"{\"INDEX_HASH\": \"h\", \"Files\": {\"a\": {\"Target\": \"a\", \"SIZE\": 3}}, "
       "\"Versions\": {}}",
       "h", 1, true},
      // Members of the wrong type are skipped.
      {"{\"index_hash\": 5, \"versions\": {\"minecraft\": 1}, \"files\": {\"a\": {}, \"b\": 7}}",
       "", 1, true},
      {"{\"index_hash\": \"h\", \"files\": {\"a\": {}, \"b\": {\"size\": tru}}}", "h", 1, false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    test::TempDir dir;
    if (cases[i].text) dir.write("state.json", cases[i].text);
    const packState state = loadState(dir.join("state.json"));
    EXPECT_EQ(state.IndexHash, cases[i].indexHash) << "case " << i;
    EXPECT_EQ(state.Files.size(), cases[i].files) << "case " << i;
    EXPECT_EQ(state.Versions.has_value(), cases[i].versions) << "case " << i;
  }

  // The other spellings come first with usable values, and the exact names follow with values that
  // do not fit. A size past 64 bits and a fractional time must not wipe out the 3 and the 9
  // already read. The nested unknown member has to be skipped whole for the later ones to be
  // reached.
  test::TempDir dir;
  dir.write("state.json",
            "{\"files\": {\"a\": {\"Target\": \"mods/a.jar\", \"SIZE\": 3, \"MTime\": 9, "
            "\"unknown\": [1, {\"x\": [null, true, -1.5e3]}], \"mtime\": 1.5, \"size\": "
            "99999999999999999999}}}");
  const stateFile a = loadState(dir.join("state.json")).Files.at("a");
  EXPECT_EQ(a.Target, "mods/a.jar");
  EXPECT_EQ(a.Size, 3);     // a number too large for the field leaves it
  EXPECT_EQ(a.ModTime, 9);  // so does a fraction
}

TEST(StatMatches, ComparesSizeAndWholeSecondTime) {
  test::TempDir dir;
  dir.write("a.jar", "12345");
  dir.write("folder/x", "");
  const std::string path = dir.join("a.jar");
  // The file's time is 1767139200.7 and the entry holds 1767139200, so a match shows that the
  // fraction is dropped.
  test::setModTime(path, 1767139200, std::chrono::milliseconds(700));
  const stateFile entry{"h", "a.jar", 5, 1767139200};

  EXPECT_TRUE(statMatches(path, entry));
  // Rewritten within the same second with the same size: still trusted.
  dir.write("a.jar", "54321");
  test::setModTime(path, 1767139200, std::chrono::milliseconds(100));
  EXPECT_TRUE(statMatches(path, entry));

  // One thing is changed at a time: here the size is 6 instead of 5 with the time still right, and
  // next the time moves by one second with the size right.
  EXPECT_FALSE(statMatches(path, stateFile{"h", "a.jar", 6, 1767139200}));
  test::setModTime(path, 1767139201);
  EXPECT_FALSE(statMatches(path, entry));
  EXPECT_FALSE(statMatches(dir.join("missing.jar"), entry));
  EXPECT_FALSE(statMatches(dir.join("folder"), stateFile{"h", "folder", 0, 0}));
  // The entry takes the folder's own size and time, so they cannot cause the mismatch. What is
  // left to refuse it is that the path is a folder, not a file.
  auto info = statPath(dir.join("folder"));
  ASSERT_OK(info);
  EXPECT_FALSE(statMatches(dir.join("folder"), stateFile{"h", "folder", info->size, info->mtime}));
}

}  // namespace
}  // namespace tv
