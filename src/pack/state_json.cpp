#include "pack/state_json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "base/text.h"

namespace tv {
namespace {

// Deeper nesting than this in a member the state does not know is a fault.
constexpr int kMaxDepth = 256;

// Which of the keys that name one field is read, as jsonMember picks it from
// a parsed object: the exact key over any other; else, among spellings in
// another letter case, the one that sorts first byte by byte (the order of a
// parsed object's members); of a repeated key, the last value.
class KeyChoice {
 public:
  explicit KeyChoice(std::string_view wanted) : wanted_(wanted) {}

  // The length first: most keys are asked about fields they do not name.
  bool names(std::string_view key) const {
    return key.size() == wanted_.size() && equalFoldASCII(key, wanted_);
  }

  // key names the field; true when it takes the field over from the keys before it.
  bool wins(std::string_view key) {
    if (key == wanted_) {
      exactChosen_ = true;
      return true;
    }
    if (exactChosen_ || (otherChosen_ && *otherChosen_ < key)) return false;
    otherChosen_ = std::string(key);
    return true;
  }

 private:
  std::string_view wanted_;
  bool exactChosen_ = false;
  // The winning spelling in another letter case, kept only for such keys:
  // nearly every key is the exact one.
  std::optional<std::string> otherChosen_;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void state(packState& out) {
    KeyChoice packVersion("pack_version"), indexHash("index_hash"), versionsKey("versions"),
        filesKey("files");
    auto asText = [&](std::string& f) { return text(f); };
    if (!object([&](std::string_view key) {
          if (packVersion.names(key)) return field(packVersion, key, out.PackVersion, asText);
          if (indexHash.names(key)) return field(indexHash, key, out.IndexHash, asText);
          if (versionsKey.names(key))
            return field(versionsKey, key, out.Versions, [&](auto& f) { return versions(f); });
          if (filesKey.names(key))
            return field(filesKey, key, out.Files, [&](auto& f) { return files(f); });
          return skipValue(0);
        })) {
      return;
    }
  }

 private:
  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool peek(char c) {
    space();
    return p_ < end_ && *p_ == c;
  }
  bool eat(char c) {
    if (!peek(c)) return false;
    ++p_;
    return true;
  }
  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  // What reading a member's value came to. A null is taken as the empty
  // value; a value of the wrong type is skipped, as if the member were not
  // there; at a fault what was read so far is kept.
  enum class Outcome { Taken, Skipped, Fault };

  // The value of a key that names out, put into out when the key wins it.
  template <class Field, class Read>
  bool field(KeyChoice& choice, std::string_view key, Field& out, Read read) {
    Field value{};
    const Outcome got = read(value);
    if (got != Outcome::Skipped && choice.wins(key)) out = std::move(value);
    return got != Outcome::Fault;
  }

  Outcome null() { return literal("null") ? Outcome::Taken : Outcome::Fault; }
  Outcome skipped() { return skipValue(0) ? Outcome::Skipped : Outcome::Fault; }

  // An object whose members are handed to member(key), which reads the value.
  // False at a syntax fault; a value that is no object is skipped.
  template <class Member>
  bool object(Member&& member) {
    if (!peek('{')) return skipValue(0);
    ++p_;
    if (eat('}')) return true;
    std::string key;
    do {
      space();
      if (!string(key) || !eat(':') || !member(std::string_view(key))) return false;
    } while (eat(','));
    return eat('}');
  }

  Outcome text(std::string& out) {
    if (peek('"')) return string(out) ? Outcome::Taken : Outcome::Fault;
    if (peek('n')) return null();
    return skipped();
  }

  Outcome integer(int64_t& out) {
    if (peek('n')) return null();
    const char* start = p_;
    if (!number()) return skipped();
    // Only a plain integer that fits; anything else leaves the field.
    std::string_view digits(start, p_ - start);
    if (std::any_of(digits.begin(), digits.end(),
                    [](char c) { return c == '.' || c == 'e' || c == 'E'; }))
      return Outcome::Skipped;
    const bool negative = digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    uint64_t value = 0;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (char c : digits) {
      const uint64_t digit = uint64_t(c - '0');
      if (value > (limit - digit) / 10) return Outcome::Skipped;
      value = value * 10 + digit;
    }
    out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return Outcome::Taken;
  }

