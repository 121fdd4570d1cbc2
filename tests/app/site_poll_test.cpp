// The site poller against a real local site: what each pass stores.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

#include "app/site_poll.h"
#include "launcher_fixture.h"
#include "support/status_matchers.h"

namespace tv::test {
namespace {

// Checks FetchNews on its own, then the controller's sitePass and siteLoop, against a local site
// whose answers change between passes. sitePass(true) reads info, news and status, while
// sitePass(false) reads the status alone. What a pass stored is read back from the launcher's UI
// state and from info(), and the site's hit counts show what was asked. Where two launchers are
// started from one config, the second begins with the records the first one kept on disk.
const char kNews[] =
    R"([{"date": "2026-12-30", "title": "Вайп", "text": "Новый мир"}, {"title": "Ивент"}])";

TEST(FetchNews, ReadsABareListOrAnObjectWithItems) {
  struct Case {
    const char* name;
    std::optional<std::string> body;  // none: the site answers 404
    size_t items;
    std::string error;    // the text of the refusal; empty: the list is read
    bool atSite = false;  // the text follows the site's address
  };
  // Null and an object without items count as an empty list, and the key is matched in any letter
  // case. Items of the wrong type are an error, so a malformed answer is not mistaken for a site
  // without news.
  const auto cases = std::to_array<Case>({
      {"a bare list", std::string(kNews), 2, ""},
      {"an object with items", R"({"items": )" + std::string(kNews) + "}", 2, ""},
      {"items in another letter case", R"({"ok": true, "ITEMS": [{"title": "a"}]})", 1, ""},
      {"an empty list", std::string("[]"), 0, ""},
      {"null", std::string("null"), 0, ""},
      {"an object without items", std::string(R"({"news": []})"), 0, ""},
      {"neither", std::string("42"), 0, "неверный JSON: ожидается объект, а пришло: целое число"},
      {"items of the wrong kind", std::string(R"({"items": "none"})"), 0,
       "неверный JSON: поле \"items\": ожидается массив, а пришло: строка"},
      {"not JSON", std::string("<html>"), 0,
       "неверный JSON: parse error at line 1, column 1: syntax error while parsing value - "
       "invalid literal; last read: '<'"},
      {"missing", std::nullopt, 0, "/api/news: ответ 404", true},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TestSite site;
    if (test.body) site.serve("/api/news", *test.body, 200, "application/json");
    Result<std::vector<NewsItem>> news = FetchNews(Context::background(), site.url());
    if (test.error.empty()) {
      ASSERT_OK(news);
      EXPECT_EQ(news->size(), test.items);
    } else {
      // Errors of the request carry the site's address, errors of the JSON do not; the host is
      // added here because it differs for each TestSite.
      EXPECT_ERROR(news, ErrorKind::Other, test.atSite ? site.host() + test.error : test.error);
    }
  }
}

TEST(FetchNews, KeepsTheSiteOrderAndFields) {
  TestSite site;
  site.serve("/api/news", kNews, 200, "application/json");
  Result<std::vector<NewsItem>> news = FetchNews(Context::background(), site.url());
  ASSERT_OK(news);
  ASSERT_EQ(news->size(), 2u);
  EXPECT_EQ((*news)[0].Date, "2026-12-30");
  EXPECT_EQ((*news)[0].Title, "Вайп");
  EXPECT_EQ((*news)[0].Text, "Новый мир");
  EXPECT_EQ((*news)[1].Title, "Ивент");
  // The second item of kNews has only a title; the absent date reads as an empty string and does
  // not drop the item.
  EXPECT_EQ((*news)[1].Date, "");
}

TEST(SitePoll, FirstPassReadsInfoAndNewsLaterPassesOnlyTheStatus) {
  LauncherSite site;
  site.site.serve("/api/info",
                  R"({"address": "mc.example.test", "discord": "https://discord.gg/t"})");
  site.site.serve("/api/news", kNews);
  site.site.serve("/api/status", R"({"online": true, "players": 7, "max": 50})");
  Launcher l;
  l.start(l.config(site));

  l.app->sitePass(true);
  // A copy of the state, kept to show further down that a later pass does not reach into it.
  UIData first = l.st.copy();
  EXPECT_EQ(first.Address, "mc.example.test");
  ASSERT_EQ(first.News.size(), 2u);
  EXPECT_EQ(first.News[0].Title, "Вайп");
  ASSERT_TRUE(first.Status);
  EXPECT_TRUE(first.Status->Online);
  EXPECT_EQ(first.Status->Players, 7);
  EXPECT_EQ(first.Status->Max, 50);
  EXPECT_FALSE(first.StatusErr);
  // Holds the record itself, so the comparison at the end can tell whether it was replaced or left
  // alone.
  std::shared_ptr<const ServerInfo> info = l.app->info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Discord, "https://discord.gg/t");

  // The site changes everything; a later pass follows only the status.
  site.site.serve("/api/info", R"({"address": "other.example.test"})");
  site.site.serve("/api/news", R"([{"title": "другое"}])");
  site.site.serve("/api/status", R"({"online": false, "players": 0, "max": 50})");
  l.app->sitePass(false);
  UIData later = l.st.copy();
  // Still the first answer, although the site now gives another: a change of address or news is
  // seen at the next start of the launcher.
  EXPECT_EQ(later.Address, "mc.example.test");
  EXPECT_EQ(later.News[0].Title, "Вайп");
  ASSERT_TRUE(later.Status);
  EXPECT_FALSE(later.Status->Online);
  EXPECT_EQ(site.site.hits("/api/info"), 1);
  EXPECT_EQ(site.site.hits("/api/news"), 1);
  // One request per pass, against one in total for info and news.
  EXPECT_EQ(site.site.hits("/api/status"), 2);

  // Records already handed out stay as they were read.
  EXPECT_TRUE(first.Status->Online);
  EXPECT_EQ(info->Address, "mc.example.test");
  // Compares the pointers, not the contents: the second pass did not even store an equal copy.
  EXPECT_EQ(l.app->info(), info);
}

// A failed read must not leave old player numbers on show: the record goes away and the error flag
// is set, and the next good answer reverses both.
TEST(SitePoll, StatusFailureClearsTheRecordUntilTheSiteAnswersAgain) {
  LauncherSite site;
  site.site.serve("/api/status", R"({"online": true, "players": 1, "max": 20})");
  Launcher l;
  l.start(l.config(site));

  l.app->sitePass(true);
  ASSERT_TRUE(l.st.copy().Status);

  site.site.serve("/api/status", "oops", 500);
  l.app->sitePass(false);
  EXPECT_FALSE(l.st.copy().Status);
  EXPECT_TRUE(l.st.copy().StatusErr);

  site.site.serve("/api/status", R"({"online": true, "players": 2, "max": 20})");
  l.app->sitePass(false);
  ASSERT_TRUE(l.st.copy().Status);
  EXPECT_EQ(l.st.copy().Status->Players, 2);
  EXPECT_FALSE(l.st.copy().StatusErr);
}

TEST(SitePoll, SiteDownAtStartStaysWithoutInfo) {
  LauncherSite site;
  site.site.serve("/api/news", "[]");
  Launcher l;
  l.start(l.config(site));
  // Gives the state a news item of its own, so an empty list that overwrote it would show as 0
  // items and not 1.
  l.st.update([](UIData& d) { d.News = {NewsItem{"", "приветствие", ""}}; });

  l.app->sitePass(true);  // no /api/info, no /api/status, an empty news list
  UIData shown = l.st.copy();
  EXPECT_EQ(shown.Address, "");
  EXPECT_TRUE(shown.StatusErr);
  ASSERT_EQ(shown.News.size(), 1u) << "an empty news list leaves the shown news";

  // The info appears only after the first pass has missed it. A later pass does not ask for it, so
  // info() stays null and the address empty while the status recovers.
  site.site.serve("/api/info", R"({"address": "late.example.test"})");
  site.site.serve("/api/status", R"({"online": true})");
  l.app->sitePass(false);
  EXPECT_FALSE(l.app->info());
  EXPECT_EQ(l.st.copy().Address, "");
  EXPECT_TRUE(l.st.copy().Status);
}

TEST(SitePoll, SlowFirstReadsUseUpThePassDeadline) {
  LauncherSite site;
  site.site.stall("/api/info", 1000, std::chrono::seconds(3));
  site.site.serve("/api/status", R"({"online": true})");
  Launcher l;
  AppConfig c = l.config(site);
  // The site holds /api/info back for 3 s, ten times this deadline. The 2 s limit below lies
  // between the two, so it tells a pass cut short from one that waited for the answer.
  c.timings.pollDeadline = std::chrono::milliseconds(300);
  l.start(c);

  const auto began = std::chrono::steady_clock::now();
  l.app->sitePass(true);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  // /api/status would answer at once; it fails only because one deadline covers the whole pass and
  // the info read has spent it.
  EXPECT_TRUE(l.st.copy().StatusErr) << "the status read shares the used-up deadline";
  EXPECT_EQ(l.st.copy().Address, "");

  // Each pass gets a deadline of its own, and this one has no slow read before the status.
  l.app->sitePass(false);
  EXPECT_FALSE(l.st.copy().StatusErr);
}

TEST(SitePoll, RecordsAreAskedConditionallyAndA304ShowsWhatWasReadBefore) {
  LauncherSite site;
  site.site.serveDocument("/api/info", R"({"address": "mc.example.test"})", {.etag = "\"i\""});
  site.site.serveDocument("/api/news", kNews, {.etag = "\"n\""});
  site.site.serveDocument("/api/status", R"({"online": true, "players": 7, "max": 50})",
                          {.etag = "\"s\""});
  Launcher first;
  // Used for both launchers, so the second one works on the first one's paths and finds its kept
  // records there.
  AppConfig c = first.config(site);
  ASSERT_OK(createDirs(c.paths.Root));
  first.start(c);
  first.app->sitePass(true);
  first.app->sitePass(false);
  ASSERT_TRUE(first.st.copy().Status);
  // The second pass sent the ETag, so the 7 players shown now come from the kept record and not
  // from a new body.
  EXPECT_EQ(first.st.copy().Status->Players, 7);
  EXPECT_EQ(site.site.lastHeader("/api/status", "If-None-Match"), "\"s\"");
  // A conditional request counts as a hit too: the 304 saves the body, not the request.
  EXPECT_EQ(site.site.hits("/api/status"), 2);

  // The next start of the launcher asks with what the first one kept, and
  // the site's 304s show the same records.
  Launcher next;
  next.start(c);
  next.app->sitePass(true);
  const UIData shown = next.st.copy();
  EXPECT_EQ(shown.Address, "mc.example.test");
  ASSERT_EQ(shown.News.size(), 2u);
  EXPECT_EQ(shown.News[0].Title, "Вайп");
  ASSERT_TRUE(shown.Status);
  EXPECT_EQ(shown.Status->Players, 7);
  for (const char* path : {"/api/info", "/api/news", "/api/status"}) {
    SCOPED_TRACE(path);
    // The second launcher has read nothing itself, so a validator in its first requests can only
    // come from what was kept on disk.
    EXPECT_FALSE(site.site.lastHeader(path, "If-None-Match").empty());
  }
  EXPECT_EQ(site.site.hits("/api/info"), 2);
  EXPECT_EQ(site.site.hits("/api/news"), 2);
}

// The news last read stand when a later start cannot read them, whether or
// not the site sent validators with them; without validators they are still
// asked for in full every time.
TEST(SitePoll, AFailedNewsReadShowsTheNewsLastRead) {
  struct Case {
    const char* name;
    // Sent by the site with the first answer; the two fields below are the request headers that
    // the next start must derive from them.
    test::TestSite::DocumentOptions validators;
    const char* ifNoneMatch;
    const char* ifModifiedSince;
  };
  // Each validator comes back in its own header, an ETag in If-None-Match and a date in
  // If-Modified-Since. Without either, both headers stay empty, but the news must have been kept
  // all the same.
  const auto cases = std::to_array<Case>({
      {"an ETag", {.etag = "\"n\""}, "\"n\"", ""},
      {"a Last-Modified",
       {.lastModified = "Wed, 30 Dec 2026 10:00:00 GMT"},
       "",
       "Wed, 30 Dec 2026 10:00:00 GMT"},
      {"no validators", {}, "", ""},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSite site;
    site.site.serveDocument("/api/news", kNews, c.validators);
    Launcher first;
    AppConfig config = first.config(site);
    ASSERT_OK(createDirs(config.paths.Root));
    first.start(config);
    first.app->sitePass(true);
    ASSERT_EQ(first.st.copy().News.size(), 2u);

    // The next start: the news are asked for as the kept copy allows, and
    // the site fails.
    site.site.serve("/api/news", "down for maintenance", 503);
    Launcher next;
    next.start(config);
    // Stands for the welcome a fresh launcher shows. It is one item against the two kept ones, so
    // the size check below tells which of them won.
    next.st.update([](UIData& d) { d.News = {NewsItem{"", "приветствие", ""}}; });
    next.app->sitePass(true);
    EXPECT_EQ(site.site.lastHeader("/api/news", "If-None-Match"), c.ifNoneMatch);
    EXPECT_EQ(site.site.lastHeader("/api/news", "If-Modified-Since"), c.ifModifiedSince);
    const UIData shown = next.st.copy();
    ASSERT_EQ(shown.News.size(), 2u) << "the built-in welcome instead of the news read before";
    EXPECT_EQ(shown.News[0].Title, "Вайп");
    EXPECT_EQ(shown.News[1].Title, "Ивент");
  }
}

TEST(SitePoll, LoopEndsItsWaitAsSoonAsTheControllerContextEnds) {
  LauncherSite site;
  site.site.serve("/api/status", R"({"online": true, "players": 3, "max": 20})");
  Launcher l;
  AppConfig c = l.config(site);
  // Far longer than the test runs, so a loop that did not react to the cancel would hang in join()
  // and not pass by luck.
  c.timings.pollEvery = std::chrono::hours(1);
  // Kept here as well as in the config, so the test can end the controller's context from outside.
  const ContextPtr lifetime = Context::withCancel(Context::background());
  c.context = lifetime;
  l.start(c);

  // The thread uses l by reference, so it has to be joined before l goes out of scope.
  std::thread loop([&] { l.app->siteLoop(); });
  // The first pass runs at once; the loop then waits an hour or more.
  EXPECT_TRUE(
      eventually([&] { return l.st.read([](const UIData& d) { return d.Status != nullptr; }); }));
  // Comes only after the status has been seen, so the cancel meets the loop after its first read
  // and does not cut that read off.
  lifetime->cancel();
  loop.join();
  EXPECT_EQ(site.site.hits("/api/status"), 1) << "no pass after the context ended";
}

}  // namespace
}  // namespace tv::test
