// The buttons and the game start: the hand-over to the game, the server
// address and the links the shell is asked to open.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

#include "build_settings.h"
#include "launcher_fixture.h"

namespace tv::test {
namespace {

const char kStarting[] =
    "Игра запускается… Первый запуск долгий: Prism скачивает Minecraft и Java.";

// A launcher whose update cycle succeeded, so that play starts the game.
void makeReady(LauncherSite& site, Launcher& l, AppConfig c) {
  // The pack has to be on the site before update() runs, and installPrism supplies a Prism the
  // tests can start without makePrismRunnable. A failed ASSERT here leaves only this helper.
  site.publishPack("1.0");
  l.start(std::move(c));
  l.installPrism();
  l.app->update();
  ASSERT_TRUE(l.app->ready());
}

TEST(Play, WithAnAccountHandsOverToTheGame) {
  LauncherSite site;
  Launcher l;
  makeReady(site, l, l.config(site));
  l.storeAccount();

  const auto pressed = std::chrono::steady_clock::now();
  // onClick returns only when the whole hand-over is done, so timing the call measures its waits.
  // Only a lower bound is checked, which a slow machine cannot break.
  l.app->onClick("play");
  const auto took = std::chrono::steady_clock::now() - pressed;

  EXPECT_EQ(l.window.events(), (std::vector<std::string>{"minimize", "close"}));
  EXPECT_GE(took, std::chrono::milliseconds(300)) << "both waits happen on the click's task";
  UIData shown = l.st.copy();
  EXPECT_EQ(shown.Phase, kStarting);
  EXPECT_EQ(shown.Detail, "Подключение к " + std::string(settings::kDefaultServer));
  // The button stays off although busy() is already false: the window has been told to close.
  EXPECT_FALSE(shown.PlayEnabled);
  EXPECT_FALSE(l.app->busy());
  std::vector<PrismStart> starts = l.awaitPrismStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].workDir, l.paths.Prism);
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"--launch", "Torvelund", "--server",
                                                      settings::kDefaultServer}));
}

TEST(Play, WithoutAnAccountTheLauncherStaysOpen) {
  LauncherSite site;
  Launcher l;
  makeReady(site, l, l.config(site));

  // Without an account Prism is still started, but the window is neither minimized nor closed, so
  // the sign-in hint stays readable and the button usable.
  l.app->onClick("play");

  EXPECT_TRUE(l.window.events().empty());
  UIData shown = l.st.copy();
  EXPECT_EQ(shown.Phase, kStarting);
  EXPECT_EQ(shown.Detail, "Войдите в аккаунт Microsoft в окне Prism — это нужно один раз.");
  EXPECT_TRUE(shown.PlayEnabled);
  EXPECT_EQ(shown.Fraction, 2);
  EXPECT_TRUE(l.app->ready()) << "play never changes ready";
  EXPECT_EQ(l.awaitPrismStarts(1).size(), 1u);
}

