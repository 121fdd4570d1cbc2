/*
 * Checks the state reader against text from several JSON writers and against damaged text. Random
 * states are written by encodeState and by nlohmann::json, read back with readStateJSON and
 * compared field by field through sameState. Fixed tables then cover escapes, the choice between
 * keys that differ in case, and strings broken off at each position. In the fault cases a good
 * member stands before the damage and another after it, which shows that reading stops there and
 * keeps what it already has. The reader returns a plain packState with no error, so the tests
 * judge it by its fields.
 */
#include "pack/state_json.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "net/json_read.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

// The sizes are compared first, so looking up the keys of a in b is enough: with equal counts, b
// cannot hold a key that a lacks.
bool sameState(const packState& a, const packState& b) {
  if (a.PackVersion != b.PackVersion || a.IndexHash != b.IndexHash || a.Versions != b.Versions ||
      a.Files.size() != b.Files.size())
    return false;
  for (const auto& [key, entry] : a.Files) {
    auto it = b.Files.find(key);
    if (it == b.Files.end()) return false;
    const stateFile& other = it->second;
    if (entry.IndexHash != other.IndexHash || entry.Target != other.Target ||
        entry.Size != other.Size || entry.ModTime != other.ModTime)
      return false;
  }
  return true;
}

// Joins zero to seven pieces, so empty strings occur too. Each piece is whole, valid UTF-8, which
// matters because dump() throws on broken UTF-8 unless told to replace it.
std::string randomText(std::mt19937_64& random) {
  static const auto pieces =
      std::to_array<std::string>({"a", "Z", "mods/", "конфиг", "ё", "\"", "\\", "/", "\n", "\t",
                                  "\x01", "\x1f", " ", "😀", "日本", "\u2028", "\x7f", "0"});
  std::string out;
  const int n = static_cast<int>(random() % 8);
  for (int i = 0; i < n; ++i) out += pieces[random() % pieces.size()];
  return out;
}

// Returns either limit of the 64-bit range, a value from -999 to 0, or one from 0 to 3999999999,
// which goes past 32 bits.
int64_t randomInt(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return std::numeric_limits<int64_t>::max();
    case 1:
      return std::numeric_limits<int64_t>::min();
    case 2:
      return -static_cast<int64_t>(random() % 1000);
    default:
      return static_cast<int64_t>(random() % 4000000000);
  }
}

// nlohmann::json sorts members by name, so "files" comes first here, while encodeState begins with
// "pack_version". The reader therefore meets both orders.
nlohmann::json toJSON(const packState& state) {
  // Starts as an object so that a state without files gives {} and not null.
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [key, e] : state.Files)
    files[key] = {
        {"mtime", e.ModTime}, {"size", e.Size}, {"target", e.Target}, {"index_hash", e.IndexHash}};
  nlohmann::json root = {
      {"files", files}, {"index_hash", state.IndexHash}, {"pack_version", state.PackVersion}};
  root["versions"] = state.Versions ? nlohmann::json(*state.Versions) : nlohmann::json(nullptr);
  return root;
}

// Whatever writer produced the text, compact or indented, with escapes or
// raw UTF-8, in any member order: the same records come back.
TEST(StateJSON, ReadsWhatJSONWritersWrite) {
  // The seed is fixed, so a failing round comes back on the next run with the same state.
  std::mt19937_64 random(20261231);
  for (int round = 0; round < 200; ++round) {
    packState state;
    state.PackVersion = randomText(random);
    state.IndexHash = randomText(random);
    // One round in three, on average, leaves Versions unset, which is written as null. Otherwise
    // the table exists, though it may be empty.
    if (random() % 3) {
      auto& versions = state.Versions.emplace();
      // The bound is drawn anew on each pass. It is at most 3, so no more than three pairs are
      // added, and a repeated random key overwrites the earlier one.
      for (int i = 0; i < static_cast<int>(random() % 4); ++i)
        versions[randomText(random)] = randomText(random);
    }
    for (int i = 0; i < static_cast<int>(random() % 6); ++i)
      state.Files[randomText(random)] =
          stateFile{randomText(random), randomText(random), randomInt(random), randomInt(random)};

    const nlohmann::json doc = toJSON(state);
    const auto texts = std::to_array<std::string>({
        encodeState(state),
        doc.dump(),
        doc.dump(4, ' ', true),  // every non-ASCII character as \u escapes
        doc.dump(-1, ' ', true),
        "\r\n\t " + doc.dump(2) + " \n",
    });
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_TRUE(sameState(readStateJSON(texts[i]), state))
          << "round " << round << " writer " << i << ": " << texts[i];
    }
  }
}

