// torvelund-sign: the server operator's signing tool.
//
//   torvelund-sign keygen <key.pem> [--no-passphrase]
//       makes a private key (keep it off the web server) and prints the
//       public key for the build setting TORVELUND_SIGNING_KEY
//   torvelund-sign pack <pack.toml> --key <key.pem> [--refresh]
//       checks the pack as a launcher would (index.toml's digest, every
//       file of the index beside it with its digest, every metafile
//       readable) and, when nothing is wrong, writes pack.toml.sig beside
//       pack.toml, signed now; --refresh first writes the files' digests
//       into index.toml and index.toml's into pack.toml
//   torvelund-sign release <exe> --version <v> --url <u> --key <key.pem> [--out <file>]
//       writes the signed version record (launcher.json beside the exe by default)
//
// The key file is encrypted with a passphrase, taken from the environment
// variable TORVELUND_SIGN_PASSPHRASE when set, else asked on the terminal
// without echo. "torvelund-sign <command> --help" prints that command's help.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "pack_refresh.h"
#include "pack_survey.h"
#include "passphrase.h"
#include "signer.h"

namespace {

using tv::Error;
using tv::Result;
using tv::Status;
using tv::sign::PrivateKey;

constexpr const char* kKeygenHelp =
    "torvelund-sign keygen <key.pem> [--no-passphrase]\n"
    "  Создаёт закрытый ключ в файле <key.pem> (существующий файл не перезаписывается)\n"
    "  и печатает открытый ключ для настройки сборки TORVELUND_SIGNING_KEY.\n"
    "  Ключ шифруется паролем не короче 8 символов; --no-passphrase — без пароля.\n";
constexpr const char* kPackHelp =
    "torvelund-sign pack <pack.toml> --key <key.pem> [--refresh]\n"
    "  Проверяет сборку так, как её проверит лаунчер, и, если всё в порядке,\n"
    "  пишет pack.toml.sig рядом с pack.toml.\n"
    "  --refresh: сначала записать хеши файлов в index.toml и хеш index.toml в pack.toml.\n";
constexpr const char* kReleaseHelp =
    "torvelund-sign release <exe> --version <v> --url <u> --key <key.pem> [--out <файл>]\n"
    "  Пишет подписанную запись о версии лаунчера (по умолчанию launcher.json рядом с exe).\n";
constexpr const char* kPassphraseHelp =
    "Пароль ключа берётся из переменной TORVELUND_SIGN_PASSPHRASE, иначе спрашивается\n"
    "в терминале (ввод не отображается).\n";

std::string usage() {
  return std::string("Использование:\n") + kKeygenHelp + kPackHelp + kReleaseHelp +
         kPassphraseHelp + "Справка по команде: torvelund-sign <команда> --help\n";
}

// The help of one command, or of all for an unknown one.
std::string helpFor(const std::string& name) {
  if (name == "keygen") return std::string(kKeygenHelp) + kPassphraseHelp;
  if (name == "pack") return std::string(kPackHelp) + kPassphraseHelp;
  if (name == "release") return std::string(kReleaseHelp) + kPassphraseHelp;
  return usage();
}

bool asksForHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "-help" || arg == "help";
}

struct Command {
  std::string name;
  std::string file;
  std::map<std::string, std::string> values;
  bool noPassphrase = false;
  bool refresh = false;
  bool help = false;  // print the help and do nothing else
};

std::optional<Command> parse(int argc, char** argv) {
  // Help wins wherever it stands: "keygen --help" must never make a key
  // named "--help".
  for (int i = 1; i < argc; ++i) {
    if (asksForHelp(argv[i])) return Command{i > 1 ? argv[1] : "", "", {}, false, false, true};
  }
  if (argc < 3) return std::nullopt;
  Command c{argv[1], argv[2], {}, false, false, false};
  if (c.file.rfind("--", 0) == 0) return std::nullopt;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-passphrase") {
      c.noPassphrase = true;
    } else if (arg == "--refresh" && c.name == "pack") {
      c.refresh = true;
    } else if ((arg == "--key" || arg == "--version" || arg == "--url" || arg == "--out") &&
               i + 1 < argc) {
      c.values[arg.substr(2)] = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return c;
}

std::optional<std::string> environmentPassphrase() {
  const char* text = std::getenv("TORVELUND_SIGN_PASSPHRASE");
  if (!text) return std::nullopt;
  return std::string(text);
}

