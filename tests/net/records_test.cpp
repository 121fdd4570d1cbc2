/*
 * Feeds JSON text to the record decoders and checks what lands in the structs or which error text
 * comes back. The decoders write into an object the caller supplies, so many tests fill it
 * beforehand to tell a value that was written from one left alone. Refusals are compared with the
 * full Russian message, which makes the wording part of the contract. Server status, launcher
 * manifest and news list go through decodeJSON, a news list wrapped in an object goes through
 * decodeNewsObject, and JsonFields is also exercised directly with callbacks.
 */
#include "net/records.h"

#include <gtest/gtest.h>

#include <array>

#include "net/json_read.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

// Keys are written in mixed case on purpose, and the unknown "extra" holds a nested object and
// array, so skipping it means stepping over a whole subtree.
TEST(Records, KeysMatchWhateverTheirCaseAndUnknownKeysAreIgnored) {
  ServerStatus status;
  ASSERT_TRUE(decodeJSON(R"({"ONLINE": true, "Players": 5, "mAx": 20, "Motd": "Привет",
                             "version": "1.21.1", "extra": {"deep": [1, 2]}})",
                         status)
                  .ok());
  EXPECT_TRUE(status.Online);
  EXPECT_EQ(status.Players, 5);
  EXPECT_EQ(status.Max, 20);
  EXPECT_EQ(status.MOTD, "Привет");
  EXPECT_EQ(status.Version, "1.21.1");

  launcherManifest manifest;
  ASSERT_TRUE(
      decodeJSON(R"({"Version":"1.2.0","URL":"launcher.exe","SHA256":"AB","Size":5000000000})",
                 manifest)
          .ok());
  EXPECT_EQ(manifest.Version, "1.2.0");
  EXPECT_EQ(manifest.URL, "launcher.exe");
  EXPECT_EQ(manifest.SHA256, "AB");
  // The size is above the 32-bit range, so a narrower field or conversion on the way would change
  // it.
  EXPECT_EQ(manifest.Size, 5000000000);
}

// The record keeps what it held before the call: "address" is replaced, while the null "discord"
// leaves the old link. A caller that reuses a record therefore sees earlier values unless it
// resets the record first.
TEST(Records, MissingOrNullKeysLeaveTheirFields) {
  ServerInfo info{"old.address", "https://discord.gg/old"};
  ASSERT_OK(decodeJSON(R"({"address": "play.example", "discord": null})", info));
  EXPECT_EQ(info.Address, "play.example");
  EXPECT_EQ(info.Discord, "https://discord.gg/old");

  ServerStatus status;
  status.Players = 7;
  ASSERT_OK(decodeJSON("{}", status));
  // A bare null document counts as success for a record and changes nothing, just like an empty
  // object.
  ASSERT_OK(decodeJSON("null", status));
  EXPECT_EQ(status.Players, 7);
}

// The exact spelling is the lower-case "online", so its true beats the false under "Online".
TEST(Records, AnExactKeyWinsOverOneThatDiffersInCase) {
  ServerStatus status;
  ASSERT_OK(decodeJSON(R"({"Online": false, "online": true})", status));
  EXPECT_TRUE(status.Online);
}

TEST(Records, WrongTypesAndBrokenTextFailWithTheReadersMessage) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The type errors name the field and both types. 10000000000 is a whole number but does not fit
  // the field, so it gets its own message instead of a type mismatch. With an array at the top
  // there is no field to name, and the message starts straight with the expected type.
  const auto cases = std::to_array<Case>({
      {R"({"online": "yes"})",
       "неверный JSON: поле \"online\": ожидается логическое значение, а пришло: строка"},
      {R"({"players": 2.5})",
       "неверный JSON: поле \"players\": ожидается целое число, а пришло: дробное число"},
      {R"({"players": 10000000000})", "неверный JSON: число в поле \"players\" слишком велико"},
      {R"({"motd": 5})", "неверный JSON: поле \"motd\": ожидается строка, а пришло: целое число"},
      {R"([1, 2])", "неверный JSON: ожидается объект, а пришло: массив"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ServerStatus status;
    Status s = decodeJSON(cases[i].json, status);
    EXPECT_ERROR(s, ErrorKind::Other, cases[i].message);
  }
  for (const char* broken : {"", "{", R"({"online": tru})", R"({"a":1} x)"}) {
    SCOPED_TRACE(broken);
    ServerStatus status;
    Status s = decodeJSON(broken, status);
    ASSERT_FALSE(s.ok());
    // rfind with position 0 is a prefix test. The parser's own detail follows the prefix and
    // differs per input, so it is left open here.
    EXPECT_EQ(s.error().message().rfind("неверный JSON: ", 0), 0u) << s.error().message();
    // The JSON library starts its exception texts with a bracketed tag, which must not reach the
    // user.
    EXPECT_EQ(s.error().message().find("[json.exception"), std::string::npos);
  }
}

// Bad bytes in one string must not cost the reader the rest of the document. Each of the six motd
// bytes is a UTF-8 lead byte with no continuation after it, so each becomes one U+FFFD and the
// numbers beside it still decode.
TEST(Records, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  // A motd written in cp1251 ("Привет"), a stray byte in a news title.
  ServerStatus status;
  Status read = decodeJSON(
      "{\"online\": true, \"players\": 5, \"max\": 20, "
      "\"motd\": \"\xcf\xf0\xe8\xe2\xe5\xf2\"}",
      status);
  ASSERT_OK(read);
  EXPECT_EQ(status.Players, 5);
  EXPECT_EQ(status.Max, 20);
  EXPECT_EQ(status.MOTD, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");

  std::vector<NewsItem> news;
  ASSERT_OK(decodeJSON("[{\"title\": \"\xff\xfe\", \"text\": \"Вайп\"}]", news));
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].Text, "Вайп");
  // The same vector is reused: the item from the previous decode is replaced, not appended to, so
  // news[0] is the new one.
  ASSERT_OK(decodeNewsObject("{\"items\": [{\"title\": \"\xc0\"}]}", news));
  EXPECT_EQ(news[0].Title, "\uFFFD");
}

