// The optional mods' part of a synchronisation, once its metafiles are
// resolved: the choices brought up to date with the pack, the player asked
// about the new ones, and the mods chosen on joined to the run's work.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "pack/formats.h"
#include "pack/job_list.h"
#include "pack/meta_phase.h"
#include "pack/optional_mods.h"
#include "pack/resolve_meta.h"

namespace tv {

struct ChoiceKeeping {
  std::string file;  // where the choices are kept; empty: nowhere
  AskChoicesFn ask;  // none: a new mod takes its default, not asked yet
};

// Before anything is downloaded. A choices file that cannot be written only
// costs the question again at the next run; the context's end while the
// player is asked fails the run.
Status applyOptionalChoices(const ContextPtr& ctx, const ChoiceKeeping& keeping,
                            OptionalChoices& choices, const indexToml& index,
                            const std::vector<metaTask>& resolved, HeldOptionals& held,
                            JobList& jobs, std::map<std::string, stateFile>& files);

}  // namespace tv