TEST(Play, TwoFastPressesStartOneGame) {
  LauncherSite site;
  Launcher l;
  makeReady(site, l, l.config(site));
  // Starting the game synchronizes the pack once, so pack.toml hits count the presses that got
  // through. The count is 1 after makeReady and must be 2 after both threads, whichever of them
  // wins.
  const int syncsBefore = site.site.hits("/pack/pack.toml");

  std::thread first([&] { l.app->onClick("play"); });
  std::thread second([&] { l.app->onClick("play"); });
  first.join();
  second.join();

  EXPECT_EQ(site.site.hits("/pack/pack.toml"), syncsBefore + 1);
  EXPECT_EQ(l.awaitPrismStarts(1).size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a second start would show by now
  EXPECT_EQ(l.prismStarts().size(), 1u);
  EXPECT_FALSE(l.app->busy());
}

TEST(Play, PrismThatCannotStartShowsTheErrorAndFreesTheButton) {
  LauncherSite site;
  Launcher l;
  makeReady(site, l, l.config(site));
  // Without its execute bits the file still counts as installed but cannot be run, which separates
  // a failed start from a missing Prism.
  ASSERT_EQ(chmod(l.paths.prismExe().c_str(), 0644), 0);

  l.app->onClick("play");

  UIData shown = l.st.copy();
  EXPECT_TRUE(startsWith(shown.Error, "Не удалось запустить Prism: ")) << shown.Error;
  EXPECT_GT(shown.Error.size(), std::string("Не удалось запустить Prism: ").size());
  EXPECT_TRUE(shown.PlayEnabled);
  EXPECT_EQ(shown.Fraction, 2);
  EXPECT_FALSE(l.app->busy());
  EXPECT_TRUE(l.app->ready());
  EXPECT_TRUE(l.window.events().empty());
}

TEST(Play, PressWhileNotReadyRunsAnUpdateInstead) {
  LauncherSite site;
  site.publishPack("1.0");
  Launcher l;
  l.start(l.config(site));
  l.installPrism();

  // No cycle has run, so ready() is false and the press is spent on the update; the game needs
  // another press.
  l.app->onClick("play");

  EXPECT_TRUE(l.app->ready());
  EXPECT_EQ(l.st.copy().Phase, "Сборка обновлена. Можно играть!");
  // Gives a wrongly started Prism time to leave its record before the list is checked for being
  // empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(l.prismStarts().empty());
}

TEST(ServerAddress, OptionThenSiteThenBuiltIn) {
  struct Case {
    const char* name;
    std::string option;
    std::optional<std::string> infoBody;  // none: /api/info fails
    std::string expected;
  };
  // The option is tried first, then the site's record, then the built-in address. An empty string
  // at either of the first two steps counts as no address, and the key is accepted as "Address" as
  // well as "address".
  const auto cases = std::to_array<Case>({
      {"the option wins over the site", "option.example.test",
       R"({"address": "site.example.test"})", "option.example.test"},
      {"the site's address", "", R"({"Address": "site.example.test"})", "site.example.test"},
      {"an empty address from the site", "", R"({"address": ""})", settings::kDefaultServer},
      {"no information record", "", std::nullopt, settings::kDefaultServer},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LauncherSite site;
    if (test.infoBody) site.site.serve("/api/info", *test.infoBody, 200, "application/json");
    Launcher l;
    AppConfig c = l.config(site);
    c.serverOverride = test.option;
    l.start(c);
    l.app->sitePass(true);
    EXPECT_EQ(l.app->serverAddr(), test.expected);
  }
}

TEST(Buttons, DiscordOpensOnlyAnHttpsLinkFromTheSite) {
  struct Case {
    std::optional<std::string> discord;  // none: /api/info fails
    std::string opened;
  };
  const std::string builtIn = settings::kDiscordInvite;
  const auto cases = std::to_array<Case>({
      {"https://discord.gg/torvelund-test", "https://discord.gg/torvelund-test"},
      {"", builtIn},
      {"http://discord.gg/plain", builtIn},
      {"HTTPS://discord.gg/upper", builtIn},
      {" https://discord.gg/blank", builtIn},
      {"https://discord.gg/x\\\"--flag", builtIn},  // a quote would split a handler's command line
      {"https://discord.gg/x y", builtIn},
      {std::nullopt, builtIn},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    LauncherSite site;
    if (cases[i].discord) {
      // The value is pasted into the JSON as it is, so the backslash before the quote acts as a
      // JSON escape and the launcher reads a link holding a bare quote.
      site.site.serve("/api/info", R"({"address": "a", "discord": ")" + *cases[i].discord + R"("})",
                      200, "application/json");
    }
    Launcher l;
    l.start(l.config(site));
    l.app->sitePass(true);
    l.app->onClick("discord");
    EXPECT_EQ(l.opened(), std::vector<std::string>{cases[i].opened});
  }
}

TEST(Buttons, FolderAndSiteOpenWithTheShell) {
  LauncherSite site;
  Launcher l;
  l.start(l.config(site));

  l.app->onClick("folder");
  l.app->onClick("site");
  // An unknown name must do nothing: the list below holds exactly the two opened targets.
  l.app->onClick("no-such-button");

  EXPECT_TRUE(pathExists(l.paths.MC)) << "the game folder is made before it is opened";
  EXPECT_EQ(l.opened(), (std::vector<std::string>{l.paths.MC, site.origin()}));
  EXPECT_TRUE(l.prismStarts().empty());
}

TEST(Buttons, AccountOpensPrismOnceInstalled) {
  LauncherSite site;
  Launcher l;
  l.start(l.config(site));

  l.app->onClick("account");
  EXPECT_EQ(l.st.copy().Error, "Prism ещё не установлен — дождитесь окончания установки.");
  EXPECT_TRUE(l.prismStarts().empty());

  l.installPrism();
  // Prism is now present but not executable, so the click gets past the installed check and fails
  // at the start, with a different message.
  ASSERT_EQ(chmod(l.paths.prismExe().c_str(), 0644), 0);
  l.app->onClick("account");
  EXPECT_TRUE(startsWith(l.st.copy().Error, "Не удалось открыть Prism: ")) << l.st.copy().Error;

  // Once Prism can run, the same click clears the earlier error and starts it without arguments,
  // so its own window opens rather than the game.
  l.makePrismRunnable();
  l.app->onClick("account");
  UIData shown = l.st.copy();
  EXPECT_EQ(shown.Error, "");
  EXPECT_EQ(shown.Phase,
            "В окне Prism: справа вверху «Аккаунты» → «Управление» → «Добавить Microsoft».");
  std::vector<PrismStart> starts = l.awaitPrismStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0].args.empty());
}

TEST(SharedState, ChangesBeforeTheWindowAreKeptAndPostNothing) {
  UIState st;
  RecordingWindow window;
  // No window is attached yet: progress() must still change the shared state, with Done and All
  // shown as "3 из 10", and post no refresh.
  App app(AppConfig{}, st);
  Progress p;
  p.Phase = "Скачиваю";
  p.Done = 3;
  p.All = 10;
  app.progress(p);
  EXPECT_EQ(window.refreshes.load(), 0);
  EXPECT_EQ(st.copy().Phase, "Скачиваю");
  EXPECT_EQ(st.copy().Detail, "3 из 10");

  app.attachWindow(&window);
  // One refresh in total is expected for attaching and this change, and a change to Error leaves
  // the earlier Phase alone.
  app.set([](UIData& s) { s.Error = "x"; });
  EXPECT_EQ(window.refreshes.load(), 1);
  EXPECT_EQ(st.copy().Phase, "Скачиваю");
}

}  // namespace
}  // namespace tv::test
