#include "pack/identity_index.h"

#include <algorithm>
#include <functional>
#include <string>

#include "pack/target.h"

namespace tv {
namespace {

size_t hashOf(std::string_view identity) { return std::hash<std::string_view>{}(identity); }

// A spelling that is its own identity: ASCII without capitals, backslashes
// or control characters, and already in the normal form (no empty, "." or
// ".." element, nothing before the first or after the last name). Keys and
// targets mostly are, and their identity then needs no text of its own.
bool isOwnIdentity(std::string_view spelling) {
  if (spelling.empty()) return false;
  for (size_t start = 0;;) {
    const size_t end = std::min(spelling.find('/', start), spelling.size());
    const std::string_view name = spelling.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
      if (c < 0x20 || c >= 0x7F || (c >= 'A' && c <= 'Z') || c == '\\') return false;
    }
    if (end == spelling.size()) return true;
    start = end + 1;
  }
}

// The identity of a spelling, made only when it is not the spelling itself.
class IdentityOf {
 public:
  explicit IdentityOf(std::string_view spelling) {
    if (isOwnIdentity(spelling)) {
      view_ = spelling;
    } else {
      made_ = targetIdentity(spelling);
      view_ = made_;
    }
  }
  IdentityOf(const IdentityOf&) = delete;
  IdentityOf& operator=(const IdentityOf&) = delete;

  [[nodiscard]] std::string_view view() const { return view_; }

 private:
  std::string made_;
  std::string_view view_;
};

}  // namespace

void IdentityIndex::add(std::string_view spelling, size_t tag) {
  entries_.push_back(Entry{hashOf(IdentityOf(spelling).view()), tag, spelling});
}

void IdentityIndex::seal() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.tag < b.tag;
  });
}

std::optional<size_t> IdentityIndex::find(std::string_view spelling) const {
  const IdentityOf identity(spelling);
  const size_t hash = hashOf(identity.view());
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hash,
                             [](const Entry& e, size_t h) { return e.hash < h; });
  for (; it != entries_.end() && it->hash == hash; ++it) {
    if (IdentityOf(it->spelling).view() == identity.view()) return it->tag;
  }
  return std::nullopt;
}

std::optional<size_t> IdentityIndex::firstRepeat() const {
  std::optional<size_t> first;
  for (size_t run = 0; run < entries_.size();) {
    size_t end = run + 1;
    while (end < entries_.size() && entries_[end].hash == entries_[run].hash) ++end;
    // Within one hash, tags ascend: a later entry repeats an earlier one
    // when their identities are the same, not only their hashes.
    for (size_t later = run + 1; later < end; ++later) {
      if (first && entries_[later].tag >= *first) break;
      const IdentityOf identity(entries_[later].spelling);
      for (size_t earlier = run; earlier < later; ++earlier) {
        if (IdentityOf(entries_[earlier].spelling).view() == identity.view()) {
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
