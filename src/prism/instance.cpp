/*
 * Builds the text of Prism's settings files and of the instance's component list, and decides
 * which of them to write. EnsureInstance takes the versions out of the map, checks them, then
 * handles prismlauncher.cfg, instance.cfg and mmc-pack.json in that order, stopping at the first
 * failure. The two cfg files are written only when missing, so later changes to them survive. The
 * component list is instead parsed and compared with the wanted versions, and replaced whole when
 * they differ.
 */
#include "prism/instance.h"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "net/json_read.h"
#include "prism/memory.h"

namespace tv {

namespace {

// Prism's own settings files use CR LF line ends, the last line included.
std::string crlfLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The component list; %[1]s stands for the game version, %[2]s for NeoForge's.
constexpr std::string_view kMmcPackTemplate = R"({
    "components": [
        {
            "cachedName": "LWJGL 3",
            "cachedVersion": "3.3.3",
            "cachedVolatile": true,
            "dependencyOnly": true,
            "uid": "org.lwjgl3",
            "version": "3.3.3"
        },
        {
            "cachedName": "Minecraft",
            "cachedRequires": [ { "suggests": "3.3.3", "uid": "org.lwjgl3" } ],
            "cachedVersion": "%[1]s",
            "important": true,
            "uid": "net.minecraft",
            "version": "%[1]s"
        },
        {
            "cachedName": "NeoForge",
            "cachedRequires": [ { "equals": "%[1]s", "uid": "net.minecraft" } ],
            "cachedVersion": "%[2]s",
            "uid": "net.neoforged",
            "version": "%[2]s"
        }
    ],
    "formatVersion": 1
}
)";

// A missing key and an empty value give the same result, so callers test for empty alone.
std::string lookup(const std::map<std::string, std::string>& versions, const char* key) {
  auto it = versions.find(key);
  return it == versions.end() ? std::string() : it->second;
}

// A text field of a record: missing or null reads as empty; another type is
// a document that does not fit the record.
bool textField(const Json& record, std::string_view key, std::string& out) {
  const Json* value = jsonMember(record, key);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// The uid-to-version map of an mmc-pack.json, a later duplicate winning;
// none when the text is no such document.
std::optional<std::map<std::string, std::string>> componentVersions(const std::string& text) {
  Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::nullopt;
  std::map<std::string, std::string> versions;
  // An empty map and no map lead to the same outcome in mmcPackNames: the wanted NeoForge version
  // is never empty there, so the lookup cannot match it and the file is rewritten.
  if (doc.is_null()) return versions;
  if (!doc.is_object()) return std::nullopt;
  const Json* components = jsonMember(doc, "components");
  if (components == nullptr || components->is_null()) return versions;
  if (!components->is_array()) return std::nullopt;
  for (const Json& component : *components) {
    // A null element counts as a record whose fields are all missing: empty uid, empty version.
    if (component.is_null()) {
      versions[""] = "";
      continue;
    }
    if (!component.is_object()) return std::nullopt;
    std::string uid, version;
    if (!textField(component, "uid", uid) || !textField(component, "version", version)) {
      return std::nullopt;
    }
    versions[uid] = version;
  }
  return versions;
}

// Tells whether the file already names both versions. A file that is missing, unreadable, over the
// cap or malformed answers false, which makes the caller write it anew. Other components in the
// list are not looked at.
bool mmcPackNames(const std::string& path, const std::string& game, const std::string& neoforge) {
  auto text = readFileUpTo(path, kMmcPackCap);
  if (!text) return false;
  auto versions = componentVersions(*text);
  if (!versions) return false;
  return lookup(*versions, "net.minecraft") == game &&
         lookup(*versions, "net.neoforged") == neoforge;
}

}  // namespace

std::string prismConfigText(const std::string& memory) {
  return crlfLines({
      "[General]",
      "ConfigVersion=1.3",
      "Language=ru",
      "UseSystemLocale=false",
      "ApplicationTheme=bright",
      "IconTheme=flat",
      "AutomaticJavaSwitch=true",
      "AutomaticJavaDownload=true",
      "JavaArchitecture=64",
      "MinMemAlloc=1024",
      "MaxMemAlloc=" + memory,
      "CloseAfterLaunch=true",
      "QuitAfterGameStop=true",
      "ShowConsole=false",
      "AutoCloseConsole=true",
      "ShowConsoleOnError=true",
      std::string("SelectedInstance=") + kInstanceName,
  });
}

