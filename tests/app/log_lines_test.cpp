// The controller's log lines, read back from a real log file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "base/log.h"
#include "launcher_fixture.h"

namespace tv::test {
namespace {

// Sends the log to a file for the life of the object.
class CapturedLog {
 public:
  explicit CapturedLog(const TempDir& dir) : path_(dir.join("launcher.log")) {
    file_ = std::fopen(path_.c_str(), "wb");
    logSetOutput(file_);
  }
  ~CapturedLog() {
    logSetOutput(nullptr);
    std::fclose(file_);
  }
  // The messages written so far, each without its date and time.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    Result<std::string> text = readFile(path_);
    if (!text) return out;
    for (const std::string& line : split(*text, '\n')) {
      if (line.size() > 20) out.push_back(line.substr(20));  // "2026/12/31 05:58:32 "
    }
    return out;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

TEST(LogLines, CycleAndGameStart) {
  LauncherSite site;
  site.publishPack("3.1");
  Launcher l;
  CapturedLog log(l.dir);
  AppConfig c = l.config(site);
  c.serverOverride = "mc.example.test";
  l.start(c);
  l.installPrism();

  l.app->update();
  site.site.remove("/pack/pack.toml");
  l.app->update();
  l.app->onClick("play");

  const std::string notFound = site.site.host() + "/pack/pack.toml: ответ 404";
  std::vector<std::string> messages = log.messages();
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages[0], "сборка 3.1: скачано 1, удалено 0, актуальна=false");
  EXPECT_TRUE(startsWith(messages[1], "ошибка: ")) << messages[1];
  EXPECT_NE(messages[1].find(notFound), std::string::npos) << messages[1];
  EXPECT_TRUE(startsWith(messages[2], "повторная сверка: ")) << messages[2];
  EXPECT_EQ(messages[3], "запуск игры, сервер mc.example.test");
}

TEST(LogLines, SelfUpdate) {
  struct Case {
    const char* name;
    std::string manifest;
    std::string message;  // the line's text, or its start when it ends in ": "
  };
  const std::string build = "the 1.0.1 build";
  const auto cases = std::to_array<Case>({
      {"a newer build", R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + sha256Of(build) + R"("})",
       "лаунчер обновлён, перезапуск"},
      {"no digest", R"({"version": "1.0.1", "url": "new.exe"})", "самообновление: launcher.json: нет url/sha256"},
      {"a broken build", R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + std::string(64, 'b') + R"("})",
       "самообновление: "},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LauncherSite site;
    site.publishPack("1.0");
    site.site.serve("/download/new.exe", build);
    site.site.serve("/download/launcher.json", test.manifest);
    Launcher l;
    CapturedLog log(l.dir);
    l.dir.write("bin/launcher.exe", "old");
    AppConfig c = l.config(site);
    c.selfUpd = true;
    c.executable = l.dir.join("bin/launcher.exe");
    l.start(c);

    l.app->update();

    std::vector<std::string> messages = log.messages();
    ASSERT_FALSE(messages.empty());
    if (endsWith(test.message, ": ")) {
      EXPECT_TRUE(startsWith(messages[0], test.message)) << messages[0];
      EXPECT_GT(messages[0].size(), test.message.size());
    } else {
      EXPECT_EQ(messages[0], test.message);
    }
    EXPECT_EQ(messages.size(), l.ended ? 1u : 2u) << "after a restart nothing else is written";
  }
}

}  // namespace
}  // namespace tv::test
