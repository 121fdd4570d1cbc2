// Reading the site's records for the main screen: news here, the polling
// loop itself in App::siteLoop.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/records.h"

namespace tv {

// The data folder's file of the site's records as last read, with the
// validators to ask for them conditionally (net/kept_documents.h).
inline constexpr const char* kKeptRecordsFileName = "site-records.json";

// The site's news: a bare JSON array of items, or an object whose "items"
// holds one.
Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site);
// The same, asked conditionally with what kept holds (kept may be null).
Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site,
                                        KeptDocuments* kept);
// The news as the site last gave them, from what kept holds; none when it
// holds none that decode.
std::vector<NewsItem> keptNews(const std::string& site, KeptDocuments& kept);

}  // namespace tv
