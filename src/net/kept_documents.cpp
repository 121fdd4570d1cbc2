/*
 * Turns a map of fetched documents into JSON text and back, and holds that map in memory behind
 * one lock. Lookups and changes read the file first if nothing has yet; changes touch only memory
 * and raise a flag, and save() writes the whole map when the flag is up. For a conditional fetch,
 * fetchAndUse asks with the kept entry, lets the caller judge the bytes and only then stores them
 * through accept(), so bytes the caller refuses do not replace a kept entry.
 */
#include "net/kept_documents.h"

#include "base/file.h"
#include "net/base64.h"
#include "net/hash.h"
#include "net/json_read.h"

namespace tv {
namespace {

constexpr int kFormat = 1;

std::string digestOf(std::string_view bytes) {
  auto digest = hashBytes("sha256", bytes);
  return digest ? *digest : std::string();
}

// The pointer leads into entry and lives only as long as the parsed JSON. A missing key and a
// value that is no string both give null, and unlike JsonFields the key must match in letter case.
const std::string* textMember(const Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

std::string encodeKeptDocuments(const std::map<std::string, KeptDocument>& documents) {
  Json list = Json::array();
  for (const auto& [url, document] : documents) {
    list.push_back(Json{{"url", url},
                        {"etag", document.etag},
                        {"last_modified", document.lastModified},
                        {"sha256", digestOf(document.bytes)},
                        {"body", base64Encode(document.bytes)}});
  }
  Json file = {{"format", kFormat}, {"documents", std::move(list)}};
  // Validators come from the network: a byte that is not UTF-8 is written
  // as U+FFFD rather than refused, which only costs a full answer later.
  return file.dump(1, ' ', false, Json::error_handler_t::replace);
}

std::map<std::string, KeptDocument> decodeKeptDocuments(std::string_view text) {
  std::map<std::string, KeptDocument> documents;
  Result<Json> file = parseJSON(text);
  if (!file || !file->is_object()) return documents;
  auto format = file->find("format");
  auto list = file->find("documents");
  // Another format number, such as 2, or the string "1" drops the whole file rather than single
  // entries.
  if (format == file->end() || *format != kFormat || list == file->end() || !list->is_array()) {
    return documents;
  }
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    const std::string* url = textMember(entry, "url");
    const std::string* etag = textMember(entry, "etag");
    const std::string* lastModified = textMember(entry, "last_modified");
    const std::string* digest = textMember(entry, "sha256");
    const std::string* body = textMember(entry, "body");
    if (!url || !etag || !lastModified || !digest || !body) continue;
    std::optional<std::string> bytes = base64Decode(*body);
    // The digest covers the decoded bytes, as it did when the entry was written, so damage inside
    // one body costs that entry and the others stay.
    if (!bytes || digestOf(*bytes) != *digest) continue;
    documents[*url] = KeptDocument{std::move(*bytes), *etag, *lastModified};
  }
  return documents;
}

KeptDocuments::KeptDocuments(std::string path) : path_(std::move(path)) {}

void KeptDocuments::loadOnce() {
  if (loaded_) return;
  // Set before the read, so a file that could not be read is not tried again by each later call;
  // the map then just starts empty.
  loaded_ = true;
  if (Result<std::string> text = readFileUpTo(path_, kKeptDocumentsFileCap)) {
    documents_ = decodeKeptDocuments(*text);
  }
}

std::optional<KeptDocument> KeptDocuments::find(const std::string& url) {
  std::lock_guard lock(mu_);
  loadOnce();
  auto it = documents_.find(url);
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

void KeptDocuments::put(const std::string& url, const KeptDocument& document) {
  std::lock_guard lock(mu_);
  loadOnce();
  auto it = documents_.find(url);
  // Storing an equal document raises no flag, so accepting the same answer again causes no rewrite
  // by itself.
  if (it != documents_.end() && it->second == document) return;
  documents_[url] = document;
  changed_ = true;
}

void KeptDocuments::forget(const std::string& url) {
  std::lock_guard lock(mu_);
  loadOnce();
  if (documents_.erase(url) > 0) changed_ = true;
}

Status KeptDocuments::save() {
  std::lock_guard lock(mu_);
  if (!changed_) return {};
  // Not flushed: a kept copy lost or cut short only costs a full fetch, while
  // a flush after the first install waited for the whole pack to reach the
  // disk.
  TRY(writeFileAtomic(path_, encodeKeptDocuments(documents_), 0644, Durability::Cached));
  // A failed write returns before this line, so the flag stays up and the next save() tries again.
  changed_ = false;
  return {};
}

Result<FetchedDocument> KeptDocuments::fetch(const ContextPtr& ctx, const std::string& url,
                                             int64_t max) {
  // find() hands back a copy, so mu_ is free during the request and the pointer passed on stays
  // good even if the entry is replaced meanwhile.
  std::optional<KeptDocument> kept = find(url);
  return fetchDocument(ctx, url, max, kept ? &*kept : nullptr);
}

void KeptDocuments::accept(const std::string& url, const FetchedDocument& fetched) {
  put(url, fetched.document);
  (void)save();
}

Status fetchAndUse(const ContextPtr& ctx, const std::string& url, int64_t max, KeptDocuments* kept,
                   const std::function<Status(std::string_view)>& use) {
  if (kept == nullptr) {
    const FetchedDocument fetched = TRY(fetchDocument(ctx, url, max));
    return use(fetched.document.bytes);
  }
  FetchedDocument fetched = TRY(kept->fetch(ctx, url, max));
  Status used = use(fetched.document.bytes);
  // Bytes refused from a full answer get no second request: the failure is returned below and the
  // older kept entry stays as it was.
  if (!used && fetched.notModified) {
    kept->forget(url);
    fetched = TRY(fetchDocument(ctx, url, max));
    used = use(fetched.document.bytes);
  }
  if (!used) return used;
  kept->accept(url, fetched);
  return {};
}

}  // namespace tv
