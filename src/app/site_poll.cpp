// The site poller: the information record and the news once, the server's
// status on every pass.
#include "app/site_poll.h"

#include <memory>
#include <thread>

#include "app/app.h"
#include "base/log.h"
#include "base/text.h"
#include "net/http.h"

namespace tv {

Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site) {
  return FetchNews(ctx, site, nullptr);
}

Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site,
                                        KeptDocuments* kept) {
  std::vector<NewsItem> items;
  TRY(fetchAndUse(ctx, site + "/api/news", kMiB, kept, [&](std::string_view body) -> Status {
    items.clear();
    if (decodeJSON(body, items)) return {};
    items.clear();
    return decodeNewsObject(body, items);
  }));
  return items;
}

void App::sitePass(bool firstPass) {
  // The pass's own deadline; it ends with the pass.
  const ScopedContext pass(Context::withTimeout(ctx_, config_.timings.pollDeadline));
  if (firstPass) {
    ServerInfo info;
    if (Status read = getJSON(pass.get(), config_.site + "/api/info", info, keptRecords_.get());
        !read) {
      logf("сайт: /api/info не прочитан: %s", read.error().message().c_str());
    } else {
      logf("сайт: /api/info прочитан, адрес сервера %s", info.Address.c_str());
      auto stored = std::make_shared<const ServerInfo>(std::move(info));
      {
        std::lock_guard lock(mu_);
        info_ = stored;
      }
      set([&](UIData& s) { s.Address = stored->Address; });
    }
    Result<std::vector<NewsItem>> news = FetchNews(pass.get(), config_.site, keptRecords_.get());
    if (!news) {
      logf("сайт: /api/news не прочитан: %s", news.error().message().c_str());
    } else {
      logf("сайт: /api/news прочитан, новостей %zu", news->size());
    }
    if (news && !news->empty()) {
      set([&](UIData& s) { s.News = *news; });
    }
  }

  ServerStatus status;
  const Status statusRead =
      getJSON(pass.get(), config_.site + "/api/status", status, keptRecords_.get());
  const bool read = statusRead.ok();
  // Every 30 s: only a change is worth a line.
  const int seen = !read ? 0 : status.Online ? 2 : 1;
  if (seen != statusLogged_) {
    statusLogged_ = seen;
    if (!read) {
      logf("сайт: /api/status не прочитан: %s", statusRead.error().message().c_str());
    } else if (status.Online) {
      logf("сайт: /api/status прочитан, сервер работает, игроков %d из %d", status.Players,
           status.Max);
    } else {
      logLine("сайт: /api/status прочитан, сервер выключен");
    }
  }
  std::shared_ptr<const ServerStatus> stored;
  if (read) stored = std::make_shared<const ServerStatus>(std::move(status));
  set([&](UIData& s) {
    s.Status = stored;
    s.StatusErr = !read;
  });
}

void App::siteLoop() {
  for (bool first = true;; first = false) {
    sitePass(first);
    std::this_thread::sleep_for(config_.timings.pollEvery);
  }
}

}  // namespace tv
