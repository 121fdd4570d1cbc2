// The refresh of a pack's digests: every entry's hash in index.toml taken
// from its file again, then index.toml's digest written into pack.toml.
#pragma once

#include "base/error.h"
#include "pack_survey.h"

namespace tv::sign {

struct RefreshedPack {
  size_t entries = 0;  // entries of index.toml whose hash was rewritten
  bool pack = false;   // pack.toml's [index] hash was rewritten
};

// Rewrites the digests that the survey found stale, in place in each
// document's text (hash_rewrite.h), and checks with the launcher's
// decoders that the new texts say what the old ones said but the digests.
// Nothing is written while the survey holds a fault a refresh cannot mend.
// Each file is replaced whole (written beside it, then renamed over it):
// index.toml first, then pack.toml, so a failure leaves at worst a new
// index.toml beside the old pack.toml, which the check then refuses and a
// second refresh mends.
Result<RefreshedPack> refreshPack(const PackSurvey& survey);

}  // namespace tv::sign
