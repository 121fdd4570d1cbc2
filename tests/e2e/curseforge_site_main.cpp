// torvelund-e2e-curseforge: the stand-in CurseForge (support/curseforge_stand_in.h)
// as a program, beside the demo site, for the end-to-end scripts.
//
//   torvelund-e2e-curseforge start <dir> --key <key> [--file <id> <mod id> <path> open|blocked]...
//                            [--mod <id> <name> <page>]...
//   torvelund-e2e-curseforge stop <dir>
//
// The API answers on 127.0.0.1; a file that is not blocked is given the
// address http://localhost:<port>/cf-files/<id>/<name>, so that the download
// host is another host than the API's, as CurseForge's CDN is. The file's
// name is its path's last part. <dir>/site.txt then holds "url=<the API's
// origin>" and "pid=<n>"; GET /stand-in/requests answers "requests=<n>" (the
// POSTs answered, refused ones included) and "batches=<n>" (those accepted
// for files).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/curseforge_stand_in.h"
#include "support/test_site.h"

namespace {

using tv::test::StandInCurseForge;
using tv::test::TestSite;

struct Options {
  std::string key;
  std::vector<StandInCurseForge::File> files;
  std::vector<StandInCurseForge::Mod> mods;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(
      stderr,
      "torvelund-e2e-curseforge: %s\n"
      "usage: torvelund-e2e-curseforge start <dir> --key <key>\n"
      "       [--file <id> <mod id> <path> open|blocked]... [--mod <id> <name> <page>]...\n"
      "       torvelund-e2e-curseforge stop <dir>\n",
      why.c_str());
  std::exit(2);
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) usage("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    const auto need = [&](int count) {
      if (i + count >= argc) usage(name + " needs " + std::to_string(count) + " values");
    };
    if (name == "--key") {
      need(1);
      o.key = argv[++i];
    } else if (name == "--file") {
      need(4);
      StandInCurseForge::File file;
      file.id = std::atoll(argv[i + 1]);
      file.modId = std::atoll(argv[i + 2]);
      file.fileName = std::filesystem::path(argv[i + 3]).filename().string();
      file.body = readWhole(argv[i + 3]);
      file.blocked = std::strcmp(argv[i + 4], "blocked") == 0;
      o.files.push_back(std::move(file));
      i += 4;
    } else if (name == "--mod") {
      need(3);
      o.mods.push_back(
          {.id = std::atoll(argv[i + 1]), .name = argv[i + 2], .websiteUrl = argv[i + 3]});
      i += 3;
    } else {
      usage("unknown option " + name);
    }
  }
  if (o.key.empty()) usage("--key is required");
  return o;
}

bool writeAtomically(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Serves until SIGTERM or SIGINT, or at most 20 minutes, so that a script
// that never calls stop does not leave it behind.
int run(const std::string& dir, const Options& o) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TestSite site;
  StandInCurseForge curseforge(site, site, o.key);
  for (StandInCurseForge::File file : o.files) {
    file.downloadUrl =
        site.localhostUrl("/cf-files/" + std::to_string(file.id) + "/" + file.fileName);
    curseforge.add(std::move(file));
  }
  for (const StandInCurseForge::Mod& mod : o.mods) curseforge.addMod(mod);
  site.handle("/stand-in/requests", [&curseforge](const httplib::Request&, httplib::Response& res) {
    res.set_content("requests=" + std::to_string(curseforge.apiRequests()) +
                        "\nbatches=" + std::to_string(curseforge.batches().size()) + "\n",
                    "text/plain");
  });
  if (!writeAtomically(dir + "/site.txt",
                       "url=" + site.url() + "\npid=" + std::to_string(getpid()) + "\n")) {
    std::fprintf(stderr, "torvelund-e2e-curseforge: cannot write into %s\n", dir.c_str());
    return 1;
  }
  timespec limit{20 * 60, 0};
  sigtimedwait(&signals, nullptr, &limit);
  std::remove((dir + "/site.txt").c_str());
  return 0;
}

int start(const std::string& dir, const Options& o) {
  std::remove((dir + "/site.txt").c_str());
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    // Detached from the script's pipes, which it outlives.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    const int log = open((dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log >= 0 ? log : null, 1);
    dup2(log >= 0 ? log : null, 2);
    std::_Exit(run(dir, o));
  }
  for (int i = 0; i < 1000; ++i) {
    if (access((dir + "/site.txt").c_str(), R_OK) == 0) return 0;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "torvelund-e2e-curseforge: did not start (see %s/log.txt)\n", dir.c_str());
  return 1;
}

int stop(const std::string& dir) {
  std::ifstream in(dir + "/site.txt");
  std::string line;
  pid_t pid = 0;
  while (std::getline(in, line)) {
    if (line.rfind("pid=", 0) == 0) pid = static_cast<pid_t>(std::atol(line.c_str() + 4));
  }
  if (pid <= 0 || kill(pid, SIGTERM) != 0) return 0;
  for (int i = 0; i < 1000 && kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage("missing command or folder");
  const std::string command = argv[1];
  const std::string dir = argv[2];
  mkdir(dir.c_str(), 0755);
  if (command == "stop") return stop(dir);
  if (command == "start") return start(dir, parse(argc, argv));
  usage("unknown command " + command);
}
