// Documents kept between starts so that the site can answer "not modified":
// by address, the bytes last accepted and the validators that came with
// them. All of them live in one small file of the launcher's own, read on
// first use and rewritten whole, atomically, when something changes. A
// missing, unreadable or damaged file, or an entry whose bytes no longer
// match their recorded digest, is simply nothing kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/slim_lock.h"
#include "net/http.h"

namespace tv {

// The most a file of kept documents may hold. It keeps a few documents, each
// fetched with a cap of 1 MiB (pack.toml and the site's four records; a
// signature is 4 KiB), and base64 makes them a third larger: the site's
// records come to 5.4 MiB at the very most. A larger file is nothing kept,
// and the next save replaces it.
inline constexpr int64_t kKeptDocumentsFileCap = 8 * kMiB;

class KeptDocuments {
 public:
  explicit KeptDocuments(std::string path);
  KeptDocuments(const KeptDocuments&) = delete;
  KeptDocuments& operator=(const KeptDocuments&) = delete;

  std::optional<KeptDocument> find(const std::string& url);
  // Keeps the document for url (one without validators too: it may belong
  // with one that has them). Only in memory until save().
  void put(const std::string& url, const KeptDocument& document);
  void forget(const std::string& url);
  // Writes the file when something changed since it was read or written.
  Status save();

  // fetchDocument with what is kept for url.
  Result<FetchedDocument> fetch(const ContextPtr& ctx, const std::string& url, int64_t max);
  // put() and save() for what fetch() brought, once the caller has accepted
  // it; a failed write only costs a full answer next time. A document
  // without validators is kept too: it is asked for in full again, but it is
  // what was last read when the site does not answer (the news shown then).
  void accept(const std::string& url, const FetchedDocument& fetched);

  const std::string& path() const { return path_; }

 private:
  void loadOnce();  // with mu_ held

  const std::string path_;
  SlimLock mu_;  // guards everything below; held while the file is written
  bool loaded_ = false;
  bool changed_ = false;
  std::map<std::string, KeptDocument> documents_;
};

// Fetches url, asking with what kept holds (kept may be null), and hands
// the bytes to use; what use accepts is kept for the next time. Kept bytes
// that use refuses after a 304 are forgotten and asked for again in full, so
// a kept copy can never make an answer worse than no copy at all.
Status fetchAndUse(const ContextPtr& ctx, const std::string& url, int64_t max, KeptDocuments* kept,
                   const std::function<Status(std::string_view)>& use);

// The file's text for a set of documents, and back; for tests and tools.
std::string encodeKeptDocuments(const std::map<std::string, KeptDocument>& documents);
std::map<std::string, KeptDocument> decodeKeptDocuments(std::string_view text);

}  // namespace tv
