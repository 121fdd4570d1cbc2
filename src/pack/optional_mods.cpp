/*
 * Keeps the choices about optional mods as a map by metafile key, and turns it into JSON text and
 * back for the file on disk. askUnasked puts the open questions to the player and records the
 * answers, while updateChoices fits the map to what a run resolved. choicesMatchFiles and
 * withoutChosenOff compare the map with the table of installed files and change neither.
 */
#include "pack/optional_mods.h"

#include <set>

#include "base/file.h"
#include "net/json_read.h"

namespace tv {
namespace {

// Written into the file and required on reading: after a change of this number, files with the old
// one decode as no choices.
constexpr int kFormat = 1;

}  // namespace

std::string encodeOptionalChoices(const OptionalChoices& choices) {
  Json mods = Json::object();
  for (const auto& [key, choice] : choices) {
    mods[key] = Json{{"name", choice.Name},
                     {"description", choice.Description},
                     {"default", choice.Default},
                     {"on", choice.On},
                     {"asked", choice.Asked}};
  }
  const Json file = {{"format", kFormat}, {"mods", std::move(mods)}};
  // Names come from the pack: a byte that is not UTF-8 is written as U+FFFD.
  return file.dump(1, ' ', false, Json::error_handler_t::replace);
}

// Damage to the file as a whole gives an empty map; damage inside one entry loses that entry
// alone.
OptionalChoices decodeOptionalChoices(std::string_view text) {
  OptionalChoices choices;
  Result<Json> file = parseJSON(text);
  if (!file || !file->is_object()) return choices;
  const Json* format = jsonMember(*file, "format");
  const Json* mods = jsonMember(*file, "mods");
  if (!format || *format != kFormat || !mods || !mods->is_object()) return choices;
  for (const auto& [key, entry] : mods->items()) {
    OptionalChoice choice;
    JsonFields fields(entry);
    fields.read("name", choice.Name)
        .read("description", choice.Description)
        .read("default", choice.Default)
        .read("on", choice.On)
        .read("asked", choice.Asked);
    // A damaged entry is a mod not asked about yet, not a wrong choice.
    if (fields.status()) choices[key] = std::move(choice);
  }
  return choices;
}

OptionalChoices loadOptionalChoices(const std::string& path) {
  Result<std::string> text = readFileUpTo(path, kOptionalChoicesFileCap);
  if (!text) return {};
  return decodeOptionalChoices(*text);
}

Status saveOptionalChoices(const std::string& path, const OptionalChoices& choices) {
  return writeFileAtomic(path, encodeOptionalChoices(choices));
}

// False means that choices was left untouched: nobody to ask, or nothing open.
Result<bool> askUnasked(const ContextPtr& ctx, OptionalChoices& choices, const AskChoicesFn& ask) {
  if (!ask) return false;
  OptionalChoices question;
  for (const auto& [key, choice] : choices) {
    if (!choice.Asked) question[key] = choice;
  }
  if (question.empty()) return false;
  // An error returns from here before any choice is changed, so the same mods are still unasked
  // next time.
  const OptionalChoices answer = TRY(ask(ctx, question));
  for (const auto& [key, asked] : question) {
    OptionalChoice& choice = choices[key];
    // A mod missing from the answer keeps its On but counts as asked all the same; keys in the
    // answer that were not in the question are ignored.
    if (auto it = answer.find(key); it != answer.end()) choice.On = it->second.On;
    choice.Asked = true;
  }
  return true;
}

bool choicesMatchFiles(const OptionalChoices& choices,
                       const std::map<std::string, stateFile>& files) {
  for (const auto& [key, choice] : choices) {
    auto it = files.find(key);
    // A record with an empty Target counts as not installed, so it agrees with a choice that is
    // off and contradicts one that is on.
    const bool installed = it != files.end() && !it->second.Target.empty();
    if (installed != choice.On) return false;
  }
  return true;
}

std::optional<std::map<std::string, stateFile>> withoutChosenOff(
    const OptionalChoices& choices, const std::map<std::string, stateFile>& old) {
  std::optional<std::map<std::string, stateFile>> trimmed;
  for (const auto& [key, choice] : choices) {
    if (choice.On || old.count(key) == 0) continue;
    // The table is copied only at the first record to drop, which spares the copy in the usual
    // case; old itself is never altered.
    if (!trimmed) trimmed = old;
    trimmed->erase(key);
  }
  return trimmed;
}

void updateChoices(OptionalChoices& choices, const std::vector<std::string>& metafileKeys,
                   const std::vector<std::string>& resolvedKeys,
                   const std::map<std::string, OptionalMod>& resolvedOptional) {
  const std::set<std::string> inPack(metafileKeys.begin(), metafileKeys.end());
  // This goes by the pack's full list of metafiles, not by resolvedKeys: a mod whose metafile was
  // not resolved in this run keeps its choice unchanged.
  std::erase_if(choices, [&](const auto& member) { return inPack.count(member.first) == 0; });
  for (const std::string& key : resolvedKeys) {
    auto mod = resolvedOptional.find(key);
    if (mod == resolvedOptional.end()) {
      // Resolved and not optional: installed like any mod from now on.
      choices.erase(key);
      continue;
    }
    // An existing entry is left in place, so On and Asked survive while the texts and the default
    // are refreshed. If a known mod's default goes from true to false, its On stays as it was.
    auto [it, isNew] = choices.try_emplace(key);
    OptionalChoice& choice = it->second;
    choice.Name = mod->second.Name;
    choice.Description = mod->second.Description;
    choice.Default = mod->second.Default;
    if (isNew) choice.On = choice.Default;
  }
}

}  // namespace tv