  Outcome versions(std::optional<std::map<std::string, std::string>>& out) {
    if (peek('n')) return null();  // out is empty already
    if (!peek('{')) return skipped();
    auto& table = out.emplace();
    return taken(object([&](std::string_view key) {
      if (!peek('"')) return skipValue(0);
      std::string value;
      if (!string(value)) return false;
      table[std::string(key)] = std::move(value);
      return true;
    }));
  }

  Outcome files(std::map<std::string, stateFile>& out) {
    if (peek('n')) return null();
    if (!peek('{')) return skipped();
    return taken(object([&](std::string_view key) {
      if (!peek('{')) return skipValue(0);
      stateFile entry;
      KeyChoice indexHash("index_hash"), target("target"), size("size"), mtime("mtime");
      auto asText = [&](std::string& f) { return text(f); };
      auto asInteger = [&](int64_t& f) { return integer(f); };
      if (!object([&](std::string_view name) {
            if (indexHash.names(name)) return field(indexHash, name, entry.IndexHash, asText);
            if (target.names(name)) return field(target, name, entry.Target, asText);
            if (size.names(name)) return field(size, name, entry.Size, asInteger);
            if (mtime.names(name)) return field(mtime, name, entry.ModTime, asInteger);
            return skipValue(0);
          }))
        return false;
      // The state is written in key order: each entry then goes in at the
      // end without a search through the table. A key repeated or out of
      // order takes the search, and the last value of a key stands.
      if (out.empty() || out.rbegin()->first < key) {
        out.emplace_hint(out.end(), key, std::move(entry));
      } else {
        out.insert_or_assign(std::string(key), std::move(entry));
      }
      return true;
    }));
  }

  static Outcome taken(bool read) { return read ? Outcome::Taken : Outcome::Fault; }

  static void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }

  bool hex4(uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= uint32_t(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  // Whether one of the eight bytes at p ends a string's plain run: a quote,
  // a backslash or a control character. Eight at a time, since the strings
  // of a state (keys, digests, targets) are long and this is most of their
  // reading.
  static bool endsRun(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    // Not zero when some byte of word is below n (n at most 0x80): exact for
    // "any", though a place past the first such byte may be marked wrongly.
    auto below = [](uint64_t word, uint64_t n) { return (word - kOnes * n) & ~word & kHighs; };
    return (below(bytes ^ (kOnes * '"'), 1) | below(bytes ^ (kOnes * '\\'), 1) |
            below(bytes, 0x20)) != 0;
  }

  // A string at p_ (which must be at its opening quote), escapes decoded; a
  // lone surrogate becomes U+FFFD.
  bool string(std::string& out) {
    out.clear();
    if (p_ >= end_ || *p_ != '"') return false;
    ++p_;
    for (;;) {
      const char* run = p_;
      while (end_ - p_ >= 8 && !endsRun(p_)) p_ += 8;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
        ++p_;
      out.append(run, p_ - run);
      if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_++ == '"') return true;
      if (p_ >= end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t c = 0;
          if (!hex4(c)) return false;
          if (c >= 0xD800 && c <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* back = p_;
            p_ += 2;
            uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            } else {
              p_ = back;  // the next escape stands for itself
              c = 0xFFFD;
            }
          } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
          }
          appendUtf8(out, c);
          break;
        }
        default:
          return false;
      }
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    auto digits = [&] {
      const char* start = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ > start;
    };
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    return true;
  }

  bool skipValue(int depth) {
    if (depth > kMaxDepth) return false;
    space();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '"': {
        std::string ignored;
        return string(ignored);
      }
      case '{': {
        ++p_;
        if (eat('}')) return true;
        std::string key;
        do {
          space();
          if (!string(key) || !eat(':') || !skipValue(depth + 1)) return false;
        } while (eat(','));
        return eat('}');
      }
      case '[': {
        ++p_;
        if (eat(']')) return true;
        do {
          if (!skipValue(depth + 1)) return false;
        } while (eat(','));
        return eat(']');
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  const char* p_;
  const char* end_;
};

}  // namespace

packState readStateJSON(std::string_view text) {
  packState state;
  Reader(text).state(state);
  return state;
}

}  // namespace tv
