// torvelund-status: keeps the site's /api/status in step with the game server.
//
//   torvelund-status <server[:port]> --site <folder> [--every <interval>]
//
// Asks the server for its status with the game's own server list ping and
// writes the launcher's status record to <folder>/api/status; a server that
// does not answer is written as offline. Once, or every interval ("30s",
// "2m"; a bare number counts seconds) until stopped. Each change of what it
// finds goes to stderr, a line per change rather than per pass.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "base/text.h"
#include "server_address.h"
#include "server_ping.h"
#include "status_record.h"

namespace {

using tv::Result;
using tv::ServerStatus;
using namespace tv::status;

constexpr const char* kUsage =
    "использование:\n"
    "  torvelund-status <сервер[:порт]> --site <папка сайта> [--every <период>]\n"
    "Пишет статус сервера в <папка сайта>/api/status: один раз или каждый период\n"
    "(30s, 2m; число без буквы — секунды).\n";

struct Options {
  ServerAddress server;
  std::string site;
  std::optional<std::chrono::seconds> every;
};

std::optional<std::chrono::seconds> parseInterval(std::string_view text) {
  long long count = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (code != std::errc()) return std::nullopt;
  const std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
  long long seconds = 0;
  if (unit.empty() || unit == "s") {
    seconds = count;
  } else if (unit == "m") {
    seconds = count * 60;
  } else {
    return std::nullopt;
  }
  if (seconds < 1 || seconds > 24LL * 3600) return std::nullopt;
  return std::chrono::seconds(seconds);
}

Result<Options> parse(int argc, char** argv) {
  Options options;
  std::optional<std::string> server;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--site" && i + 1 < argc) {
      options.site = argv[++i];
    } else if (arg == "--every" && i + 1 < argc) {
      options.every = parseInterval(argv[++i]);
      if (!options.every) {
        return tv::Error(std::string("неверный период «") + argv[i] +
                         "»: нужно от 1s до 24 часов, например 30s или 2m");
      }
    } else if (!arg.starts_with("--") && !server) {
      server = arg;
    } else {
      return tv::Error("непонятный параметр «" + arg + "»");
    }
  }
  if (!server) return tv::Error("не задан адрес сервера");
  if (options.site.empty()) return tv::Error("не задана папка сайта (--site)");
  options.server = TRY(parseServerAddress(*server));
  return options;
}

// One pass: ask, write, and the line that says what happened. Its state
// names what a line is reported for when passes repeat: the player count
// changes all day, a server going down or coming back is news.
struct Pass {
  bool answered = false;
  bool written = false;
  std::string state;
  std::string line;
};

Pass runPass(const Options& options) {
  Result<ServerStatus> answer = pingServer(options.server);
  const ServerStatus record = answer ? *answer : ServerStatus{};
  const tv::Status written = publishStatus(options.site, record);
  Pass pass{answer.ok(), written.ok(), {}, {}};
  const std::string path = statusPath(options.site);
  if (!written) {
    pass.line = "статус не записан: " + written.error().message();
    pass.state = pass.line;
  } else if (answer) {
    const std::string version = answer->Version.empty() ? "" : ", версия " + answer->Version;
    pass.line = tv::format("сервер %s отвечает: игроков %d из %d%s; статус записан в %s",
                           options.server.text().c_str(), answer->Players, answer->Max,
                           version.c_str(), path.c_str());
    pass.state = "online";
  } else {
    pass.line = answer.error().message() + "; в " + path + " записано: сервер выключен";
    pass.state = pass.line;
  }
  return pass;
}

void report(const Pass& pass) { std::fprintf(stderr, "torvelund-status: %s\n", pass.line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  Result<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "torvelund-status: %s\n%s", options.error().message().c_str(), kUsage);
    return 2;
  }
  if (!options->every) {
    const Pass pass = runPass(*options);
    report(pass);
    return pass.answered && pass.written ? 0 : 1;
  }
  // Passes start an interval apart; one that ran longer starts the next at once.
  std::string lastState;
  for (auto start = std::chrono::steady_clock::now();;) {
    const Pass pass = runPass(*options);
    if (pass.state != lastState) report(pass);
    lastState = pass.state;
    start = std::max(start + *options->every, std::chrono::steady_clock::now());
    std::this_thread::sleep_until(start);
  }
}
