// Reading the site's records for the main screen: news here, the polling
// loop itself in App::siteLoop.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/records.h"

namespace tv {

// The site's news: a bare JSON array of items, or an object whose "items"
// holds one.
Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site);

}  // namespace tv