// A new key's passphrase: from the environment, else typed twice.
Result<std::string> newPassphrase() {
  if (auto text = environmentPassphrase()) return *text;
  return tv::sign::askNewPassphrase();
}

Status keygen(const Command& c) {
  if (!c.values.empty()) return Error("keygen: лишние параметры");
  std::optional<std::string> passphrase;
  if (!c.noPassphrase) passphrase = TRY(newPassphrase());
  const PrivateKey key = TRY(PrivateKey::generate());
  TRY(key.save(c.file, passphrase));
  std::fprintf(stderr,
               "Закрытый ключ записан в %s. Храните его не на веб-сервере и не теряйте.\n"
               "Открытый ключ для TORVELUND_SIGNING_KEY:\n",
               c.file.c_str());
  std::printf("%s\n", key.publicKey().c_str());
  return {};
}

Result<PrivateKey> loadKey(const Command& c) {
  auto path = c.values.find("key");
  if (path == c.values.end()) return Error("нужен --key <key.pem>");
  return PrivateKey::load(path->second, environmentPassphrase());
}

void printFindings(const tv::sign::PackSurvey& survey) {
  for (const tv::sign::PackFinding& finding : survey.findings)
    std::fprintf(stderr, "%s\n", finding.text.c_str());
}

// The pack as it must be signed: its survey finds nothing wrong, after a
// refresh when one is asked for.
Result<tv::sign::PackSurvey> packToSign(const Command& c) {
  tv::sign::PackSurvey survey = TRY(tv::sign::surveyPack(c.file));
  if (c.refresh && !survey.clean()) {
    if (!survey.onlyStale()) {
      printFindings(survey);
      return Error("сборка не обновлена и не подписана: этого обновление хешей не исправит");
    }
    const tv::sign::RefreshedPack done = TRY(tv::sign::refreshPack(survey));
    std::fprintf(stderr, "Хеши обновлены: записей index.toml — %zu, pack.toml — %s.\n",
                 done.entries, done.pack ? "да" : "нет");
    survey = TRY(tv::sign::surveyPack(c.file));
  }
  if (!survey.clean()) {
    printFindings(survey);
    return Error(survey.onlyStale() ? "сборка не подписана: хеши устарели (обновите их: --refresh)"
                                    : "сборка не подписана: игроки её не установят");
  }
  return survey;
}

Status pack(const Command& c) {
  if (c.values.size() != 1) return Error("pack: нужен только --key");
  // The key first: a wrong passphrase then changes nothing, refresh or not.
  const PrivateKey key = TRY(loadKey(c));
  const tv::sign::PackSurvey survey = TRY(packToSign(c));
  const auto now = static_cast<int64_t>(std::time(nullptr));
  // The bytes judged are the bytes signed.
  const std::string sig = TRY(tv::sign::signPack(key, survey.packText, now));
  const std::string out = tv::joinPath(tv::parentPath(c.file), "pack.toml.sig");
  TRY(tv::writeFileAtomic(out, sig));
  std::fprintf(stderr, "Подпись записана в %s (время подписи %lld).\n", out.c_str(),
               static_cast<long long>(now));
  return {};
}

Status release(const Command& c) {
  for (const auto& [name, value] : c.values) {
    if (name != "key" && name != "version" && name != "url" && name != "out")
      return Error("release: " + name);
  }
  if (!c.values.count("version") || !c.values.count("url"))
    return Error("release: нужны --version и --url");
  const std::string exe = TRY(tv::readFile(c.file));
  const PrivateKey key = TRY(loadKey(c));
  const std::string record =
      TRY(tv::sign::releaseRecord(key, exe, c.values.at("version"), c.values.at("url")));
  const std::string out = c.values.count("out")
                              ? c.values.at("out")
                              : tv::joinPath(tv::parentPath(c.file), "launcher.json");
  TRY(tv::writeFileAtomic(out, record));
  std::fprintf(stderr, "Запись версии %s записана в %s.\n", c.values.at("version").c_str(),
               out.c_str());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Command> c = parse(argc, argv);
  if (c && c->help) {
    std::fputs(helpFor(c->name).c_str(), stdout);
    return 0;
  }
  if (!c || (c->name != "keygen" && c->name != "pack" && c->name != "release")) {
    std::fputs(usage().c_str(), stderr);
    return 2;
  }
  Status done = c->name == "keygen" ? keygen(*c) : c->name == "pack" ? pack(*c) : release(*c);
  if (!done) {
    std::fprintf(stderr, "torvelund-sign: %s\n", done.error().message().c_str());
    return 1;
  }
  return 0;
}
