// A real self-update and restart: a windowless launcher build swaps its own
// executable for the site's newer build and starts it with its arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher_fixture.h"
#include "support/status_matchers.h"

extern char** environ;

namespace tv::test {
namespace {

// Runs program with args and extra environment entries; its exit status, or
// -1 when it has not ended within about 20 s (it is then killed).
int runAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -2;
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(SelfRestart, NewBuildReplacesTheLinkedExecutableAndGetsTheSameArguments) {
  TempDir dir;
  Result<std::string> probe = readFile(TV_RESTART_PROBE);
  ASSERT_OK(probe);
  dir.write("Торвелунд лаунчер/launcher", *probe);
  const std::string exe = dir.join("Торвелунд лаунчер/launcher");
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
  const std::string link = dir.join("launcher-link");
  ASSERT_EQ(symlink(exe.c_str(), link.c_str()), 0);

  // The newer build: records the arguments it was started with.
  const std::string next =
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/restarted.tmp\" && "
      "mv \"$(dirname \"$0\")/restarted.tmp\" \"$(dirname \"$0\")/restarted.txt\"\n";
  LauncherSite site;
  site.site.serve("/download/launcher-next", next);
  site.site.serve("/download/launcher.json",
                  R"({"version": "1.0.1", "url": "launcher-next", "sha256": ")" + sha256Of(next) +
                      R"(", "size": )" + std::to_string(next.size()) + "}");

  const std::vector<std::string> args = {"-dir", "X Y", "--after-update", "-autoplay"};
  int status = runAndWait(link, args,
                          {"TV_PROBE_SITE=" + site.origin(), "TV_PROBE_DIR=" + dir.join("data")});

  EXPECT_EQ(status, 0) << "the old copy ends as soon as the new one runs";
  EXPECT_TRUE(eventually([&] { return dir.exists("Торвелунд лаунчер/restarted.txt"); }));
  EXPECT_EQ(dir.read("Торвелунд лаунчер/restarted.txt"), "-dir\nX Y\n-autoplay\n--after-update\n");
  EXPECT_EQ(dir.read("Торвелунд лаунчер/launcher"), next);
  EXPECT_EQ(dir.read("Торвелунд лаунчер/launcher.old").size(), probe->size());
  EXPECT_FALSE(dir.exists("Торвелунд лаунчер/launcher.new"));
  EXPECT_EQ(dir.read("launcher-link"), next) << "the link still names the replaced file";
  EXPECT_EQ(site.site.hits("/prism.zip"), 0);
  EXPECT_EQ(site.site.hits("/pack/pack.toml"), 0);
}

}  // namespace
}  // namespace tv::test
