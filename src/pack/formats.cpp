#include "pack/formats.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include <toml++/toml.h>

#include "base/path.h"
#include "base/text.h"
#include "pack/toml_document.h"

namespace tv {
namespace {

const char* typeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::none:
      return "пусто";
    case toml::node_type::table:
      return "таблица";
    case toml::node_type::array:
      return "массив";
    case toml::node_type::string:
      return "строка";
    case toml::node_type::integer:
      return "целое число";
    case toml::node_type::floating_point:
      return "дробное число";
    case toml::node_type::boolean:
      return "логическое значение";
    case toml::node_type::date:
      return "дата";
    case toml::node_type::time:
      return "время";
    case toml::node_type::date_time:
      return "дата и время";
  }
  return "?";
}

Error typeError(const toml::node& node, std::string_view where, toml::node_type want) {
  return Error(format("строка %u: %.*s: ожидается %s, а не %s", node.source().begin.line,
                      static_cast<int>(where.size()), where.data(), typeName(want),
                      typeName(node.type())));
}

std::string joinKey(std::string_view prefix, std::string_view key) {
  if (prefix.empty()) return std::string(key);
  return std::string(prefix) + "." + std::string(key);
}

// Copies the value under key into out when it is there; a value of another
// type fails the document.
Status readText(const toml::table& table, std::string_view prefix, std::string_view key,
                std::string& out) {
  const toml::node* node = table.get(key);
  if (!node) return {};
  if (!node->is_string()) return typeError(*node, joinKey(prefix, key), toml::node_type::string);
  out = node->as_string()->get();
  return {};
}

Status readBool(const toml::table& table, std::string_view prefix, std::string_view key,
                bool& out) {
  const toml::node* node = table.get(key);
  if (!node) return {};
  if (!node->is_boolean()) return typeError(*node, joinKey(prefix, key), toml::node_type::boolean);
  out = node->as_boolean()->get();
  return {};
}

Status readInteger(const toml::table& table, std::string_view prefix, std::string_view key,
                   int64_t& out) {
  const toml::node* node = table.get(key);
  if (!node) return {};
  if (!node->is_integer()) return typeError(*node, joinKey(prefix, key), toml::node_type::integer);
  out = node->as_integer()->get();
  return {};
}

// The sub-table under key; null when missing.
Result<const toml::table*> readTable(const toml::table& table, std::string_view prefix,
                                     std::string_view key) {
  const toml::node* node = table.get(key);
  if (!node) return static_cast<const toml::table*>(nullptr);
  if (!node->is_table()) return typeError(*node, joinKey(prefix, key), toml::node_type::table);
  return node->as_table();
}

Status readIndexFile(const toml::table& table, std::string_view where, IndexFile& out) {
  TRY(readText(table, where, "file", out.File));
  TRY(readText(table, where, "hash", out.Hash));
  TRY(readText(table, where, "hash-format", out.HashFormat));
  TRY(readBool(table, where, "metafile", out.Metafile));
  TRY(readBool(table, where, "preserve", out.Preserve));
  TRY(readText(table, where, "alias", out.Alias));
  return {};
}

// index.toml cut where a cut is certainly harmless: the text before the
// first line that is exactly "[[files]]", then runs of such headers, each
// with the key lines under it. Empty when the document does not have that
// plain shape: a multi-line string could hold a header-like line, and any
// other line starting with "[" after the first header could be another
// table, a continued array or a header written another way, all of which
// only the whole document can judge.
struct IndexPieces {
  std::string_view Head;
  std::vector<std::string_view> Runs;
  size_t Entries = 0;
};

constexpr std::string_view kFilesHeader = "[[files]]";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
std::optional<IndexPieces> cutIndex(std::string_view text, size_t runBytes) {
  if (text.find(R"(""")") != std::string_view::npos) return std::nullopt;
  if (text.find("'''") != std::string_view::npos) return std::nullopt;

  IndexPieces pieces;
  size_t runStart = std::string_view::npos;  // npos while still in the head
  size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (pos < text.size()) {
    const size_t newline = text.find('\n', pos);
    const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (line == kFilesHeader) {
      if (runStart == std::string_view::npos) {
        pieces.Head = text.substr(0, pos);
        runStart = pos;
      } else if (pos - runStart >= runBytes) {
        pieces.Runs.push_back(text.substr(runStart, pos - runStart));
        runStart = pos;
      }
      ++pieces.Entries;
    } else if (runStart != std::string_view::npos) {
      const size_t first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line[first] == '[') return std::nullopt;
    }
    pos = end;
  }
  if (runStart == std::string_view::npos) return std::nullopt;
  pieces.Runs.push_back(text.substr(runStart));
  return pieces;
}

