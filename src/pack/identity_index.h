// Spellings of keys or targets looked up by their identity (target.h). For
// a table of 100,000 files a set of the identities themselves held
// megabytes of short strings; this keeps a hash of each identity beside
// the spelling it came from, and compares identities only where two
// hashes meet.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tv {

class IdentityIndex {
 public:
  void reserve(size_t n) { entries_.reserve(n); }
  // The spelling must stay where it is while the index is used. Tags are
  // the caller's, e.g. an entry's place in the index.
  void add(std::string_view spelling, size_t tag);
  // Call once every spelling is added, before find and firstRepeat.
  void seal();

  // The smallest tag among the spellings with the identity of this one.
  [[nodiscard]] std::optional<size_t> find(std::string_view spelling) const;
  // The smallest tag whose identity a smaller tag has already.
  [[nodiscard]] std::optional<size_t> firstRepeat() const;

 private:
  struct Entry {
    size_t hash;
    size_t tag;
    std::string_view spelling;
  };
  std::vector<Entry> entries_;  // by hash, then tag, once sealed
};

}  // namespace tv
