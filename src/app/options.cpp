#include "app/options.h"

#include <algorithm>
#include <string_view>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"

namespace tv {

namespace {

struct OptionDef {
  const char* name;
  const char* help;
  // What the value is, in the usage listing ("ПАПКА"); nullptr for a
  // Boolean option, which takes none.
  const char* valueName;
  std::string defaultValue;              // shown in the usage listing; empty for none
  std::string Options::*text = nullptr;  // a text option's field
  bool Options::*flag = nullptr;         // a Boolean option's field
  // The value must be an http(s) address with a host, or the start fails.
  bool isAddress = false;
};

// One row per option, in the order the usage lists them. A new option is
// one more row here and, for a text option, a field of Options.
std::vector<OptionDef> definitions(const OptionDefaults& d) {
  return {
      {"dir", "папка данных лаунчера (Prism, игра)", "ПАПКА", d.dir, &Options::dir},
      {"site", "адрес сайта", "АДРЕС", d.site, &Options::site, nullptr, true},
      {"pack", "адрес pack.toml (по умолчанию <site>/pack/pack.toml)", "АДРЕС", "", &Options::pack,
       nullptr, true},
      {"server", "адрес сервера для входа (по умолчанию из /api/info)", "АДРЕС", "",
       &Options::server},
      {"prism-url", "откуда качать Prism (хеш всё равно проверяется)", "АДРЕС", d.prismURL,
       &Options::prismURL, nullptr, true},
      {"no-self-update", "не обновлять сам лаунчер", nullptr, "", nullptr, &Options::noSelfUpdate},
      {"shot", "сохранять картинку окна в этот .png каждые 2 с (для проверки)", "ФАЙЛ", "",
       &Options::shot},
      {"after-update", "служебный: запуск после самообновления", nullptr, "", nullptr,
       &Options::afterUpdate},
      {"autoplay", "нажать «Играть» сразу после обновления (для проверки)", nullptr, "", nullptr,
       &Options::autoplay},
      {"curseforge-api", "адрес API CurseForge", "АДРЕС", d.curseforgeAPI, &Options::curseforgeAPI,
       nullptr, true},
  };
}

std::optional<bool> parseBool(const std::string& v) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (v == t) return true;
  }
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (v == f) return false;
  }
  return std::nullopt;
}

// "http://" or "https://" (any letter case) and a host before the path.
bool isWebAddress(std::string_view value) {
  const std::string lower = lowerASCII(value);
  size_t start = 0;
  if (startsWith(lower, "http://")) {
    start = 7;
  } else if (startsWith(lower, "https://")) {
    start = 8;
  } else {
    return false;
  }
  std::string_view authority = value.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (startsWith(host, "[")) {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return !host.empty() && host != "[]" && host.find(' ') == std::string_view::npos;
}

// Every option in the table's order, with what it takes, its help text and
// its default as the player would type it.
std::string usage(const std::vector<OptionDef>& defs, const std::string& programName) {
  std::string out = "Использование: " + programName + " [параметры]\n\nПараметры:\n";
  for (const OptionDef& d : defs) {
    out += "  --";
    out += d.name;
    if (d.valueName) {
      out += ' ';
      out += d.valueName;
    }
    out += "\n      ";
    out += d.help;
    out += "\n";
    if (!d.defaultValue.empty()) out += "      по умолчанию: " + d.defaultValue + "\n";
  }
  return out;
}

}  // namespace

std::string defaultDataDir(const std::string& localAppData) {
  if (localAppData.empty()) return "Torvelund";
  return joinPath(localAppData, "Torvelund");
}

ParsedOptions parseOptions(const std::vector<std::string>& args, const OptionDefaults& defaults,
                           const std::string& programName) {
  const auto defs = definitions(defaults);
  ParsedOptions parsed;
  parsed.options.dir = defaults.dir;
  parsed.options.site = defaults.site;
  parsed.options.prismURL = defaults.prismURL;
  parsed.options.curseforgeAPI = defaults.curseforgeAPI;

  auto fail = [&](const std::string& why) {
    parsed.exitCode = 2;
    parsed.message = "Ошибка: " + why + "\n\n" + usage(defs, programName);
    return parsed;
  };
  auto stray = [&](const std::string& word) {
    return fail("лишнее слово в командной строке: «" + word +
                "» (параметр пишется с «--» перед именем)");
  };

  std::vector<const OptionDef*> given;
  parsed.optionsEnd = args.size();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') return stray(arg);
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) {
      // "--" ends the options; the launcher takes no words after them.
      if (i + 1 < args.size()) return stray(args[i + 1]);
      parsed.optionsEnd = i;
      break;
    }
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail("неверная запись параметра: «" + arg + "»");
    }
    std::optional<std::string> value;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    auto def =
        std::find_if(defs.begin(), defs.end(), [&](const OptionDef& d) { return name == d.name; });
    if (def == defs.end()) {
      if (name == "h" || name == "help") {
        parsed.exitCode = 0;
        parsed.message = usage(defs, programName);
        return parsed;
      }
      return fail("неизвестный параметр: «" + arg + "»");
    }
    if (!def->valueName) {
      bool on = true;
      if (value) {
        auto b = parseBool(*value);
        if (!b) {
          return fail("у параметра --" + name + " значение true или false, а не «" + *value + "»");
        }
        on = *b;
      }
      parsed.options.*(def->flag) = on;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        return fail("после --" + name + " нужно значение: " + def->valueName);
      }
      value = args[++i];
    }
    parsed.options.*(def->text) = *value;
    given.push_back(&*def);
  }

  // Refused now rather than met later as a failed download.
  for (const OptionDef* def : given) {
    const std::string& value = parsed.options.*(def->text);
    if (def->isAddress && !isWebAddress(value)) {
      return fail("--" + std::string(def->name) +
                  ": нужен адрес вида https://имя-сайта/… или http://…, а не «" + value + "»");
    }
  }
  if (auto info = statPath(parsed.options.dir); info && !info->isDir) {
    return fail("--dir: «" + parsed.options.dir + "» — это файл, а нужна папка");
  }
  return parsed;
}

}  // namespace tv