// A run of entries read without the TOML reader when every line is written
// in the plainest way: exactly "[[files]]", or a bare key, "=" and a value
// that is true, false or text of printable ASCII without a quote or a
// backslash (blanks and tabs around them), or nothing. Such a run means to
// the reader exactly what is read here. Any other line (a comment, an
// escape, another type, a letter outside ASCII, a key given twice, a
// wrong type for a known key) leaves the run to the reader: false, with
// out as it was. The reader builds a tree for every entry, which for an
// index of thousands of entries is most of a pack update's decoding
// (bench/wine and update_bench time it); this builds none.
class PlainRun {
 public:
  explicit PlainRun(std::vector<IndexFile>& out) : out_(out), before_(out.size()) {}

  bool read(std::string_view run) {
    for (size_t pos = 0; pos < run.size();) {
      const size_t newline = run.find('\n', pos);
      const size_t end = newline == std::string_view::npos ? run.size() : newline + 1;
      std::string_view line = run.substr(pos, end - pos);
      pos = end;
      // A carriage return only ends a line before a line feed.
      if (line.ends_with('\n')) {
        line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
      }
      if (!readLine(line)) {
        out_.resize(before_);
        return false;
      }
    }
    return true;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  static bool isBareKey(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  }
  static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
  }

  bool readLine(std::string_view line) {
    if (line == kFilesHeader) {
      out_.emplace_back();
      seen_.clear();
      return true;
    }
    line = trimmed(line);
    if (line.empty()) return true;
    if (out_.size() == before_) return false;  // a key before any header

    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key.empty() || !std::all_of(key.begin(), key.end(), isBareKey)) return false;
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) return false;
    seen_.push_back(key);

    std::optional<bool> flag;
    std::optional<std::string_view> text;
    if (value == "true" || value == "false") {
      flag = value == "true";
    } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      text = value.substr(1, value.size() - 2);
      if (!isPlainASCII(*text)) return false;
    } else {
      return false;
    }

    IndexFile& entry = out_.back();
    if (key == "metafile" || key == "preserve") {
      if (!flag) return false;
      (key == "metafile" ? entry.Metafile : entry.Preserve) = *flag;
    } else if (key == "file" || key == "hash" || key == "hash-format" || key == "alias") {
      if (!text) return false;
      std::string& field = key == "file"          ? entry.File
                           : key == "hash"        ? entry.Hash
                           : key == "hash-format" ? entry.HashFormat
                                                  : entry.Alias;
      field = *text;
    }
    return true;
  }

  std::vector<IndexFile>& out_;
  const size_t before_;
  std::vector<std::string_view> seen_;  // the keys of the entry being read
};

// The index decoded one piece at a time, so that only one piece's tree is
// held at once. Empty when the document cannot be cut or any piece fails:
// the caller then decodes the whole document, whose error is the one to
// show (its lines and entry numbers are the document's own).
std::optional<indexToml> decodeIndexInPieces(std::string_view text, size_t runBytes) {
  const std::optional<IndexPieces> pieces = cutIndex(text, runBytes);
  if (!pieces) return std::nullopt;

  indexToml index;
  {
    auto head = parseTomlDocument(pieces->Head);
    if (!head.ok() || head->contains("files")) return std::nullopt;
    if (!readText(*head, "", "hash-format", index.HashFormat).ok()) return std::nullopt;
  }
  index.Files.reserve(pieces->Entries);
  for (const std::string_view run : pieces->Runs) {
    if (PlainRun(index.Files).read(run)) continue;
    auto root = parseTomlDocument(run);
    if (!root.ok()) return std::nullopt;
    const toml::array* list = root->get_as<toml::array>("files");
    if (!list || root->size() != 1) return std::nullopt;
    for (const toml::node& item : *list) {
      const toml::table* table = item.as_table();
      if (!table) return std::nullopt;
      IndexFile entry;
      if (!readIndexFile(*table, "", entry).ok()) return std::nullopt;
      index.Files.push_back(std::move(entry));
    }
  }
  if (index.Files.size() != pieces->Entries) return std::nullopt;
  return index;
}

// The optional mod's table of a metafile; none leaves the mod required.
Status readMetaOption(const toml::table& root, metaToml::option& out) {
  const toml::table* option = TRY(readTable(root, "", "option"));
  if (!option) return {};
  TRY(readBool(*option, "option", "optional", out.Optional));
  TRY(readBool(*option, "option", "default", out.Default));
  TRY(readText(*option, "option", "description", out.Description));
  return {};
}

}  // namespace

