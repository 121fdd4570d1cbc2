// torvelund-sign on a terminal, as the operator types at it: its own
// prompts in Russian, nothing typed shown, the rule before the question,
// a wrong passphrase named as one; and every help that creates nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// What the terminal showed and how the tool ended.
struct TerminalRun {
  int status = -1;
  std::string screen;
};

// Reads what the terminal shows until it shows `until` (or the tool ends,
// or about five seconds pass without a byte).
void readUntil(int fd, std::string& screen, const std::string& until) {
  char buffer[4096];
  while (until.empty() || screen.find(until) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    screen.append(buffer, static_cast<size_t>(n));
  }
}

// Runs the tool in dir on a terminal of its own, without the passphrase
// variable; each answer is typed once its prompt shows.
TerminalRun onTerminal(const test::TempDir& dir, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& answers) {
  TerminalRun run;
  int fd = -1;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    unsetenv("TORVELUND_SIGN_PASSPHRASE");
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(TV_SIGN_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TV_SIGN_TOOL, argv.data());
    _exit(127);
  }
  if (pid < 0) return run;
  for (const auto& [prompt, typed] : answers) {
    readUntil(fd, run.screen, prompt);
    const std::string line = typed + "\n";
    EXPECT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  readUntil(fd, run.screen, "");
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SignTerminal, ANewKeyIsAskedForInRussianWithTheRuleFirst) {
  test::TempDir dir;
  TerminalRun made = onTerminal(
      dir, {"keygen", "ключ.pem"},
      {{"Пароль для нового ключа: ", "correct horse"}, {"Повторите пароль: ", "correct horse"}});
  EXPECT_EQ(made.status, 0) << made.screen;
  EXPECT_TRUE(startsWith(made.screen,
                         "Пароль защищает ключ: не короче 8 символов, его спросят дважды.\r\n"
                         "Пароль для нового ключа: "))
      << made.screen;
  EXPECT_EQ(made.screen.find("correct horse"), std::string::npos) << "the passphrase was shown";
  EXPECT_EQ(made.screen.find("Verifying"), std::string::npos) << made.screen;
  EXPECT_TRUE(dir.exists("ключ.pem"));

  // Its passphrase opens it; a wrong one is named as that.
  dir.write("pack.toml", "not a pack");
  TerminalRun wrong = onTerminal(dir, {"pack", "pack.toml", "--key", "ключ.pem"},
                                 {{"Пароль ключа ключ.pem: ", "wrong horse"}});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.screen.find("torvelund-sign: ключ ключ.pem: неверный пароль\r\n"),
            std::string::npos)
      << wrong.screen;
  EXPECT_EQ(wrong.screen.find("error:"), std::string::npos) << wrong.screen;
  EXPECT_FALSE(dir.exists("pack.toml.sig"));
}

TEST(SignTerminal, AShortOrMistypedPassphraseMakesNoKey) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> answers;
    std::string error;
  };
  const auto cases = std::to_array<Case>({
      // Refused before the repeat is asked.
      {{{"Пароль для нового ключа: ", "пароль7"}},
       "torvelund-sign: пароль короче 8 символов, ключ не создан"},
      {{{"Пароль для нового ключа: ", "correct horse"}, {"Повторите пароль: ", "correct hose"}},
       "torvelund-sign: пароли не совпали, ключ не создан"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    test::TempDir dir;
    TerminalRun run = onTerminal(dir, {"keygen", "key.pem"}, cases[i].answers);
    EXPECT_EQ(run.status, 1) << "case " << i;
    EXPECT_NE(run.screen.find(cases[i].error), std::string::npos)
        << "case " << i << ": " << run.screen;
    if (i == 0) {
      EXPECT_EQ(run.screen.find("Повторите"), std::string::npos) << "asked again";
    }
    EXPECT_FALSE(dir.exists("key.pem")) << "case " << i;
  }
}

TEST(SignTerminal, EveryHelpPrintsHelpAndCreatesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string first;  // the help's first line
  };
  const auto cases = std::to_array<Case>({
      {{"--help"}, "Использование:"},
      {{"-h"}, "Использование:"},
      {{"keygen", "--help"}, "torvelund-sign keygen <key.pem> [--no-passphrase]"},
      {{"keygen", "key.pem", "--help"}, "torvelund-sign keygen <key.pem> [--no-passphrase]"},
      {{"pack", "--help"}, "torvelund-sign pack <pack.toml> --key <key.pem> [--refresh]"},
      {{"pack", "pack.toml", "--key", "key.pem", "--refresh", "--help"},
       "torvelund-sign pack <pack.toml> --key <key.pem> [--refresh]"},
      {{"release", "-h"}, "torvelund-sign release <exe> --version <v> --url <u>"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    test::TempDir dir;
    TerminalRun run = onTerminal(dir, cases[i].args, {});
    EXPECT_EQ(run.status, 0) << "case " << i;
    EXPECT_TRUE(startsWith(run.screen, cases[i].first)) << "case " << i << ": " << run.screen;
    EXPECT_NE(run.screen.find("TORVELUND_SIGN_PASSPHRASE"), std::string::npos) << "case " << i;
    Result<std::vector<std::string>> made = listFolder(dir.path());
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made->empty()) << "case " << i << ": " << made->front();
  }
}

}  // namespace
}  // namespace tv
