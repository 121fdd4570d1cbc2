// Reading the state file's JSON straight into its records, in one pass and
// without building a document tree: the up-to-date check of a large pack
// reads it at every start, and a tree of a few thousand entries costs more
// than everything else that check does.
#pragma once

#include <string_view>

#include "pack/state.h"

namespace tv {

// Any JSON text. Keys match in any letter case and, where several name one
// field, the one that jsonMember would pick is read; unknown keys and members
// of the wrong type are skipped, and at a syntax fault the reading stops:
// what was read before it stays.
packState readStateJSON(std::string_view text);

}  // namespace tv
