// torvelund-demo-site: a stand-in for the server's web site on loopback, for
// the README's run command and the end-to-end tests.
//
//   torvelund-demo-site run <state-dir> [options]    serves until SIGTERM or SIGINT
//   torvelund-demo-site start <state-dir> [options]  the same in the background;
//                                                    returns once it listens
//   torvelund-demo-site stop <state-dir>             stops the one started there
//   torvelund-demo-site export <folder> --base-url <url> [options]
//                                                    writes what it would serve at
//                                                    <url> as files under <folder>,
//                                                    for a static web server
//
// Options:
//   --root <dir>              the demo tree (demo/site)
//   --prism <zip>             the stand-in Prism archive, served at
//                             /download/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip
//   --launcher <exe>          a newer launcher, served with its digest at
//                             /download/torvelund-launcher.exe ...
//   --launcher-version <v>    ... announced as version v (default 1.0.0: no update)
//   --server-address <a>      the address /api/info names
//   --port <n>                0 (default) picks a free one
//   --base-url <url>          export: the origin the files will be served from
//   --slow-ms <n>             sends every body in 8 KiB pieces, n ms apart, so
//                             that downloads take long enough to be watched
//   --signing-key <pem>       the demo's private key: pack.toml.sig beside
//                             pack.toml and a signed launcher.json, as a
//                             launcher built with the demo key expects
//   --tamper-pack             changes one byte of pack.toml after signing it
//                             (its version 1.4 becomes 1.5), as a hijacked
//                             site would
//
// <state-dir>/site.txt then holds "port=<n>", "pid=<n>" and "url=<origin>";
// <state-dir>/access.log one line per request ("<method> <path> <status>
// <User-Agent>", then " x-api-key" when the request carried that header).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "demo_pack.h"
#include "signer.h"

namespace {

const char kPrismPath[] = "/download/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip";

struct Options {
  std::string command, stateDir;
  std::string root, prism, launcher, launcherVersion = "1.0.0", signingKey, baseUrl;
  bool tamperPack = false;
  std::string serverAddress = "demo.torvelund.local:25565";
  int port = 0;
  int slowMs = 0;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr,
               "torvelund-demo-site: %s\n"
               "usage: torvelund-demo-site run|start|stop <state-dir> [--root dir] [--prism zip]\n"
               "       [--launcher exe] [--launcher-version v] [--server-address a] [--port n]\n"
               "       [--slow-ms n] [--signing-key pem] [--tamper-pack]\n"
               "       torvelund-demo-site export <folder> --base-url <url> [the same options]\n",
               why.c_str());
  std::exit(2);
}

Options parse(int argc, char** argv) {
  if (argc < 3) usage("missing command or state folder");
  Options o;
  o.command = argv[1];
  o.stateDir = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--tamper-pack") {
      o.tamperPack = true;
      continue;
    }
    if (i + 1 >= argc) usage(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--root")
      o.root = value;
    else if (name == "--prism")
      o.prism = value;
    else if (name == "--launcher")
      o.launcher = value;
    else if (name == "--launcher-version")
      o.launcherVersion = value;
    else if (name == "--server-address")
      o.serverAddress = value;
    else if (name == "--port")
      o.port = std::atoi(value.c_str());
    else if (name == "--slow-ms")
      o.slowMs = std::atoi(value.c_str());
    else if (name == "--signing-key")
      o.signingKey = value;
    else if (name == "--base-url")
      o.baseUrl = value;
    else
      usage("unknown option " + name);
  }
  return o;
}

std::string stateFile(const Options& o) { return o.stateDir + "/site.txt"; }

