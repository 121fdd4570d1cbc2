#include "hash_rewrite.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>

#include "base/text.h"
#include "pack/toml_document.h"

namespace tv::sign {
namespace {

// One piece of the text replaced: length bytes at offset become text.
struct Splice {
  size_t offset = 0;
  size_t length = 0;
  std::string text;
};

// Byte offsets of the parser's source positions: lines are counted by
// "\n", columns by code point from 1, and a leading byte order mark is
// not counted.
class Offsets {
 public:
  explicit Offsets(std::string_view text) : text_(text) {
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    lineStarts_.push_back(start);
    for (size_t i = start; i < text.size(); ++i) {
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }
  }

  std::optional<size_t> of(const toml::source_position& position) const {
    if (position.line == 0 || position.line > lineStarts_.size()) return std::nullopt;
    size_t at = lineStarts_[position.line - 1];
    for (uint32_t column = 1; column < position.column; ++column) {
      if (at >= text_.size() || text_[at] == '\n') return std::nullopt;
      ++at;
      while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
  }

 private:
  std::string_view text_;
  std::vector<size_t> lineStarts_;
};

// The length of the one-line string at offset, quotes included; none for
// a multi-line string or anything else.
std::optional<size_t> stringLength(std::string_view text, size_t offset) {
  if (offset >= text.size()) return std::nullopt;
  const char quote = text[offset];
  if (quote != '"' && quote != '\'') return std::nullopt;
  if (text.substr(offset, 3) == std::string(3, quote)) return std::nullopt;
  for (size_t i = offset + 1; i < text.size() && text[i] != '\n'; ++i) {
    if (quote == '"' && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i + 1 - offset;
    }
  }
  return std::nullopt;
}

// Where the one-line string value of node is in the text.
Result<Splice> stringAt(const Offsets& offsets, std::string_view text, const toml::node& node,
                        std::string_view where, std::string_view key) {
  const std::optional<size_t> offset = offsets.of(node.source().begin);
  const std::optional<size_t> length = offset ? stringLength(text, *offset) : std::nullopt;
  if (!node.is_string() || !length) {
    return Error(format("%.*s: строка %u: %.*s не записан строкой в одну строку",
                        static_cast<int>(where.size()), where.data(), node.source().begin.line,
                        static_cast<int>(key.size()), key.data()));
  }
  return Splice{*offset, *length, {}};
}

// The splice that gives table the hash: its own value replaced in its own
// quotes, else a new key after the first anchor key the table has.
Result<Splice> hashSplice(const Offsets& offsets, std::string_view text, const toml::table& table,
                          std::initializer_list<std::string_view> anchors, std::string_view hash,
                          std::string_view where) {
  if (const toml::node* old = table.get("hash")) {
    Splice value = TRY(stringAt(offsets, text, *old, where, "hash"));
    const char quote = text[value.offset];
    value.text = quote + std::string(hash) + quote;
    return value;
  }
  const std::string entry = "hash = \"" + std::string(hash) + "\"";
  for (std::string_view anchor : anchors) {
    const toml::node* node = table.get(anchor);
    if (!node) continue;
    const Splice value = TRY(stringAt(offsets, text, *node, where, anchor));
    const size_t after = value.offset + value.length;
    if (table.is_inline()) return Splice{after, 0, ", " + entry};
    // A line of a table holds one key, so the new one goes after the
    // anchor's line, a comment at its end staying where it was.
    size_t lineEnd = text.find('\n', after);
    if (lineEnd == std::string_view::npos) return Splice{text.size(), 0, "\n" + entry};
    const bool crlf = lineEnd > after && text[lineEnd - 1] == '\r';
    if (crlf) --lineEnd;
    return Splice{lineEnd, 0, (crlf ? "\r\n" : "\n") + entry};
  }
  return Error(
      format("%.*s: нет hash и некуда его вписать", static_cast<int>(where.size()), where.data()));
}

std::string applied(std::string_view text, std::vector<Splice> splices) {
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.offset < b.offset; });
  std::string out;
  out.reserve(text.size() + splices.size() * 8);
  size_t done = 0;
  for (const Splice& s : splices) {
    out.append(text.substr(done, s.offset - done));
    out += s.text;
    done = s.offset + s.length;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace

Result<std::string> withEntryHashes(std::string_view indexText,
                                    const std::vector<std::string>& hashes) {
  const toml::table root = TRY_WRAP(parseTomlDocument(indexText), "index.toml");
  const toml::array* files = root["files"].as_array();
  const size_t count = files ? files->size() : 0;
  if (count != hashes.size())
    return Error(format("index.toml: записей %zu, а хешей %zu", count, hashes.size()));
  const Offsets offsets(indexText);
  std::vector<Splice> splices;
  for (size_t i = 0; i < count; ++i) {
    if (hashes[i].empty()) continue;
    const toml::table* entry = (*files)[i].as_table();
    const std::string where = format("index.toml: запись %zu", i + 1);
    if (!entry) return Error(where + ": не таблица");
    splices.push_back(TRY(hashSplice(offsets, indexText, *entry, {"file"}, hashes[i], where)));
  }
  return applied(indexText, std::move(splices));
}

Result<std::string> withIndexHash(std::string_view packText, std::string_view hash) {
  const toml::table root = TRY_WRAP(parseTomlDocument(packText), "pack.toml");
  const toml::table* index = root["index"].as_table();
  if (!index) return Error("pack.toml: нет index");
  const Offsets offsets(packText);
  Splice splice =
      TRY(hashSplice(offsets, packText, *index, {"hash-format", "file"}, hash, "pack.toml: index"));
  return applied(packText, {std::move(splice)});
}

}  // namespace tv::sign