std::string instanceConfigText(const std::string& memory) {
  return crlfLines({
      "[General]",
      "ConfigVersion=1.3",
      "InstanceType=OneSix",
      std::string("name=") + kInstanceName,
      "iconKey=default",
      "OverrideMemory=true",
      "MinMemAlloc=1024",
      "MaxMemAlloc=" + memory,
      "AutomaticJava=true",
  });
}

namespace {

// The text as it stands between the quotes of a JSON string: a quote, a
// backslash or a control character in a version must not end the string.
std::string jsonStringBody(const std::string& text) {
  // The dump is the text with its quotes, so cutting the first and last character leaves the body:
  // 1"2 is dumped as "1\"2" and comes back as 1\"2. The replace handler puts a substitute
  // character for invalid UTF-8, where the default handler would throw.
  const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

// Refuses a version that Prism's line-based files could not hold as one value.
Status checkVersionFits(const char* component, const std::string& version) {
  if (version.find_first_of("\r\n") == std::string::npos) return {};
  return Error(
      format("в сборке указана недопустимая версия %s: %s", component, quote(version).c_str()));
}

}  // namespace

std::string mmcPackText(const std::string& rawGame, const std::string& rawNeoforge) {
  // Both versions are escaped before they are inserted, because the template puts the markers
  // between quotes. For 1.21.1 the text is unchanged, and "version": "%[1]s" becomes "version":
  // "1.21.1".
  const std::string game = jsonStringBody(rawGame), neoforge = jsonStringBody(rawNeoforge);
  // One pass, so that a version text is never itself searched for markers.
  constexpr std::string_view kGame = "%[1]s", kNeoForge = "%[2]s";
  std::string text;
  size_t pos = 0;
  while (pos < kMmcPackTemplate.size()) {
    const std::string_view rest = kMmcPackTemplate.substr(pos);
    if (startsWith(rest, kGame)) {
      text += game;
      pos += kGame.size();
    } else if (startsWith(rest, kNeoForge)) {
      text += neoforge;
      pos += kNeoForge.size();
    } else {
      // A character that starts no marker is copied alone, so a lone % passes through as it is.
      text += rest.front();
      ++pos;
    }
  }
  return text;
}

std::string memMBFor(uint64_t totalMiB) {
  // Zero means unknown and must be tested first, or it would fall under the smallest limit and
  // give 3072. The limits are exclusive: 6999 gives 3072, 7000 gives 4096, 11999 gives 4096 and
  // 12000 gives 6144. They lie below the round sizes 8192 and 12288, so a machine that reports
  // somewhat less than its nominal memory still gets the larger share.
  if (totalMiB == 0) return "6144";
  if (totalMiB < 7000) return "3072";
  if (totalMiB < 12000) return "4096";
  return "6144";
}

std::string memMB() { return memMBFor(totalRAMMB()); }

Status ensurePrismConfig(const Paths& paths) {
  const std::string path = joinPath(paths.Prism, "prismlauncher.cfg");
  // Existence alone decides; the content is not read, so an existing file keeps its memory value
  // even if memMB would now choose another.
  if (statPath(path)) return {};
  return writeFile(path, prismConfigText(memMB()), 0644);
}

Status EnsureInstance(const Paths& paths, const std::map<std::string, std::string>& versions) {
  const std::string neoforge = lookup(versions, "neoforge");
  // NeoForge has no default and is required, while a missing game version falls back to
  // kDefaultGameVersion below.
  if (neoforge.empty()) return Error("в сборке не указана версия NeoForge");
  std::string game = lookup(versions, "minecraft");
  if (game.empty()) game = kDefaultGameVersion;
  TRY(checkVersionFits("Minecraft", game));
  TRY(checkVersionFits("NeoForge", neoforge));

  TRY(createDirs(paths.MC));
  TRY(ensurePrismConfig(paths));

  const std::string instanceConfig = joinPath(paths.Instance, "instance.cfg");
  if (!statPath(instanceConfig)) {
    TRY(writeFile(instanceConfig, instanceConfigText(memMB()), 0644));
  }

  const std::string mmcPack = joinPath(paths.Instance, "mmc-pack.json");
  // When either version differs the whole file is replaced by the template, so components added to
  // the list since the last write are dropped.
  if (mmcPackNames(mmcPack, game, neoforge)) return {};
  return writeFile(mmcPack, mmcPackText(game, neoforge), 0644);
}

}  // namespace tv
