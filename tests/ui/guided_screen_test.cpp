// The guided download's screen, on the recording device.
#include "ui/guided_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen_pass.h"
#include "ui/input.h"
#include "ui/recording_device.h"

namespace tv {
namespace {

using Kind = DrawOp::Kind;

using Pass = test::ScreenPass;

// The first `placed` files count as found and the rest are still waiting, so guiding(2, 1) marks
// file 0 found and file 1 not.
UIData guiding(size_t files, size_t placed = 0) {
  UIData d;
  d.GuidingDownloads = true;
  d.ChoosingMods = true;  // the guided download is drawn over anything else
  for (size_t i = 0; i < files; ++i) {
    d.BlockedFiles.push_back({"Мод " + std::to_string(i), "m" + std::to_string(i) + ".jar",
                              "https://example.org/m/files/" + std::to_string(i), i < placed});
  }
  return d;
}

TEST(GuidedScreen, ListsTheFilesWithTheirLinksUntilEachIsFound) {
  struct Case {
    size_t files, placed;
    int page;
    std::vector<std::string> ids;
    const char* count;
  };
  // A found file loses its link button but stays in the count. Seven files split into five and
  // two, and both paging buttons are listed on the first page as well as on the last.
  const auto cases = std::to_array<Case>({
      {2, 0, 0, {"blocked-page:0", "blocked-page:1", "blocked-cancel"}, "Найдено 0 из 2"},
      {2, 1, 0, {"blocked-page:1", "blocked-cancel"}, "Найдено 1 из 2"},
      {7,
       0,
       0,
       {"blocked-page:0", "blocked-page:1", "blocked-page:2", "blocked-page:3", "blocked-page:4",
        "blocked-prev", "blocked-next", "blocked-cancel"},
       "Найдено 0 из 7"},
      {7,
       0,
       1,
       {"blocked-page:5", "blocked-page:6", "blocked-prev", "blocked-next", "blocked-cancel"},
       "Найдено 0 из 7"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    UIData d = guiding(cases[i].files, cases[i].placed);
    d.BlockedFilesPage = cases[i].page;
    const Pass pass(d);
    EXPECT_EQ(pass.ids(), cases[i].ids);
    EXPECT_TRUE(pass.shows(kGuidedDownloadHint));
    EXPECT_TRUE(pass.shows(cases[i].count));
    // Five files go to a page, so page 1 starts at BlockedFiles[5]. In the second case this is the
    // file already found: its name must stay on screen although its link is gone.
    EXPECT_TRUE(pass.shows(d.BlockedFiles[static_cast<size_t>(cases[i].page) * 5].ModName));
    EXPECT_FALSE(pass.shows("Новости"));
    EXPECT_FALSE(pass.shows("Продолжить"));
  }
}

TEST(GuidedScreen, TheKeyboardReachesEveryLinkAndCancel) {
  const Pass pass(guiding(2));
  MouseState s;
  std::vector<std::string> reached;
  // Focus starts empty, so three Tabs visit both links and end on cancel, which the activation
  // check below relies on.
  for (int i = 0; i < 3; ++i) {
    (void)onTab(s, pass.buttons, false);
    reached.push_back(s.focus);
  }
  EXPECT_EQ(reached,
            (std::vector<std::string>{"blocked-page:0", "blocked-page:1", "blocked-cancel"}));
  EXPECT_EQ(onActivateKey(s, pass.buttons, true).click, "blocked-cancel");
  // The whole number after the prefix is read, not one digit. A prefix with no number gives
  // nullopt, not file 0.
  EXPECT_EQ(blockedPageOf("blocked-page:12"), std::optional<size_t>(12));
  EXPECT_EQ(blockedPageOf("blocked-cancel"), std::nullopt);
  EXPECT_EQ(blockedPageOf("blocked-page:"), std::nullopt);
}

}  // namespace
}  // namespace tv
