// A pack published on a real local test site: plain files and metafiles with
// their digests, index.toml and pack.toml generated from what a test adds.
// The native program's SyncSite.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "net/hash.h"
#include "support/test_site.h"
#include "sync_site.h"

namespace tv::test {

struct MetaOptions {
  std::string filename;  // the real file's name
  std::string side;      // "server" marks a server-only file
  std::string realPath;  // where the real file is served; /real/<filename> when empty
  std::string more;      // the rest of the document, such as an [option] table
};

class PackSite : public SyncSite {
 public:
  explicit PackSite(TestSite& site) : site_(site) {}

  // A plain file served at /pack/<file> and listed under that key.
  void plain(const std::string& file, const std::string& body, PlainOptions options = {}) override {
    site_.serve("/pack/" + file, body);
    std::string entry =
        "[[files]]\nfile = " + tomlText(file) + "\nhash = \"" + sha256(body) + "\"\n";
    if (options.preserve) entry += "preserve = true\n";
    if (!options.alias.empty()) entry += "alias = " + tomlText(options.alias) + "\n";
    entries_[file] = entry;
  }

  // A metafile at /pack/<file> that points at a real file served at /real/<filename>.
  void meta(const std::string& file, const std::string& body, MetaOptions options) {
    const std::string real =
        options.realPath.empty() ? "/real/" + options.filename : options.realPath;
    site_.serve(real, body);
    std::string doc = "name = \"a mod\"\nfilename = " + tomlText(options.filename) + "\n";
    if (!options.side.empty()) doc += "side = " + tomlText(options.side) + "\n";
    doc += "[download]\nurl = " + tomlText(site_.url(real)) +
           "\nhash-format = \"sha256\"\nhash = \"" + sha256(body) + "\"\nmode = \"url\"\n";
    metaDoc(file, doc + options.more);
  }

  // A metafile with a hand-written document.
  void metaDoc(const std::string& file, const std::string& doc) {
    site_.serve("/pack/" + file, doc);
    entries_[file] = "[[files]]\nfile = " + tomlText(file) + "\nhash = \"" + sha256(doc) +
                     "\"\nmetafile = true\n";
  }

  // A hand-written index entry, for entries the helpers above cannot make.
  void rawEntry(const std::string& key, const std::string& toml) { entries_[key] = toml; }

  void drop(const std::string& file) override { entries_.erase(file); }

  // pack.toml and index.toml are served as a static web server serves them
  // (an ETag from the content, 304, gzip) rather than as bare bodies.
  bool asDocuments = false;

  // Writes index.toml and pack.toml; the pack's address.
  std::string publish(const std::string& version = "1.0") override {
    std::string index = "hash-format = \"sha256\"\n";
    for (const auto& [file, entry] : entries_) index += "\n" + entry;
    serveText("/pack/index.toml", index);
    indexHash_ = sha256(index);
    std::string pack = "name = \"Torvelund\"\nversion = " + tomlText(version) +
                       "\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = \"" +
                       indexHash_ +
                       "\"\n[versions]\nminecraft = \"1.21.1\"\nneoforge = \"21.1.77\"\n";
    serveText("/pack/pack.toml", pack);
    packToml_ = pack;
    return site_.url("/pack/pack.toml");
  }

  const std::string& indexHash() const override { return indexHash_; }
  const std::string& packToml() const { return packToml_; }  // as last published

  int hits(const std::string& file) const override { return site_.hits("/pack/" + file); }

  static std::string tomlText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

 private:
  void serveText(const std::string& path, const std::string& body) {
    if (asDocuments) {
      site_.serveDocument(path, body, {.etag = TestSite::etagOf(body)});
    } else {
      site_.serve(path, body);
    }
  }

  TestSite& site_;
  std::map<std::string, std::string> entries_;  // written in key order
  std::string indexHash_;
  std::string packToml_;
};

}  // namespace tv::test
