#include "pack/identity_index.h"

#include <algorithm>
#include <functional>
#include <string>

#include "pack/target.h"

namespace tv {
namespace {

size_t hashOf(std::string_view identity) { return std::hash<std::string_view>{}(identity); }

}  // namespace

void identityIndex::add(std::string_view spelling, size_t tag) {
  entries_.push_back(entry{hashOf(targetIdentity(spelling)), tag, spelling});
}

void identityIndex::seal() {
  std::sort(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.tag < b.tag;
  });
}

std::optional<size_t> identityIndex::find(std::string_view spelling) const {
  const std::string identity = targetIdentity(spelling);
  const size_t hash = hashOf(identity);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hash,
                             [](const entry& e, size_t h) { return e.hash < h; });
  for (; it != entries_.end() && it->hash == hash; ++it) {
    if (targetIdentity(it->spelling) == identity) return it->tag;
  }
  return std::nullopt;
}

std::optional<size_t> identityIndex::firstRepeat() const {
  std::optional<size_t> first;
  for (size_t run = 0; run < entries_.size();) {
    size_t end = run + 1;
    while (end < entries_.size() && entries_[end].hash == entries_[run].hash) ++end;
    // Within one hash, tags ascend: a later entry repeats an earlier one
    // when their identities are the same, not only their hashes.
    for (size_t later = run + 1; later < end; ++later) {
      if (first && entries_[later].tag >= *first) break;
      const std::string identity = targetIdentity(entries_[later].spelling);
      for (size_t earlier = run; earlier < later; ++earlier) {
        if (targetIdentity(entries_[earlier].spelling) == identity) {
          first = entries_[later].tag;
          break;
        }
      }
      if (first && *first == entries_[later].tag) break;
    }
    run = end;
  }
  return first;
}

}  // namespace tv
