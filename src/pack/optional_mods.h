// The player's choices among a pack's optional mods (metafiles whose
// option.optional is true): kept in the data folder by metafile key, asked
// for once per mod, and applied to every later synchronisation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "pack/state.h"

namespace tv {

inline constexpr const char* kOptionalChoicesFileName = "optional-mods.json";
// A pack's choices take a few hundred bytes each; a larger file is none.
inline constexpr int64_t kOptionalChoicesFileCap = int64_t{1} << 20;

struct OptionalChoice {
  std::string Name;         // the metafile's name, else its file name
  std::string Description;  // option.description
  bool Default = false;     // option.default
  bool On = false;          // the mod is to be installed
  // The player has chosen. Until then On is the default, and the next run
  // that can ask the player does.
  bool Asked = false;

  bool operator==(const OptionalChoice&) const = default;
};

using OptionalChoices = std::map<std::string, OptionalChoice>;  // by metafile key

// Never fails: a missing, unreadable, too large or damaged file holds no choices.
OptionalChoices loadOptionalChoices(const std::string& path);
// Written atomically: a reader finds the old choices or the new ones.
Status saveOptionalChoices(const std::string& path, const OptionalChoices& choices);
std::string encodeOptionalChoices(const OptionalChoices& choices);
OptionalChoices decodeOptionalChoices(std::string_view text);

// Asks the player about the mods given, each box starting as its On says,
// and waits for the answer: the same mods with On as the player left it.
// Runs on the synchronisation's task; the context's end is its error.
using AskChoicesFn =
    std::function<Result<OptionalChoices>(const ContextPtr& ctx, const OptionalChoices& ask)>;

// Asks about every choice not asked yet, when there is someone to ask; the
// answers are taken as the player's. True when a choice changed.
Result<bool> askUnasked(const ContextPtr& ctx, OptionalChoices& choices, const AskChoicesFn& ask);

// The state a run left agrees with the choices: every mod chosen on is
// installed and no mod chosen off is. A choice made since then fails this,
// and so the quick test.
bool choicesMatchFiles(const OptionalChoices& choices,
                       const std::map<std::string, stateFile>& files);

// The old table for the plan: without the records of mods chosen off, so
// that their metafiles are resolved again (one may no longer be optional)
// and their files, recorded in the real old table only, are removed as
// dropped. Null when there is no such record and the old table serves.
std::optional<std::map<std::string, stateFile>> withoutChosenOff(
    const OptionalChoices& choices, const std::map<std::string, stateFile>& old);

// What a run learnt of each optional mod whose metafile it resolved.
struct OptionalMod {
  std::string Name;
  std::string Description;
  bool Default = false;
};

// The choices brought up to date with the pack: a mod that left the pack
// (metafileKeys no longer has it) is forgotten, and so is one resolved
// without being optional; a resolved optional mod takes its name,
// description and default from its metafile, and a new one starts at its
// default, not asked yet.
void updateChoices(OptionalChoices& choices, const std::vector<std::string>& metafileKeys,
                   const std::vector<std::string>& resolvedKeys,
                   const std::map<std::string, OptionalMod>& resolvedOptional);

}  // namespace tv
