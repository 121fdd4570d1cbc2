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
  // The log is detached before the file is closed, so a later log call cannot write to a closed
  // FILE. The tests declare this object after the Launcher, so it is destroyed first, while the
  // Launcher's temporary folder still exists.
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
      // The date, the time and the space after each take 10 + 1 + 8 + 1 = 20 characters. Shorter
      // pieces, such as the empty one after the last newline, are dropped.
      if (line.size() > 20) out.push_back(line.substr(20));  // "2026/12/31 05:58:32 "
    }
    return out;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// The index of the first message at or after from that starts with prefix;
// the message count when there is none.
size_t findLine(const std::vector<std::string>& messages, std::string_view prefix,
                size_t from = 0) {
  // Returning the count for "not found" lets callers test with found < size(), but the result must
  // be checked before it is used as an index.
  for (size_t i = from; i < messages.size(); ++i) {
    if (startsWith(messages[i], prefix)) return i;
  }
  return messages.size();
}

std::string joined(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += m + "\n";
  return out;
}

TEST(LogLines, AnUnchangedPackTomlIsNamed) {
  LauncherSite site;
  site.publishPack("3.1");
  // Serves the same pack.toml again, now with an ETag, so that the second update can be answered
  // with 304 instead of the whole file.
  site.site.serveDocument("/pack/pack.toml", site.packToml, {.etag = "\"p\""});
  Launcher l;
  CapturedLog log(l.dir);
  l.start(l.config(site));
  // Has to come after start(), which sets the paths that installPrism() writes to.
  l.installPrism();
  l.app->update();
  l.app->update();
  const std::vector<std::string> m = log.messages();
  SCOPED_TRACE(joined(m));
  // The first update finds one file to download; the second has to report that nothing changed and
  // give the 304 as the reason.
  EXPECT_LT(findLine(m, "сборка 3.1: записей в index.toml 1, скачать файлов 1"), m.size());
  EXPECT_LT(findLine(m, "сборка 3.1: без изменений, файлов 1 (pack.toml не изменился, ответ 304)"),
            m.size());
}

// Follows two updates and a click on play through one log: the first update succeeds, the second
// fails, and the game still starts on the version already installed.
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
  // With pack.toml gone the second update meets a 404, while the files from the first one stay in
  // the data folder.
  site.site.remove("/pack/pack.toml");
  l.app->update();
  l.app->onClick("play");

  const std::string notFound = site.site.host() + "/pack/pack.toml: ответ 404";
  const std::vector<std::string> m = log.messages();
  SCOPED_TRACE(joined(m));
  // The first cycle, step by step, in this order.
  size_t at = 0;
  // Each search starts just after the previous match, so the order is checked while other lines
  // may stand in between. The entries are prefixes, which leaves out changing parts such as the
  // elapsed time.
  for (std::string_view line : {
           "самообновление выключено (--no-self-update)",
           "Prism 12.0.0 уже установлен",
           "сборка 3.1: записей в index.toml 1, скачать файлов 1",
           "скачано файлов 1, 0,0 МБ за ",
           "сборка 3.1: скачано 1, удалено 0, актуальна=false",
           "на экране: Сборка обновлена. Можно играть! / Первый раз: после «Играть» войдите в "
           "аккаунт Microsoft",
           "ошибка: ",
           "на экране: Не удалось обновить сборку: сайт ответил ошибкой 404 / Можно играть на "
           "прежней версии",
           "повторная сверка: ",
           "запуск игры, сервер mc.example.test",
           "запуск Prism: \"",
       }) {
    const size_t found = findLine(m, line, at);
    ASSERT_LT(found, m.size()) << "no line " << line << " after line " << at;
    at = found + 1;
  }
  EXPECT_NE(m[findLine(m, "ошибка: ")].find(notFound), std::string::npos);
  EXPECT_TRUE(
      endsWith(m[findLine(m, "запуск Prism: ")], " --launch Torvelund --server mc.example.test"))
      << m[findLine(m, "запуск Prism: ")];
}

// Prism is not installed beforehand, so the cycle has to fetch it from the site's archive before
// it gets to the pack.
TEST(LogLines, FirstInstallAndAFailedDownload) {
  LauncherSite site;
  site.publishPack("4.0");
  // The index still lists this file, so the pack reads well and only the download fails. The log
  // then shows attempts 2 and 3 of 3 before the final error.
  site.site.remove("/pack/config/torvelund.txt");
  Launcher l;
  CapturedLog log(l.dir);
  l.start(l.config(site));

  l.app->update();

  const std::vector<std::string> m = log.messages();
  SCOPED_TRACE(joined(m));
  const std::string why = site.site.host() + "/pack/config/torvelund.txt: ответ 404";
  size_t at = 0;
  for (const std::string& line : {
           "Prism 12.0.0 не установлен, ставлю из " + site.prismURL(),
           std::string("Prism 12.0.0 установлен: скачано "),
           std::string("сборка 4.0: записей в index.toml 1, скачать файлов 1"),
           "повтор скачивания config/torvelund.txt (попытка 2 из 3): " + why,
           "повтор скачивания config/torvelund.txt (попытка 3 из 3): " + why,
           "ошибка: torvelund.txt: " + why,
       }) {
    const size_t found = findLine(m, line, at);
    ASSERT_LT(found, m.size()) << "no line " << line << " after line " << at;
    at = found + 1;
  }
  // A result equal to the message count means that no such line was found.
  EXPECT_EQ(findLine(m, "скачано файлов"), m.size()) << "no totals after a failed download";
}

// Runs a whole update cycle for each manifest and looks at the first log line, then at whether the
// cycle stopped for a restart or went on to Prism.
TEST(LogLines, SelfUpdate) {
  struct Case {
    const char* name;
    std::string manifest;
    std::string message;  // the line's text, or its start when it ends in ": "
  };
  const std::string build = "the 1.0.1 build";
  // The digest of 64 letters b has the length of a real SHA-256 but does not match the served
  // build, so this case fails at the comparison and not for a missing field.
  const auto cases = std::to_array<Case>({
      {"a newer build",
       R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + sha256Of(build) + R"("})",
       "лаунчер обновлён, перезапуск"},
      {"no digest", R"({"version": "1.0.1", "url": "new.exe"})",
       "самообновление: launcher.json: нет url/sha256"},
      {"a broken build",
       R"({"version": "1.0.1", "url": "new.exe", "sha256": ")" + std::string(64, 'b') + R"("})",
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
    // Points the self-update at a scratch file, so the swap does not touch the running test
    // program.
    c.executable = l.dir.join("bin/launcher.exe");
    l.start(c);

    l.app->update();

    std::vector<std::string> messages = log.messages();
    ASSERT_FALSE(messages.empty());
    // A message ending in ": " is only a prefix: the reason after it may vary but must not be
    // empty, hence the size check.
    if (endsWith(test.message, ": ")) {
      EXPECT_TRUE(startsWith(messages[0], test.message)) << messages[0];
      EXPECT_GT(messages[0].size(), test.message.size());
    } else {
      EXPECT_EQ(messages[0], test.message);
    }
    // The fixture's endProcess only sets this flag, so the test outlives the "restart" and can
    // check that update() logged nothing after it.
    if (l.ended) {
      EXPECT_EQ(messages.size(), 1u) << "after a restart nothing else is written";
    } else {
      // Index 1 is the line right after the self-update's own message. The prefix fits whether
      // Prism is reported as installed or not.
      EXPECT_EQ(findLine(messages, "Prism 12.0.0 "), 1u)
          << "the cycle goes on after a failed self-update";
    }
  }
}

}  // namespace
}  // namespace tv::test