bool writeAtomically(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string readValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

httplib::Server* runningServer = nullptr;

void stopOnSignal(int) {
  if (runningServer) runningServer->stop();
}

void serveFile(httplib::Server& server, const std::string& path,
               const std::shared_ptr<std::string>& body, const char* type, int slowMs) {
  server.Get(path, [body, type, slowMs](const httplib::Request&, httplib::Response& res) {
    if (slowMs <= 0) {
      res.set_content(*body, type);
      return;
    }
    res.set_content_provider(
        body->size(), type, [body, slowMs](size_t offset, size_t length, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
          return sink.write(body->data() + offset, std::min<size_t>(length, 8192));
        });
  });
}

// Everything the site serves, by URL path, for a site at origin. False
// (with the reason on stderr) when the demo tree or an input is broken.
bool siteBodies(const Options& o, const std::string& origin, demo::Bodies& bodies) {
  try {
    bodies = demo::buildPack(o.root, origin);
    for (const char* record : {"info", "status", "news"}) {
      bodies[std::string("/api/") + record] = demo::readWhole(o.root + "/api/" + record + ".json");
    }
    std::optional<tv::sign::PrivateKey> key;
    if (!o.signingKey.empty()) {
      auto loaded = tv::sign::PrivateKey::load(o.signingKey, std::nullopt);
      if (!loaded) throw std::runtime_error(loaded.error().message());
      key = std::move(*loaded);
      auto sig = tv::sign::signPack(*key, bodies["/pack/pack.toml"],
                                    static_cast<int64_t>(std::time(nullptr)));
      if (!sig) throw std::runtime_error(sig.error().message());
      bodies["/pack/pack.toml.sig"] = *sig;
    }
    if (o.tamperPack) {
      std::string& pack = bodies["/pack/pack.toml"];
      const size_t at = pack.find("1.4-demo");
      if (at == std::string::npos)
        throw std::runtime_error("pack.toml: no version 1.4-demo to tamper with");
      pack[at + 2] = '5';
    }
    nlohmann::json manifest = {{"version", o.launcherVersion}};
    std::string record = manifest.dump(2);
    if (!o.launcher.empty()) {
      std::string exe = demo::readWhole(o.launcher);
      if (key) {
        auto signedRecord =
            tv::sign::releaseRecord(*key, exe, o.launcherVersion, "torvelund-launcher.exe");
        if (!signedRecord) throw std::runtime_error(signedRecord.error().message());
        record = *signedRecord;
      } else {
        manifest["url"] = "torvelund-launcher.exe";
        manifest["sha256"] = demo::sha256Hex(exe);
        manifest["size"] = exe.size();
        record = manifest.dump(2);
      }
      bodies["/download/torvelund-launcher.exe"] = std::move(exe);
    }
    bodies["/download/launcher.json"] = record;
    if (!o.prism.empty()) bodies[kPrismPath] = demo::readWhole(o.prism);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torvelund-demo-site: %s\n", e.what());
    return false;
  }
  return true;
}

int run(const Options& o) {
  httplib::Server server;
  const int port = o.port > 0 ? (server.bind_to_port("127.0.0.1", o.port) ? o.port : -1)
                              : server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "torvelund-demo-site: cannot listen on 127.0.0.1\n");
    return 1;
  }
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  demo::Bodies bodies;
  if (!siteBodies(o, origin, bodies)) return 1;
  for (auto& [path, body] : bodies) {
    const bool json = path.rfind("/api/", 0) == 0 || path.ends_with(".json");
    const bool toml = path.ends_with(".toml");
    serveFile(server, path, std::make_shared<std::string>(std::move(body)),
              json   ? "application/json; charset=utf-8"
              : toml ? "application/toml; charset=utf-8"
                     : "application/octet-stream",
              o.slowMs);
  }

  auto log = std::make_shared<std::ofstream>(o.stateDir + "/access.log", std::ios::app);
  auto logMu = std::make_shared<std::mutex>();
  server.set_logger([log, logMu](const httplib::Request& req, const httplib::Response& res) {
    std::lock_guard lock(*logMu);
    *log << req.method << " " << req.path << " " << res.status << " "
         << req.get_header_value("User-Agent")
         // A CurseForge key has no business here: the scripts look for this mark.
         << (req.has_header("x-api-key") ? " x-api-key" : "") << std::endl;
  });

  runningServer = &server;
  signal(SIGTERM, stopOnSignal);
  signal(SIGINT, stopOnSignal);
  std::thread announce([&] {
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    writeAtomically(stateFile(o), "port=" + std::to_string(port) + "\npid=" +
                                      std::to_string(getpid()) + "\nurl=" + origin + "\n");
    std::printf("demo site: %s\n", origin.c_str());
    std::fflush(stdout);
  });
  server.listen_after_bind();
  announce.join();
  std::remove(stateFile(o).c_str());
  return 0;
}

// Writes every body under folder at its URL path, so that a static web
// server rooted there serves what the site itself would. The paths come from
// the demo tree; one that would leave the folder is refused all the same.
int exportSite(const Options& o) {
  std::string origin = o.baseUrl;
  while (origin.ends_with("/")) origin.pop_back();
  if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) {
    usage("export needs --base-url http(s)://host[:port]");
  }
  demo::Bodies bodies;
  if (!siteBodies(o, origin, bodies)) return 1;
  const std::filesystem::path folder(o.stateDir);
  for (const auto& [path, body] : bodies) {
    const std::filesystem::path rel = std::filesystem::path(path).relative_path();
    if (rel.empty() || std::any_of(rel.begin(), rel.end(),
                                   [](const auto& part) { return part == ".." || part == "."; })) {
      std::fprintf(stderr, "torvelund-demo-site: refused path %s\n", path.c_str());
      return 1;
    }
    const std::filesystem::path file = folder / rel;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec || !writeAtomically(file.string(), body)) {
      std::fprintf(stderr, "torvelund-demo-site: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  std::printf("%s\n", origin.c_str());
  return 0;
}

int start(const Options& o, char** argv) {
  std::remove(stateFile(o).c_str());
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setsid();
    const std::string log = o.stateDir + "/site.out";
    if (!std::freopen(log.c_str(), "a", stdout) || !std::freopen(log.c_str(), "a", stderr)) {
      std::_Exit(1);
    }
    std::freopen("/dev/null", "r", stdin);
    std::_Exit(run(o));
  }
  for (int i = 0; i < 200; ++i) {
    if (!readValue(stateFile(o), "port").empty()) {
      std::printf("%s\n", readValue(stateFile(o), "url").c_str());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "%s: the site did not start (see %s/site.out)\n", argv[0],
               o.stateDir.c_str());
  kill(child, SIGTERM);
  return 1;
}

int stop(const Options& o) {
  const std::string pidText = readValue(stateFile(o), "pid");
  if (pidText.empty()) return 0;  // not running
  const pid_t pid = static_cast<pid_t>(std::atol(pidText.c_str()));
  if (pid <= 0 || kill(pid, SIGTERM) != 0) return 0;
  for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  std::filesystem::create_directories(o.stateDir);
  if (o.root.empty()) o.root = TORVELUND_DEMO_ROOT;
  if (o.command == "run") return run(o);
  if (o.command == "start") return start(o, argv);
  if (o.command == "stop") return stop(o);
  if (o.command == "export") return exportSite(o);
  usage("unknown command " + o.command);
}
