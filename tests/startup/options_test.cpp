#include <gtest/gtest.h>

#include "app/options.h"
#include "base/text.h"

namespace tv {
namespace {

const OptionDefaults kDefaults{"C:\\Users\\Иван\\AppData\\Local\\Torvelund", "https://torvelund.ru",
                               "https://example.org/prism.zip", "https://api.example.org"};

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
  EXPECT_FALSE(p.options.noSelfUpdate || p.options.afterUpdate || p.options.autoplay);
}

TEST(Options, TheUsualFlagSyntax) {
  auto p = parse({"--dir=D:\\Игры", "-site", "http://127.0.0.1:8080/", "--autoplay",
                  "-no-self-update=true", "--after-update=false", "-shot", "-x.png", "rest",
                  "--server=ignored"});
  ASSERT_FALSE(p.exitCode) << p.message;
  EXPECT_EQ(p.options.dir, "D:\\Игры");
  EXPECT_EQ(p.options.site, "http://127.0.0.1:8080/");
  EXPECT_TRUE(p.options.autoplay);
  EXPECT_TRUE(p.options.noSelfUpdate);
  EXPECT_FALSE(p.options.afterUpdate);
  EXPECT_EQ(p.options.shot, "-x.png");  // a text option takes the next argument whatever it is
  EXPECT_EQ(p.options.server, "");      // parsing stopped at "rest"

  auto stop = parse({"--", "--autoplay"});
  EXPECT_FALSE(stop.exitCode);
  EXPECT_FALSE(stop.options.autoplay);
}

TEST(Options, CurseForgeAddressDefaultsToTheBuiltInOne) {
  EXPECT_EQ(parse({}).options.curseforgeAPI, "https://api.example.org");
  auto p = parse({"--curseforge-api", "http://127.0.0.1:9000"});
  ASSERT_FALSE(p.exitCode) << p.message;
  EXPECT_EQ(p.options.curseforgeAPI, "http://127.0.0.1:9000");
  EXPECT_NE(
      parse({"-h"}).message.find("-curseforge-api string\n    \tадрес API CurseForge (default "
                                 "\"https://api.example.org\")"),
      std::string::npos);
}

TEST(Options, BadOptionsEndWithStatusTwoAndTheListing) {
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"--nope"}, "flag provided but not defined: -nope"},
      {{"--dir"}, "flag needs an argument: -dir"},
      {{"--autoplay=yes"}, "invalid boolean value \"yes\" for -autoplay: parse error"},
      {{"---dir=x"}, "bad flag syntax: ---dir=x"},
  };
  for (const auto& c : cases) {
    auto p = parse(c.args);
    ASSERT_TRUE(p.exitCode);
    EXPECT_EQ(*p.exitCode, 2);
    EXPECT_TRUE(startsWith(p.message, c.first + "\nUsage of launcher.exe:\n")) << p.message;
  }
}

TEST(Options, HelpListsEveryOptionAndEndsWithStatusZero) {
  for (const char* h : {"-h", "--help"}) {
    auto p = parse({h});
    ASSERT_TRUE(p.exitCode);
    EXPECT_EQ(*p.exitCode, 0);
    for (const char* name :
         {"-dir string", "-site string", "-pack string", "-server string", "-prism-url string",
          "-no-self-update\n", "-shot string", "-after-update\n", "-autoplay\n"}) {
      EXPECT_NE(p.message.find(name), std::string::npos) << name;
    }
    EXPECT_NE(p.message.find("папка данных лаунчера (Prism, игра) (default \"C:\\\\Users\\\\Иван"),
              std::string::npos);
    EXPECT_NE(p.message.find("нажать «Играть» сразу после обновления (для проверки)"),
              std::string::npos);
  }
}

TEST(Options, DataFolderDefault) {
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