TEST(Records, NewsList) {
  std::vector<NewsItem> news;
  ASSERT_TRUE(
      decodeJSON(R"([{"Date":"2026-12-01","TITLE":"Вайп","text":"Скоро"},{"title":"Б"}])", news)
          .ok());
  ASSERT_EQ(news.size(), 2u);
  EXPECT_EQ(news[0].Date, "2026-12-01");
  EXPECT_EQ(news[0].Title, "Вайп");
  EXPECT_EQ(news[0].Text, "Скоро");
  EXPECT_EQ(news[1].Title, "Б");

  // For a list, null means empty and clears the two items already there, unlike a record, which
  // null leaves untouched.
  ASSERT_OK(decodeJSON("null", news));
  EXPECT_TRUE(news.empty());

  // An object is no bare list; the caller then tries its "items".
  EXPECT_ERROR(decodeJSON(R"({"items": []})", news), ErrorKind::Other,
               "неверный JSON: ожидается массив новостей, а пришло: объект");
  Status bad = decodeJSON(R"([{"title": 1}])", news);
  EXPECT_ERROR(bad, ErrorKind::Other,
               "неверный JSON: поле \"title\": ожидается строка, а пришло: целое число");
}

TEST(JsonFields, NestedObjectsAndArraysReportTheirFailures) {
  auto json = parseJSON(R"({"Files": {"a": 1}, "list": [1, 2, 3], "bad": 3})");
  ASSERT_OK(json);
  int files = 0;
  size_t listed = 0;
  // Calls chain, and status() at the end yields the outcome. The lookup ignores case in both
  // directions: "files" finds "Files", and "LIST" finds "list".
  Status s = JsonFields(*json)
                 .object("files",
                         [&](const Json& o) -> Status {
                           files = static_cast<int>(o.size());
                           return {};
                         })
                 .array("LIST",
                        [&](const Json& a) -> Status {
                          listed = a.size();
                          return {};
                        })
                 .status();
  ASSERT_OK(s);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(listed, 3u);

  // The callback would succeed, so the error has to come from the type check on the value 3.
  Status wrong = JsonFields(*json).array("bad", [](const Json&) -> Status { return {}; }).status();
  EXPECT_ERROR(wrong, ErrorKind::Other,
               "неверный JSON: поле \"bad\": ожидается массив, а пришло: целое число");
  // An error returned by a callback comes out of status() as it was, without the "неверный JSON"
  // prefix or the field name.
  Status inner = JsonFields(*json)
                     .object("files", [](const Json&) -> Status { return Error("внутри"); })
                     .status();
  EXPECT_ERROR(inner, ErrorKind::Other, "внутри");
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(Records, NewsInsideAnObject) {
  struct Case {
    const char* json;
    size_t items;       // the list's length when the decode succeeds
    const char* error;  // the refusal; none: the decode succeeds
  };
  // A null or absent "items" is a success with no news. The title "a]}" shows that brackets inside
  // a string do not end the list. Columns in the parser messages count from 1: in the unclosed
  // list the stray brace is character 26, and in the doubled object the second opening brace is
  // character 15.
  const auto cases = std::to_array<Case>({
      {R"({"items": [{"title": "a"}, {"title": "b"}]})", 2, nullptr},
      {R"({"Items": [{"title": "a]}"}], "other": 1})", 1, nullptr},
      {R"({"ITEMS": null})", 0, nullptr},
      {R"({"x": [1, {"y": 2}]})", 0, nullptr},
      {"{}", 0, nullptr},
      {"42", 0, "неверный JSON: ожидается объект, а пришло: целое число"},
      {R"({"items": "b"})", 0, "неверный JSON: поле \"items\": ожидается массив, а пришло: строка"},
      {R"({"items": [1, 2]})", 0, "неверный JSON: ожидается объект, а пришло: целое число"},
      {R"({"items": [{"title": "a"}})", 0,
       "неверный JSON: parse error at line 1, column 26: syntax error while parsing array - "
       "unexpected '}'; expected ']'"},
      {R"({"items": []} {"items": []})", 0,
       "неверный JSON: parse error at line 1, column 15: syntax error while parsing value - "
       "unexpected '{'; expected end of input"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Starting with one old item separates the outcomes: success must replace it, even with
    // nothing, and a refusal must keep it. A decoder that emptied the list before checking the
    // input would fail here.
    std::vector<NewsItem> items{NewsItem{"d", "old", "t"}};
    Status s = decodeNewsObject(c.json, items);
    if (c.error) {
      EXPECT_ERROR(s, ErrorKind::Other, c.error);
      ASSERT_EQ(items.size(), 1u) << "a refused object leaves the list as it was";
      EXPECT_EQ(items[0].Title, "old");
    } else {
      ASSERT_OK(s);
      EXPECT_EQ(items.size(), c.items);
    }
  }
}

}  // namespace
}  // namespace tv
