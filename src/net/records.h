// The site's JSON records, read leniently: keys match whatever their letter
// case, unknown keys are ignored, a missing key leaves its field, and bytes
// that are not UTF-8 read as U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/kept_documents.h"

namespace tv {

struct ServerInfo {
  std::string Address;  // "address"
  std::string Discord;  // "discord"
};

struct ServerStatus {
  bool Online = false;  // "online"
  int Players = 0;      // "players"
  int Max = 0;          // "max"
  std::string MOTD;     // "motd"
  std::string Version;  // "version"
};

struct NewsItem {
  std::string Date;   // "date"
  std::string Title;  // "title"
  std::string Text;   // "text"
};

struct launcherManifest {
  std::string Version;  // "version"
  std::string URL;      // "url"
  std::string SHA256;   // "sha256"
  int64_t Size = 0;     // "size"
  // "signature": the server key's signature over version, digest and size
  // (net/signed_documents.h); checked only by a build with a key.
  std::string Signature;
};

Status decodeJSON(std::string_view bytes, ServerInfo& out);
Status decodeJSON(std::string_view bytes, ServerStatus& out);
Status decodeJSON(std::string_view bytes, NewsItem& out);
Status decodeJSON(std::string_view bytes, launcherManifest& out);
// A bare JSON array of news items (null gives an empty list).
Status decodeJSON(std::string_view bytes, std::vector<NewsItem>& out);
// An object whose "items" member holds that array; without the member the
// list is empty.
Status decodeNewsObject(std::string_view bytes, std::vector<NewsItem>& out);

// fetchBytes with the 1 MiB cap, then decodeJSON into out.
template <class T>
Status getJSON(const ContextPtr& ctx, const std::string& url, T& out);
// The same, asked conditionally with what kept holds for url (kept may be
// null); a record that decodes is kept for the next time.
template <class T>
Status getJSON(const ContextPtr& ctx, const std::string& url, T& out, KeptDocuments* kept);

}  // namespace tv
