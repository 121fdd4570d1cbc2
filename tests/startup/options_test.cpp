/*
 * Checks how command-line arguments become launcher options, or a message and an exit code when
 * the launcher should not start. The tests go through one helper that supplies fixed defaults and
 * a program name, so the expected texts can be written out in full. They cover accepted spellings,
 * refusals, the help listing and the default data folder, which is computed by a separate
 * function. An exit code that is present means stop, even when it is 0, so the tests check for its
 * presence before its value.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/options.h"
#include "base/text.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// The values are given by position: data folder, site, Prism address, CurseForge address. They all
// differ, so a default that lands in the wrong option shows up as a mismatch.
const OptionDefaults kDefaults{"C:\\Users\\Иван\\AppData\\Local\\Torvelund", "https://torvelund.ru",
                               "https://example.org/prism.zip", "https://api.example.org"};

// The program name passed here is the one the usage line must repeat. The arguments hold no
// program name of their own, so index 0 is the first real option.
ParsedOptions parse(std::vector<std::string> args) {
  return parseOptions(args, kDefaults, "launcher.exe");
}

TEST(Options, DefaultsWithoutArguments) {
  auto p = parse({});
  ASSERT_FALSE(p.exitCode);
  EXPECT_EQ(p.options.dir, kDefaults.dir);
  EXPECT_EQ(p.options.site, "https://torvelund.ru");
  EXPECT_EQ(p.options.prismURL, kDefaults.prismURL);
  EXPECT_EQ(p.options.pack, "");
  // One check covers three flags: the expression is true as soon as one of them is on by default.
  EXPECT_FALSE(p.options.noSelfUpdate || p.options.afterUpdate || p.options.autoplay);
}

TEST(Options, TheUsualFlagSyntax) {
  // Mixes one and two dashes, values after "=" and values in the next argument, and flags with and
  // without true or false. The last address also shows that an upper-case scheme and a bracketed
  // IPv6 host with a port are accepted and kept as typed.
  auto p = parse({"--dir=D:\\Игры", "-site", "http://127.0.0.1:8080/", "--autoplay",
                  "-no-self-update=true", "--after-update=false", "-shot", "-x.png",
                  "--server=mc.example.test", "--prism-url", "HTTPS://[::1]:8443/p.zip", "--"});
  ASSERT_FALSE(p.exitCode) << p.message;
  EXPECT_EQ(p.options.dir, "D:\\Игры");
  EXPECT_EQ(p.options.site, "http://127.0.0.1:8080/");
  EXPECT_TRUE(p.options.autoplay);
  EXPECT_TRUE(p.options.noSelfUpdate);
  EXPECT_FALSE(p.options.afterUpdate);
  EXPECT_EQ(p.options.shot, "-x.png");  // a text option takes the next argument whatever it is
  EXPECT_EQ(p.options.server, "mc.example.test");
  EXPECT_EQ(p.options.prismURL, "HTTPS://[::1]:8443/p.zip");
  // An index into the arguments: there are twelve, numbered 0 to 11, and the values given
  // separately count too.
  EXPECT_EQ(p.optionsEnd, 11u);  // the closing "--"
}

TEST(Options, CurseForgeAddressDefaultsToTheBuiltInOne) {
  EXPECT_EQ(parse({}).options.curseforgeAPI, "https://api.example.org");
  auto p = parse({"--curseforge-api", "http://127.0.0.1:9000"});
  ASSERT_FALSE(p.exitCode) << p.message;
  EXPECT_EQ(p.options.curseforgeAPI, "http://127.0.0.1:9000");
  // The help text shows the default handed in by the caller, so the address from kDefaults has to
  // appear in it.
  const std::string help = parse({"--help"}).message;
  EXPECT_NE(help.find("--curseforge-api АДРЕС"), std::string::npos) << help;
  EXPECT_NE(help.find("https://api.example.org"), std::string::npos) << help;
  EXPECT_EQ(parse({"--curseforge-api", "ftp://x"}).exitCode, 2);
}

// Each refusal: status 2, the reason first, then the whole listing.
TEST(Options, BadCommandLinesAreRefusedInRussian) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  const auto cases = std::to_array<Case>({
      {{"--frobnicate"}, "неизвестный параметр: «--frobnicate»"},
      {{"-nope=1"}, "неизвестный параметр: «-nope=1»"},
      {{"--site"}, "после --site нужно значение: АДРЕС"},
      {{"--dir"}, "после --dir нужно значение: ПАПКА"},
      {{"--autoplay=yes"}, "у параметра --autoplay значение true или false, а не «yes»"},
      {{"---dir=x"}, "неверная запись параметра: «---dir=x»"},
      // A stray word, wherever it stands, and words after "--".
      {{"rest"}, "лишнее слово в командной строке: «rest» (параметр пишется с «--» перед именем)"},
      {{"--autoplay", "rest", "--server=x"},
       "лишнее слово в командной строке: «rest» (параметр пишется с «--» перед именем)"},
      {{"--", "--autoplay"},
       "лишнее слово в командной строке: «--autoplay» (параметр пишется с «--» перед именем)"},
      {{"-"}, "лишнее слово в командной строке: «-» (параметр пишется с «--» перед именем)"},
      // Addresses that could never be fetched.
      {{"--site", "ftp://torvelund.ru"},
       "--site: нужен адрес вида https://имя-сайта/… или http://…, а не «ftp://torvelund.ru»"},
      {{"--site", "127.0.0.1:40551"},
       "--site: нужен адрес вида https://имя-сайта/… или http://…, а не «127.0.0.1:40551»"},
      {{"--site=https://"},
       "--site: нужен адрес вида https://имя-сайта/… или http://…, а не «https://»"},
      {{"--prism-url", "https://:443/p.zip"},
       "--prism-url: нужен адрес вида https://имя-сайта/… или http://…, а не «https://:443/p.zip»"},
      {{"--prism-url", "C:\\prism.zip"},
       "--prism-url: нужен адрес вида https://имя-сайта/… или http://…, а не «C:\\prism.zip»"},
      {{"--pack", "file:///srv/pack.toml"},
       "--pack: нужен адрес вида https://имя-сайта/… или http://…, а не «file:///srv/pack.toml»"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    auto p = parse(cases[i].args);
    ASSERT_TRUE(p.exitCode) << "case " << i;
    EXPECT_EQ(*p.exitCode, 2) << "case " << i;
    // Compares the beginning of the message, up to the usage line, so a change in the option
    // descriptions does not break these cases.
    EXPECT_TRUE(startsWith(
        p.message, "Ошибка: " + cases[i].why + "\n\nИспользование: launcher.exe [параметры]\n"))
        << "case " << i << ": " << p.message;
  }
}

TEST(Options, ADataFolderThatIsAFileIsRefused) {
  test::TempDir dir;
  dir.write("Папка игры.txt", "not a folder");
  const std::string file = dir.join("Папка игры.txt");
  auto p = parse({"--dir", file});
  ASSERT_TRUE(p.exitCode);
  EXPECT_EQ(*p.exitCode, 2);
  EXPECT_TRUE(startsWith(p.message, "Ошибка: --dir: «" + file + "» — это файл, а нужна папка\n"))
      << p.message;

  // A folder, or one still to be made, is fine.
  EXPECT_FALSE(parse({"--dir", dir.path()}).exitCode);
  // The path does not exist yet, which must not count as an error, since a first start has no data
  // folder.
  EXPECT_FALSE(parse({"--dir", dir.join("новая")}).exitCode);
}

TEST(Options, HelpListsEveryOptionAsTheReadmeWritesIt) {
  for (const char* h : {"-h", "--help", "-help"}) {
    auto p = parse({h});
    // Help sets an exit code of 0, which differs from having none: without one the launcher would
    // go on to start.
    ASSERT_TRUE(p.exitCode);
    EXPECT_EQ(*p.exitCode, 0);
    EXPECT_TRUE(startsWith(p.message, "Использование: launcher.exe [параметры]\n")) << p.message;
    // The two leading spaces and the line end are part of the match, so an option must stand on
    // its own line with its value word and nothing after it.
    for (const char* name : {"  --dir ПАПКА\n", "  --site АДРЕС\n", "  --pack АДРЕС\n",
                             "  --server АДРЕС\n", "  --prism-url АДРЕС\n", "  --no-self-update\n",
                             "  --shot ФАЙЛ\n", "  --after-update\n", "  --autoplay\n"}) {
      EXPECT_NE(p.message.find(name), std::string::npos) << name;
    }
    // The default as the player types it: single backslashes, no quotes.
    EXPECT_NE(p.message.find("      папка данных лаунчера (Prism, игра)\n"
                             "      по умолчанию: C:\\Users\\Иван\\AppData\\Local\\Torvelund\n"),
              std::string::npos)
        << p.message;
    EXPECT_NE(p.message.find("нажать «Играть» сразу после обновления (для проверки)"),
              std::string::npos);
    // Guards against an English usage heading slipping into the Russian text.
    EXPECT_EQ(p.message.find("Usage"), std::string::npos);
  }
}

TEST(Options, DataFolderDefault) {
  // With no base folder the result is a bare relative name, without a leading separator.
  EXPECT_EQ(defaultDataDir(""), "Torvelund");
#ifdef _WIN32
  EXPECT_EQ(defaultDataDir("C:\\Users\\Иван\\AppData\\Local"),
            "C:\\Users\\Иван\\AppData\\Local\\Torvelund");
#else
  EXPECT_EQ(defaultDataDir("/home/иван/.local"), "/home/иван/.local/Torvelund");
#endif
}

}  // namespace
}  // namespace tv
