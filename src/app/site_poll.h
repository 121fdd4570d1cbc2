// Reading the site's records for the main screen: news here, the polling
// loop itself in App::siteLoop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "net/records.h"

namespace tv {

// The site's news: a bare JSON array of items, or an object whose "items"
// holds one.
Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site);

// The raw JSON text of a top-level member of a JSON object, the key matched
// whatever its letter case (the first such member); none when the object
// lacks it, an error when the text is not one JSON object. Only the object's
// structure is checked here: the member's text is for a real decoder.
Result<std::optional<std::string_view>> jsonMemberText(std::string_view json, std::string_view key);

}  // namespace tv