Result<packToml> decodePackToml(std::string_view text) {
  const toml::table root = TRY(parseTomlDocument(text));
  packToml pack;
  TRY(readText(root, "", "name", pack.Name));
  TRY(readText(root, "", "version", pack.Version));

  const toml::table* index = TRY(readTable(root, "", "index"));
  if (index) {
    TRY(readText(*index, "index", "file", pack.Index.File));
    TRY(readText(*index, "index", "hash-format", pack.Index.HashFormat));
    TRY(readText(*index, "index", "hash", pack.Index.Hash));
  }

  const toml::table* versions = TRY(readTable(root, "", "versions"));
  if (versions) {
    auto& table = pack.Versions.emplace();
    for (const auto& [key, node] : *versions) {
      const std::string name(key.str());
      if (!node.is_string())
        return typeError(node, joinKey("versions", name), toml::node_type::string);
      table[name] = node.as_string()->get();
    }
  }
  return pack;
}

Result<indexToml> decodeIndexTomlAtOnce(std::string_view text) {
  const toml::table root = TRY(parseTomlDocument(text));
  indexToml index;
  TRY(readText(root, "", "hash-format", index.HashFormat));

  const toml::node* files = root.get("files");
  if (files) {
    if (!files->is_array()) return typeError(*files, "files", toml::node_type::array);
    const toml::array& list = *files->as_array();
    index.Files.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = format("files[%zu]", i);
      const toml::node& item = list[i];
      if (!item.is_table()) return typeError(item, where, toml::node_type::table);
      IndexFile entry;
      TRY(readIndexFile(*item.as_table(), where, entry));
      index.Files.push_back(std::move(entry));
    }
  }
  return index;
}

Result<indexToml> decodeIndexToml(std::string_view text, size_t runBytes) {
  if (auto index = decodeIndexInPieces(text, runBytes)) return std::move(*index);
  return decodeIndexTomlAtOnce(text);
}

namespace {

// [update.curseforge]: the ids that name a file taken from CurseForge.
Status readCurseForgeUpdate(const toml::table& root, metaToml& meta) {
  const toml::table* update = TRY(readTable(root, "", "update"));
  if (!update) return {};
  const toml::table* curseforge = TRY(readTable(*update, "update", "curseforge"));
  if (!curseforge) return {};
  TRY(readInteger(*curseforge, "update.curseforge", "file-id", meta.Update.CurseForge.FileID));
  TRY(readInteger(*curseforge, "update.curseforge", "project-id",
                  meta.Update.CurseForge.ProjectID));
  return {};
}

}  // namespace

bool metaToml::fromCurseForge() const {
  return equalFoldASCII(Download.Mode, "metadata:curseforge");
}

bool metaToml::namesASource() const {
  return fromCurseForge() ? Update.CurseForge.FileID > 0 : !Download.URL.empty();
}

Result<metaToml> decodeMetaToml(std::string_view text) {
  const toml::table root = TRY(parseTomlDocument(text));
  metaToml meta;
  TRY(readText(root, "", "name", meta.Name));
  TRY(readText(root, "", "filename", meta.Filename));
  TRY(readText(root, "", "side", meta.Side));

  const toml::table* download = TRY(readTable(root, "", "download"));
  if (download) {
    const toml::table& table = *download;
    TRY(readText(table, "download", "url", meta.Download.URL));
    TRY(readText(table, "download", "hash-format", meta.Download.HashFormat));
    TRY(readText(table, "download", "hash", meta.Download.Hash));
    TRY(readText(table, "download", "mode", meta.Download.Mode));
  }
  TRY(readMetaOption(root, meta.Option));
  TRY(readCurseForgeUpdate(root, meta));
  return meta;
}

std::string entryKey(const IndexFile& entry) { return replaceAll(entry.File, "\\", "/"); }

std::string entryFormat(const indexToml& index, const IndexFile& entry) {
  return entry.HashFormat.empty() ? index.HashFormat : entry.HashFormat;
}

std::string plainTarget(const IndexFile& entry) {
  return entry.Alias.empty() ? entryKey(entry) : entry.Alias;
}

std::string metaTarget(std::string_view key, std::string_view filename) {
  const size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return cleanSlashPath(filename);
  std::string joined(key.substr(0, slash));
  joined += '/';
  joined += filename;
  return cleanSlashPath(joined);
}

}  // namespace tv
