// The site poller: the site's information record and its news once, the
// server's status on every pass, for the controller and the main screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/app_config.h"
#include "app/app_screen.h"
#include "app/controller_state.h"
#include "base/context.h"
#include "base/error.h"
#include "net/kept_documents.h"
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

// One task, for as long as the process lives: stores the information record
// in the controller's state and what the screen shows in the UI state.
class SitePoller {
 public:
  SitePoller(const AppConfig& config, ContextPtr ctx, KeptDocuments& kept, ControllerState& state,
             AppScreen& screen)
      : config_(config), ctx_(std::move(ctx)), kept_(kept), state_(state), screen_(screen) {}

  // Passes until ctx ends: never, in the launcher.
  void siteLoop();
  // One pass; the first also reads the information record and the news.
  void sitePass(bool firstPass);

 private:
  const AppConfig& config_;
  const ContextPtr ctx_;
  // The site's records as last read (its own lock), shared with the self-update.
  KeptDocuments& kept_;
  ControllerState& state_;
  AppScreen& screen_;
  // What was logged of the status last: -1 nothing yet, 0 not read,
  // 1 offline, 2 online. Only the poller's task touches it.
  int statusLogged_ = -1;
};

}  // namespace tv
