/*
 * Joins the held outcomes of optional mods to the run's work: the choices are brought up to date
 * and asked about first, and then each outcome whose choice is on adds its download and its file
 * entry.
 */
#include "pack/optional_sync.h"

namespace tv {

Status applyOptionalChoices(const ContextPtr& ctx, const ChoiceKeeping& keeping,
                            OptionalChoices& choices, const indexToml& index,
                            const std::vector<metaTask>& resolved, HeldOptionals& held,
                            JobList& jobs, std::map<std::string, stateFile>& files) {
  // Compared after the asking, so that choices left as they were are not written again.
  const OptionalChoices before = choices;
  std::vector<std::string> metafileKeys, resolvedKeys;
  for (const IndexFile& entry : index.Files) {
    if (entry.Metafile) metafileKeys.push_back(entryKey(entry));
  }
  resolvedKeys.reserve(resolved.size());
  for (const metaTask& task : resolved) resolvedKeys.push_back(task.key);
  std::map<std::string, OptionalMod> optional;
  for (const auto& [key, outcome] : held) optional[key] = *outcome.optional;

  updateChoices(choices, metafileKeys, resolvedKeys, optional);
  TRY(askUnasked(ctx, choices, keeping.ask));
  if (choices != before && !keeping.file.empty()) (void)saveOptionalChoices(keeping.file, choices);

  for (auto& [key, outcome] : held) {
    auto choice = choices.find(key);
    // A key without a choice counts as off and adds neither a job nor a file entry.
    if (choice == choices.end() || !choice->second.On) continue;
    if (outcome.download) jobs.push_back(*outcome.download);
    if (outcome.entry) files[key] = std::move(*outcome.entry);
  }
  return {};
}

}  // namespace tv
