/*
 * Decodes the site's JSON records into plain structs and joins that decoding to fetching. Bytes go
 * through parseLenient, which repairs their encoding, and then to the read overload that fits the
 * record's type. The decodeJSON overloads expose this for bytes in hand, and getJSON runs it on
 * bytes from the network or from the kept documents.
 */
#include "net/records.h"

#include "base/utf.h"
#include "net/http.h"
#include "net/json_read.h"

namespace tv {
namespace {

// Like the other record readers, this writes straight into out: a missing key leaves the old
// value, and a failure leaves the fields read before it already changed. Callers that need all or
// nothing pass a temporary.
Status read(const Json& json, ServerInfo& out) {
  return JsonFields(json).read("address", out.Address).read("discord", out.Discord).status();
}

Status read(const Json& json, ServerStatus& out) {
  return JsonFields(json)
      .read("online", out.Online)
      .read("players", out.Players)
      .read("max", out.Max)
      .read("motd", out.MOTD)
      .read("version", out.Version)
      .status();
}

Status read(const Json& json, NewsItem& out) {
  return JsonFields(json)
      .read("date", out.Date)
      .read("title", out.Title)
      .read("text", out.Text)
      .status();
}

Status read(const Json& json, launcherManifest& out) {
  return JsonFields(json)
      .read("version", out.Version)
      .read("url", out.URL)
      .read("sha256", out.SHA256)
      .read("size", out.Size)
      .read("signature", out.Signature)
      .status();
}

Status read(const Json& json, std::vector<NewsItem>& out) {
  if (json.is_null()) {
    out.clear();
    return {};
  }
  if (!json.is_array()) {
    return Error("неверный JSON: ожидается массив новостей, а пришло: " + jsonTypeName(json));
  }
  // Items are read into a list of their own, so one bad item fails the read and leaves out
  // untouched. Each starts as a default NewsItem, so a null element becomes an item with empty
  // strings.
  std::vector<NewsItem> items(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    TRY(read(json[i], items[i]));
  }
  out = std::move(items);
  return {};
}

// The site's records are read leniently: a byte that is not UTF-8 (a motd
// in cp1251, say) becomes U+FFFD before decoding, so that only the fields
// the launcher uses can make a record fail.
Result<Json> parseLenient(std::string_view bytes) {
  // The replacement happens on the way to UTF-16; what comes back is UTF-8 that the parser can
  // take.
  return parseJSON(utf16ToUtf8(utf8ToUtf16(bytes)));
}

template <class T>
Status decode(std::string_view bytes, T& out) {
  const Json json = TRY(parseLenient(bytes));
  return read(json, out);
}

}  // namespace

Status decodeJSON(std::string_view bytes, ServerInfo& out) { return decode(bytes, out); }
Status decodeJSON(std::string_view bytes, ServerStatus& out) { return decode(bytes, out); }
Status decodeJSON(std::string_view bytes, NewsItem& out) { return decode(bytes, out); }
Status decodeJSON(std::string_view bytes, launcherManifest& out) { return decode(bytes, out); }
Status decodeJSON(std::string_view bytes, std::vector<NewsItem>& out) { return decode(bytes, out); }

Status decodeNewsObject(std::string_view bytes, std::vector<NewsItem>& out) {
  const Json json = TRY(parseLenient(bytes));
  std::vector<NewsItem> items;
  TRY(JsonFields(json)
          .array("items", [&](const Json& list) { return tv::read(list, items); })
          .status());
  // Runs even when the callback did not, which is how a missing or null "items" empties out; a
  // failure has returned above and leaves the old list.
  out = std::move(items);
  return {};
}

template <class T>
Status getJSON(const ContextPtr& ctx, const std::string& url, T& out) {
  return getJSON(ctx, url, out, nullptr);
}

template <class T>
Status getJSON(const ContextPtr& ctx, const std::string& url, T& out, KeptDocuments* kept) {
  // Each try decodes into a fresh record, so that kept bytes refused
  // halfway leave nothing of theirs in out.
  return fetchAndUse(ctx, url, kMiB, kept, [&](std::string_view bytes) -> Status {
    // Starts from out and not from a blank record, so that fields missing from the answer keep
    // their values: with Players at 5 and an answer holding only "online", Players is still 5
    // afterwards.
    T decoded = out;
    TRY(decodeJSON(bytes, decoded));
    out = std::move(decoded);
    return Status{};
  });
}

// The template bodies are visible only in this source, so a record type needs a line here for each
// getJSON form it is used with, besides its decodeJSON overload; without it callers fail to link.
template Status getJSON(const ContextPtr&, const std::string&, ServerInfo&);
template Status getJSON(const ContextPtr&, const std::string&, ServerStatus&);
template Status getJSON(const ContextPtr&, const std::string&, NewsItem&);
template Status getJSON(const ContextPtr&, const std::string&, launcherManifest&);
template Status getJSON(const ContextPtr&, const std::string&, std::vector<NewsItem>&);
template Status getJSON(const ContextPtr&, const std::string&, ServerInfo&, KeptDocuments*);
template Status getJSON(const ContextPtr&, const std::string&, ServerStatus&, KeptDocuments*);
template Status getJSON(const ContextPtr&, const std::string&, NewsItem&, KeptDocuments*);
template Status getJSON(const ContextPtr&, const std::string&, launcherManifest&, KeptDocuments*);
template Status getJSON(const ContextPtr&, const std::string&, std::vector<NewsItem>&,
                        KeptDocuments*);

}  // namespace tv
