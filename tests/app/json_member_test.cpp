/*
 * Checks how jsonMemberText picks one member out of a JSON object's top level and hands back the
 * raw text of its value. One table holds well-formed objects, with and without the member; the
 * other holds texts that must come back as errors, so "not there" and "not readable" stay two
 * different answers.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app/site_poll.h"

namespace tv {
namespace {

TEST(JsonMemberText, FindsTopLevelMemberWhateverItsCase) {
  struct Case {
    const char* json;
    std::optional<std::string> member;
  };
  // Expected texts keep the quotes and brackets of the source. A nested or quoted "items" does not
  // count, and of two equal names the first wins, so the fifth case gives 1.
  const auto cases = std::to_array<Case>({
      {R"({"items": [1, 2]})", "[1, 2]"},
      {R"({"Items":[{"title":"a]}"}]})", R"([{"title":"a]}"}])"},
      {R"( { "x": {"items": 1}, "ITEMS": null } )", "null"},
      {R"({"a": "\"items\"", "items": "b"})", R"("b")"},
      {R"({"items": 1, "items": 2})", "1"},
      {R"({"x": [1, {"y": 2}], "z": true})", std::nullopt},
      {"{}", std::nullopt},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    Result<std::optional<std::string_view>> got = jsonMemberText(cases[i].json, "items");
    ASSERT_TRUE(got.ok()) << "case " << i << ": " << got.error().message();
    EXPECT_EQ(got->has_value(), cases[i].member.has_value()) << "case " << i;
    if (got->has_value() && cases[i].member) {
      EXPECT_EQ(std::string(**got), *cases[i].member) << "case " << i;
    }
  }
}

TEST(JsonMemberText, RefusesWhatIsNotOneObject) {
  const auto cases = std::to_array<const char*>({
      "",
      "[]",
      "42",
      "null",
      R"({"items": [1, 2})",
      R"({"items": [1, 2]]})",
      R"({"items" [1]})",
      R"({"items": [1],})",
      R"({"items": "open)",
      R"({"items": 1} {"items": 2})",
      R"({items: 1})",
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(jsonMemberText(cases[i], "items").ok()) << "case " << i << ": " << cases[i];
  }
}

}  // namespace
}  // namespace tv