TEST(StateJSON, DecodesEscapes) {
  struct Case {
    const char* json;
    const char* text;
  };
  // A surrogate pair joins into one character: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600. An unpaired half becomes U+FFFD, and the text after it is still read. The literal
  // before "A" is split because A is a hex digit and would otherwise become part of the \xBD
  // escape.
  const auto cases = std::to_array<Case>({
      {R"("\u0416\u0438\u0442\u0435\u043b\u044c")", "Житель"},
      {R"("\ud83d\ude00")", "😀"},
      {R"("\ud800x")", "\xEF\xBF\xBDx"},  // a lone high surrogate
      {R"("\udc00")", "\xEF\xBF\xBD"},    // a lone low surrogate
      {R"("\ud800\u0041")",
       "\xEF\xBF\xBD"
       "A"},  // a high one before no low one
      {R"("\/\b\f\n\r\t\"\\")", "/\b\f\n\r\t\"\\"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const packState state = readStateJSON(std::string("{\"pack_version\": ") + cases[i].json + "}");
    EXPECT_EQ(state.PackVersion, cases[i].text) << "case " << i;
  }
}

// Where several keys name one field, the state file is read by the rule of
// the site's records: the exact key, else the spelling that sorts first, and
// of a repeated key the last value.
TEST(StateJSON, PicksAmongKeysInOtherCaseAsTheRecordReaderDoes) {
  struct Case {
    const char* members;
    const char* indexHash;
  };
  // Capitals sort before small letters, so "INDEX_HASH" comes before "Index_Hash" at its second
  // letter, wherever the two stand in the text. In the last case the exact key wins although its
  // value is null, so the field stays empty and the other spelling is not used instead.
  const auto cases = std::to_array<Case>({
      {R"("index_hash": "exact", "INDEX_HASH": "upper")", "exact"},
      {R"("INDEX_HASH": "upper", "index_hash": "exact")", "exact"},
      {R"("index_hash": "exact", "Index_Hash": "mixed")", "exact"},
      {R"("INDEX_HASH": "upper", "Index_Hash": "mixed")", "upper"},
      {R"("Index_Hash": "mixed", "INDEX_HASH": "upper")", "upper"},
      {R"("index_hash": "first", "index_hash": "second")", "second"},
      {R"("index_hash": null, "INDEX_HASH": "upper")", ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].members);
    const std::string text = std::string("{") + cases[i].members + "}";
    EXPECT_EQ(readStateJSON(text).IndexHash, cases[i].indexHash);
    // The same text goes through JsonFields, which holds both readers to one answer.
    std::string read;
    ASSERT_OK(JsonFields(parseJSON(text).value()).read("index_hash", read).status());
    EXPECT_EQ(read, cases[i].indexHash);
  }

  // The same inside an entry, and a losing "files" adds no entries.
  const packState state = readStateJSON(
      R"({"Files": {"b": {}}, "files": {"a": {"size": 1, "SIZE": 3, "Size": 2}}, "FILES": {"c": {}}})");
  ASSERT_EQ(state.Files.size(), 1u);
  EXPECT_EQ(state.Files.at("a").Size, 1);
}

// A quote, a backslash or a control character ends a string's plain run
// wherever it stands: at every place within a long text, and beside
// letters of two bytes.
TEST(StateJSON, FindsTheEndOfAPlainRunAtEveryPlace) {
  // The text is 25 bytes long on each pass: at letters, two bytes for "ж" and 23 - at more. The
  // character under test thus moves through offsets 0 to 23 of the string.
  for (size_t at = 0; at < 24; ++at) {
    SCOPED_TRACE(testing::Message() << "at " << at);
    const std::string before(at, 'a');
    const std::string after = "ж" + std::string(23 - at, 'b');
    EXPECT_EQ(readStateJSON("{\"pack_version\": \"" + before + after + "\"}").PackVersion,
              before + after);
    EXPECT_EQ(readStateJSON("{\"pack_version\": \"" + before + "\\\"" + after + "\"}").PackVersion,
              before + "\"" + after);
    EXPECT_EQ(readStateJSON("{\"pack_version\": \"" + before + "\\\\" + after + "\"}").PackVersion,
              before + "\\" + after);
    EXPECT_EQ(readStateJSON("{\"pack_version\": \"" + before + "\"}").PackVersion, before);
    // JSON forbids raw control characters inside a string, so these end the reading, unlike the
    // escaped characters above. The member before the cut stays and the one after it is lost.
    for (const char control : {'\x01', '\n', '\x1f'}) {
      const packState cut = readStateJSON("{\"index_hash\": \"kept\", \"x\": \"" + before +
                                          control + after + "\", \"pack_version\": \"lost\"}");
      EXPECT_EQ(cut.IndexHash, "kept");
      EXPECT_EQ(cut.PackVersion, "") << int(control);
    }
  }
}

TEST(StateJSON, StopsAtAFaultKeepingWhatCameBefore) {
  // Each fault is the value of "x", a member the state has no field for, so skipped values must be
  // checked as strictly as used ones. The last one is balanced and differs from valid input just
  // in its depth of 300 arrays.
  const auto faults = std::to_array<std::string>({
      "\"raw\ncontrol\"",
      "\"\\x41\"",
      "\"\\u12\"",
      "01",
      "-",
      "1.",
      "1e",
      "[1,]",
      "{\"a\" 1}",
      "nul",
      "\"unterminated",
      std::string(300, '[') + std::string(300, ']'),
  });
  for (size_t i = 0; i < faults.size(); ++i) {
    const packState state = readStateJSON("{\"index_hash\": \"kept\", \"x\": " + faults[i] +
                                          ", \"pack_version\": \"lost\"}");
    EXPECT_EQ(state.IndexHash, "kept") << "case " << i;
    EXPECT_EQ(state.PackVersion, "") << "case " << i;
  }
}

}  // namespace
}  // namespace tv
