#include "pack/formats.h"

#include <exception>

#include <toml++/toml.h>

#include "base/path.h"
#include "base/text.h"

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

// The sub-table under key; null when missing.
Result<const toml::table*> readTable(const toml::table& table, std::string_view prefix,
                                     std::string_view key) {
  const toml::node* node = table.get(key);
  if (!node) return static_cast<const toml::table*>(nullptr);
  if (!node->is_table()) return typeError(*node, joinKey(prefix, key), toml::node_type::table);
  return node->as_table();
}

Result<toml::table> parseDocument(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return Error(format("строка %u: %.*s", e.source().begin.line,
                        static_cast<int>(e.description().size()), e.description().data()));
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

Status readIndexFile(const toml::table& table, std::string_view where, indexFile& out) {
  TRY(readText(table, where, "file", out.File));
  TRY(readText(table, where, "hash", out.Hash));
  TRY(readText(table, where, "hash-format", out.HashFormat));
  TRY(readBool(table, where, "metafile", out.Metafile));
  TRY(readBool(table, where, "preserve", out.Preserve));
  TRY(readText(table, where, "alias", out.Alias));
  return {};
}

}  // namespace

Result<packToml> decodePackToml(std::string_view text) {
  const toml::table root = TRY(parseDocument(text));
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

Result<indexToml> decodeIndexToml(std::string_view text) {
  const toml::table root = TRY(parseDocument(text));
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
      indexFile entry;
      TRY(readIndexFile(*item.as_table(), where, entry));
      index.Files.push_back(std::move(entry));
    }
  }
  return index;
}

Result<metaToml> decodeMetaToml(std::string_view text) {
  const toml::table root = TRY(parseDocument(text));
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
  return meta;
}

std::string entryKey(const indexFile& entry) { return replaceAll(entry.File, "\\", "/"); }

std::string entryFormat(const indexToml& index, const indexFile& entry) {
  return entry.HashFormat.empty() ? index.HashFormat : entry.HashFormat;
}

std::string plainTarget(const indexFile& entry) {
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
