// torvelund-status as the operator runs it, against a stand-in game server:
// the record it writes must read in the launcher as the server's status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/records.h"
#include "status/stand_in_server.h"
#include "status_record.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tv::status {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::StandInServer;

// The tool, started with its standard error going to a file in dir.
class ToolRun {
 public:
  // Both streams are set up before the tool starts: errors go to a fresh file, and input comes
  // from /dev/null, so the tool cannot wait on the terminal. The argument pointers lead into args,
  // which outlives the spawn call.
  ToolRun(const test::TempDir& dir, const std::vector<std::string>& args)
      : errFile_(dir.join("stderr.txt")) {
    std::vector<char*> argv{const_cast<char*>(TV_STATUS_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&pid_, TV_STATUS_TOOL, &actions, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "the tool did not start";
      // Zero means that there is no process: wait then returns -1 and stop sends no signal.
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ToolRun() { stop(); }
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  // Its exit status once it has ended by itself; -1 when a signal ended it.
  int wait() {
    if (pid_ == 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // The process has been reaped and its number may be used again, so the destructor must not
    // signal or wait for it a second time.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void stop() {
    // Waiting after the signal leaves no zombie, and it means the error file is complete when stop
    // returns.
    if (pid_ != 0) kill(pid_, SIGTERM);
    (void)wait();
  }

 private:
  std::string errFile_;
  pid_t pid_ = 0;
};

struct Finished {
  int status;
  std::string err;
};

// Waits for the end before reading the errors, so the text is whole. Each run truncates the file,
// so runs that share a dir do not mix their output.
Finished runOnce(const test::TempDir& dir, const std::vector<std::string>& args) {
  ToolRun run(dir, args);
  const int status = run.wait();
  return {status, dir.read("stderr.txt")};
}

std::string loopback(const StandInServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

// Decodes with the same decodeJSON and ServerStatus that the tests use for a published record; a
// failure is reported, and the status comes back as far as it was filled.
ServerStatus readRecord(const test::TempDir& dir, const std::string& site) {
  ServerStatus status;
  EXPECT_OK(decodeJSON(dir.read(site + "/api/status"), status));
  return status;
}

TEST(StatusTool, WritesTheRecordTheLauncherReads) {
  StandInServer server(Reply{
      .bytes = test::answerPacket(R"({"version":{"name":"1.21.1"},"players":{"max":20,"online":3},)"
                                  R"("description":{"text":"Торвелунд","extra":[" — порт"]}})")});
  test::TempDir dir;
  dir.write("сайт torvelund/index.html", "");
  // A space and Cyrillic letters in the path show that the tool passes it through unchanged, both
  // to the file system and to its message.
  const std::string site = dir.join("сайт torvelund");
  const Finished run = runOnce(dir, {loopback(server), "--site", site});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "torvelund-status: сервер " + loopback(server) +
                         " отвечает: игроков 3 из 20, версия 1.21.1; статус записан в " + site +
                         "/api/status\n");
  const ServerStatus status = readRecord(dir, "сайт torvelund");
  EXPECT_TRUE(status.Online);
  EXPECT_EQ(status.Players, 3);
  EXPECT_EQ(status.Max, 20);
  EXPECT_EQ(status.MOTD, "Торвелунд — порт");
  EXPECT_EQ(status.Version, "1.21.1");
  // A leftover temporary file would be lying in the served folder beside the record.
  EXPECT_FALSE(dir.exists("сайт torvelund/api/status.tmp"));
}

TEST(StatusTool, AServerThatDoesNotAnswerWellIsWrittenOffline) {
  struct Case {
    const char* what;
    Reply reply;
    std::string error;
  };
  const auto cases = std::to_array<Case>({
      {"closes at once", Reply{.way = Reply::Way::CloseAtOnce},
       "сервер закрыл соединение, не ответив"},
      {"answers with a web page", Reply{.bytes = "HTTP/1.1 400 Bad Request\r\n\r\n"},
       "это не ответ Minecraft-сервера на запрос статуса (пакет 0x54)"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
    StandInServer server(c.reply);
    test::TempDir dir;
    // The site starts with an online record, so the test proves that a failed ping replaces old
    // news. The tool exits with 1 although the record was written: the status tells of the server,
    // and the message tells of both.
    const ServerStatus wasOnline{true, 5, 20, "Торвелунд", "1.21.1"};
    dir.write("site/api/status", statusRecord(wasOnline));
    const Finished run = runOnce(dir, {loopback(server), "--site", dir.join("site")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "torvelund-status: " + loopback(server) + ": " + c.error + "; в " +
                           dir.join("site/api/status") + " записано: сервер выключен\n");
    const ServerStatus status = readRecord(dir, "site");
    EXPECT_FALSE(status.Online);
    EXPECT_EQ(status.Players, 0);
  }
}

// The expected output has two lines for three passes. The change from one player to two goes into
// the record without a message; only going offline is told.
TEST(StatusTool, EveryIntervalFollowsTheServerAndSaysOnlyWhatChanged) {
  // Online with one player, then two, then gone.
  StandInServer server([](int connection) {
    // Connections count from 0, so the first two passes see 1 and 2 players and each later one is
    // closed unanswered.
    if (connection >= 2) return Reply{.way = Reply::Way::CloseAtOnce};
    return Reply{.bytes = test::answerPacket(R"({"players":{"online":)" +
                                             std::to_string(connection + 1) + R"(,"max":20}})")};
  });
  test::TempDir dir;
  dir.write("site/.keep", "");
  ToolRun run(dir, {loopback(server), "--site", dir.join("site"), "--every", "1s"});
  // The record goes offline at the third pass, two seconds in; a tool that
  // stopped after one pass is given up on long after that.
  bool offline = false;
  // Polls the file every 20 ms, for at most 60 s, so a quick run ends as soon as the record
  // changes.
  for (auto giveUp = std::chrono::steady_clock::now() + 60s;
       !offline && std::chrono::steady_clock::now() < giveUp;) {
    const std::string text = dir.read("site/api/status");
    ServerStatus status;
    // Set beforehand so that only a record that says so can turn it false; a fresh ServerStatus is
    // offline by itself.
    status.Online = true;
    offline = !text.empty() && decodeJSON(text, status) && !status.Online;
    std::this_thread::sleep_for(20ms);
  }
  // The tool would go on forever with --every, so it is ended here, before its messages are read
  // and compared whole.
  run.stop();
  ASSERT_TRUE(offline) << "the record never went offline";
  const std::string record = dir.join("site/api/status");
  EXPECT_EQ(dir.read("stderr.txt"), "torvelund-status: сервер " + loopback(server) +
                                        " отвечает: игроков 1 из 20; статус записан в " + record +
                                        "\n" + "torvelund-status: " + loopback(server) +
                                        ": сервер закрыл соединение, не ответив; в " + record +
                                        " записано: сервер выключен\n");
}

TEST(StatusTool, AnUnchangedRecordIsLeftAsItIs) {
  test::TempDir dir;
  dir.write("site/.keep", "");
  const ServerStatus online{true, 3, 20, "Торвелунд", "1.21.1"};
  // Calls publishStatus directly, without the tool or a server, so that the very same status can
  // be published twice.
  ASSERT_OK(publishStatus(dir.join("site"), online));
  struct stat first {};
  ASSERT_EQ(stat(dir.join("site/api/status").c_str(), &first), 0);
  ASSERT_OK(publishStatus(dir.join("site"), online));
  struct stat again {};
  ASSERT_EQ(stat(dir.join("site/api/status").c_str(), &again), 0);
  // A file put in place of the old one would have another inode number, so an equal number shows
  // that the record was not replaced.
  EXPECT_EQ(again.st_ino, first.st_ino) << "the same record was written again";

  // A default ServerStatus is offline. This is the other half of the rule: a record that differs
  // must be written.
  ASSERT_OK(publishStatus(dir.join("site"), ServerStatus{}));
  ServerStatus status;
  status.Online = true;
  ASSERT_OK(decodeJSON(dir.read("site/api/status"), status));
  EXPECT_FALSE(status.Online);
}

TEST(StatusTool, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string firstLine;
  };
  test::TempDir dir;
  dir.write("site/.keep", "");
  const std::string site = dir.join("site");
  // Exit status 2 stands for a command line that cannot be used, and 1 for a failure in the work
  // itself. The periods 0s and 30h lie on either side of the allowed range of 1s to 24 hours. In
  // the last case nothing is wrong with the arguments' form; the site folder does not exist, and
  // that is what the message names, not the ping.
  const auto cases = std::to_array<Case>({
      {{"--site", site}, 2, "torvelund-status: не задан адрес сервера"},
      {{"127.0.0.1"}, 2, "torvelund-status: не задана папка сайта (--site)"},
      {{"127.0.0.1:0", "--site", site},
       2,
       "torvelund-status: неверный адрес сервера «127.0.0.1:0»: порт должен быть числом от 1 до "
       "65535"},
      {{"127.0.0.1", "--site", site, "--every", "0s"},
       2,
       "torvelund-status: неверный период «0s»: нужно от 1s до 24 часов, например 30s или 2m"},
      {{"127.0.0.1", "--site", site, "--every", "30h"},
       2,
       "torvelund-status: неверный период «30h»: нужно от 1s до 24 часов, например 30s или 2m"},
      {{"127.0.0.1", "--site", site, "--verbose"},
       2,
       "torvelund-status: непонятный параметр «--verbose»"},
      {{"127.0.0.1:1", "--site", dir.join("нет такой")},
       1,
       "torvelund-status: статус не записан: папка сайта: stat " + dir.join("нет такой") +
           ": No such file or directory"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    const Finished run = runOnce(dir, cases[i].args);
    EXPECT_EQ(run.status, cases[i].status);
    // Compares only the first line, so more text may follow it. Without a line break find gives
    // npos, and the whole text is compared.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), cases[i].firstLine);
  }
  // A mistyped folder must be refused and not created.
  EXPECT_FALSE(dir.exists("нет такой"));
}

}  // namespace
}  // namespace tv::status
