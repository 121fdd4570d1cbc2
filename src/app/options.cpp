#include "app/options.h"

#include <algorithm>
#include <functional>

#include "base/path.h"
#include "base/text.h"

namespace tv {

namespace {

struct OptionDef {
  const char* name;
  const char* help;
  bool isBool;
  std::string defaultValue;  // shown in the usage listing; empty for none
  std::function<void(Options&, const std::string&)> setText;
  bool Options::*flag = nullptr;
};

std::vector<OptionDef> definitions(const OptionDefaults& d) {
  auto text = [](std::string Options::*field) {
    return [field](Options& o, const std::string& v) { o.*field = v; };
  };
  return {
      {"dir", "папка данных лаунчера (Prism, игра)", false, d.dir, text(&Options::dir)},
      {"site", "адрес сайта", false, d.site, text(&Options::site)},
      {"pack", "адрес pack.toml (по умолчанию <site>/pack/pack.toml)", false, "",
       text(&Options::pack)},
      {"server", "адрес сервера для входа (по умолчанию из /api/info)", false, "",
       text(&Options::server)},
      {"prism-url", "откуда качать Prism (хеш всё равно проверяется)", false, d.prismURL,
       text(&Options::prismURL)},
      {"no-self-update", "не обновлять сам лаунчер", true, "", nullptr, &Options::noSelfUpdate},
      {"shot", "сохранять картинку окна в этот .png каждые 2 с (для проверки)", false, "",
       text(&Options::shot)},
      {"after-update", "служебный: запуск после самообновления", true, "", nullptr,
       &Options::afterUpdate},
      {"autoplay", "нажать «Играть» сразу после обновления (для проверки)", true, "", nullptr,
       &Options::autoplay},
      {"curseforge-api", "адрес API CurseForge", false, d.curseforgeAPI,
       text(&Options::curseforgeAPI)},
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

// Every option in name order, its kind, help text and default.
std::string usage(const std::vector<OptionDef>& defs, const std::string& programName) {
  std::vector<const OptionDef*> sorted;
  sorted.reserve(defs.size());
  for (const auto& d : defs) sorted.push_back(&d);
  std::sort(sorted.begin(), sorted.end(),
            [](const OptionDef* a, const OptionDef* b) { return std::string(a->name) < b->name; });
  std::string out = "Usage of " + programName + ":\n";
  for (const OptionDef* d : sorted) {
    out += "  -";
    out += d->name;
    if (!d->isBool) out += " string";
    out += "\n    \t";
    out += d->help;
    if (!d->defaultValue.empty()) out += " (default " + quote(d->defaultValue) + ")";
    out += "\n";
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
    parsed.message = why + "\n" + usage(defs, programName);
    return parsed;
  };

  parsed.optionsEnd = args.size();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    parsed.optionsEnd = i;
    if (arg.size() < 2 || arg[0] != '-') return parsed;  // the first non-option ends the options
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) return parsed;  // "--"
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + arg);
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
      return fail("flag provided but not defined: -" + name);
    }
    if (def->isBool) {
      bool on = true;
      if (value) {
        auto b = parseBool(*value);
        if (!b)
          return fail("invalid boolean value " + quote(*value) + " for -" + name + ": parse error");
        on = *b;
      }
      parsed.options.*(def->flag) = on;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return fail("flag needs an argument: -" + name);
      value = args[++i];
    }
    def->setText(parsed.options, *value);
  }
  parsed.optionsEnd = args.size();
  return parsed;
}

}  // namespace tv
