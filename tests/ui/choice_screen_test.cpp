// The choice screen of optional mods and its link, on the recording device.
#include "ui/choice_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/text.h"
#include "device_print.h"
#include "screen_pass.h"
#include "ui/input.h"
#include "ui/recording_device.h"

namespace tv {
namespace {

using Kind = DrawOp::Kind;

// Narrows the recorded drawing to the two kinds of operation these tests look at. Text is found by
// its rectangle or content, and the triangle count stands for the ticks of chosen mods.
struct Pass : test::ScreenPass {
  using ScreenPass::ScreenPass;

  std::vector<const DrawOp*> texts() const { return all(Kind::Text); }
  size_t triangles() const { return all(Kind::Triangle).size(); }
};

// Mod i becomes the row with id "mod:i", counted from 0 over the whole list and not per page. No
// mod starts out chosen.
UIData choosing(size_t mods) {
  UIData d;
  d.ChoosingMods = true;
  for (size_t i = 0; i < mods; ++i) {
    d.OptionalMods.push_back(
        {"mods/m" + std::to_string(i) + ".pw.toml", "Мод " + std::to_string(i), "Описание", false});
  }
  return d;
}

TEST(ChoiceScreen, ShowsAPageOfRowsWithPageLinksAndContinue) {
  struct Case {
    size_t mods;
    int page;
    // Compared as a whole list, so a missing, extra or reordered button fails. Tab walks the
    // buttons in this same order.
    std::vector<std::string> ids;
    bool prevEnabled, nextEnabled;
  };
  // Ten rows fill a page: 12 mods give rows 0 to 9 on page 0 and rows 10 and 11 on page 1. Two
  // mods fit on one page, so neither page link exists.
  const auto cases = std::to_array<Case>({
      {2, 0, {"mod:0", "mod:1", "mods-continue"}, false, false},
      {12,
       0,
       {"mod:0", "mod:1", "mod:2", "mod:3", "mod:4", "mod:5", "mod:6", "mod:7", "mod:8", "mod:9",
        "mods-prev", "mods-next", "mods-continue"},
       false,
       true},
      {12, 1, {"mod:10", "mod:11", "mods-prev", "mods-next", "mods-continue"}, true, false},
      // A page past the last shows the last.
      {12, 7, {"mod:10", "mod:11", "mods-prev", "mods-next", "mods-continue"}, true, false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    UIData d = choosing(cases[i].mods);
    d.OptionalModsPage = cases[i].page;
    // An enabled play button would have to appear among the ids if the main screen were still laid
    // out here.
    d.PlayEnabled = true;
    const Pass pass(d);
    EXPECT_EQ(pass.ids(), cases[i].ids);
    // With a single page find gives null and the enabled flags of the case go unused; the id list
    // has already shown that the link is absent.
    if (const button* prev = pass.find("mods-prev")) {
      EXPECT_EQ(prev->enabled, cases[i].prevEnabled);
    }
    if (const button* next = pass.find("mods-next")) {
      EXPECT_EQ(next->enabled, cases[i].nextEnabled);
    }
    // Nothing of the main screen is drawn under it.
    for (const DrawOp* op : pass.texts()) EXPECT_NE(op->text, "Новости");
  }
}

TEST(ChoiceScreen, RowsRunDownTwoColumnsAndTheTickFollowsTheChoice) {
  UIData d = choosing(6);
  const Pass off(d);
  // Five rows fill the left column before the right one starts at the same top. Rows step by 60
  // pixels, (391 - 151) / 4, but are 61 high, so neighbours overlap by one pixel.
  EXPECT_EQ(off.find("mod:0")->r, (DeviceRect{28, 151, 424, 212}));
  EXPECT_EQ(off.find("mod:4")->r, (DeviceRect{28, 391, 424, 452}));
  EXPECT_EQ(off.find("mod:5")->r, (DeviceRect{456, 151, 852, 212}));
  EXPECT_EQ(off.triangles(), 0u);
  d.OptionalMods[3].On = true;
  // Needs a new pass, because the earlier one was drawn before the choice changed. One chosen mod
  // accounts for four triangles.
  EXPECT_EQ(Pass(d).triangles(), 4u);
}

TEST(ChoiceScreen, LongNamesAndDescriptionsAreCutWithAMark) {
  UIData d = choosing(1);
  d.OptionalMods[0].Name = std::string(120, 'N');
  d.OptionalMods[0].Description =
      "Шейдеры: красивее, но тяжелее для видеокарты. Облака, закаты и свет дирижабля выглядят "
      "живее, но слабым видеокартам лучше обойтись без них, а на ноутбуках они греют корпус.";
  const Pass pass(d);
  const DrawOp* name = nullptr;
  const DrawOp* description = nullptr;
  for (const DrawOp* op : pass.texts()) {
    // Matched by place, since the description's drawn text differs from the text given.
    if (op->r == DeviceRect{70, 156, 416, 178}) name = op;
    if (op->r == DeviceRect{70, 179, 416, 212}) description = op;
  }
  ASSERT_NE(name, nullptr);
  // The name is shortened by the device through this flag, while the description arrives already
  // cut. The mask lets other flags be set too.
  EXPECT_EQ(name->flags & textflags::kEndEllipsis, textflags::kEndEllipsis);
  ASSERT_NE(description, nullptr);
  ASSERT_TRUE(endsWith(description->text, "…")) << description->text;
  // The ellipsis takes three bytes in UTF-8; what remains must be an unchanged beginning of the
  // description.
  const std::string kept = description->text.substr(0, description->text.size() - 3);
  EXPECT_TRUE(d.OptionalMods[0].Description.starts_with(kept)) << description->text;
}

TEST(ChoiceScreen, TheMainScreenOffersTheLinkOnlyWhenThePackHasOptionalMods) {
  UIData d;
  EXPECT_EQ(Pass(d).find("mods"), nullptr);
  d.HasOptionalMods = true;
  const Pass pass(d);
  // After play and the four footer links, before the tool links.
  ASSERT_EQ(pass.buttons.size(), 8u);
  EXPECT_EQ(pass.buttons[5].id, "mods");
  EXPECT_TRUE(pass.buttons[5].enabled);
}

TEST(ChoiceScreen, TheKeyboardReachesEveryRowAndEnterContinues) {
  const Pass pass(choosing(2));
  MouseState s;
  // The last argument tells Enter from Space: with nothing focused, Enter presses the continue
  // button and Space does nothing.
  EXPECT_EQ(onActivateKey(s, pass.buttons, true).click, "mods-continue");
  EXPECT_EQ(onActivateKey(s, pass.buttons, false).click, "");
  std::vector<std::string> visited;
  // Four steps over three buttons, so the last one shows the focus wrapping round to the first
  // row.
  for (int i = 0; i < 4; ++i) {
    (void)onTab(s, pass.buttons, false);
    visited.push_back(s.focus);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"mod:0", "mod:1", "mods-continue", "mod:0"}));
  EXPECT_EQ(onActivateKey(s, pass.buttons, false).click, "mod:0");
  (void)onTab(s, pass.buttons, true);
  // Stepping back from the first row wraps to the last button.
  EXPECT_EQ(s.focus, "mods-continue");
}

TEST(ChoiceScreen, RowIdsAreReadBack) {
  struct Case {
    const char* id;
    std::optional<size_t> row;
  };
  // The rest after "mod:" must be a whole number that fits size_t: an empty rest, a trailing
  // letter and a twenty-digit overflow all give no row.
  const auto cases = std::to_array<Case>({
      {"mod:0", 0},
      {"mod:17", 17},
      {"mod:", std::nullopt},
      {"mod:1x", std::nullopt},
      {"mods", std::nullopt},
      {"mods-next", std::nullopt},
      {"mod:99999999999999999999", std::nullopt},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(modRowOf(cases[i].id), cases[i].row);
  }
}

}  // namespace
}  // namespace tv
