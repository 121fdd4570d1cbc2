// The site poller: the information record and the news once, the server's
// status on every pass.
#include "app/site_poll.h"

#include <memory>
#include <random>

#include "app/poll_schedule.h"
#include "base/log.h"
#include "base/text.h"
#include "net/http.h"

namespace tv {

Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site) {
  return FetchNews(ctx, site, nullptr);
}

namespace {

Status decodeNews(std::string_view body, std::vector<NewsItem>& items) {
  items.clear();
  if (decodeJSON(body, items)) return {};
  items.clear();
  return decodeNewsObject(body, items);
}

}  // namespace

Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site,
                                        KeptDocuments* kept) {
  std::vector<NewsItem> items;
  TRY(fetchAndUse(ctx, site + "/api/news", kMiB, kept,
                  [&](std::string_view body) { return decodeNews(body, items); }));
  return items;
}

std::vector<NewsItem> keptNews(const std::string& site, KeptDocuments& kept) {
  std::vector<NewsItem> items;
  const std::optional<KeptDocument> document = kept.find(site + "/api/news");
  if (!document || !decodeNews(document->bytes, items)) return {};
  return items;
}

void SitePoller::sitePass(bool firstPass) {
  // The pass's own deadline; it ends with the pass.
  const ScopedContext pass(Context::withTimeout(ctx_, config_.timings.pollDeadline));
  if (firstPass) {
    ServerInfo info;
    if (Status read = getJSON(pass.get(), config_.site + "/api/info", info, &kept_); !read) {
      logf("сайт: /api/info не прочитан: %s", read.error().message().c_str());
    } else {
      logf("сайт: /api/info прочитан, адрес сервера %s", info.Address.c_str());
      auto stored = std::make_shared<const ServerInfo>(std::move(info));
      state_.keepInfo(stored);
      screen_.set([&](UIData& s) { s.Address = stored->Address; });
    }
    Result<std::vector<NewsItem>> news = FetchNews(pass.get(), config_.site, &kept_);
    if (!news) {
      logf("сайт: /api/news не прочитан: %s", news.error().message().c_str());
      // The news last read stand until the site answers again.
      news = keptNews(config_.site, kept_);
      if (!news->empty()) logf("сайт: показаны новости прошлого чтения, %zu", news->size());
    } else {
      logf("сайт: /api/news прочитан, новостей %zu", news->size());
    }
    if (news && !news->empty()) {
      screen_.set([&](UIData& s) { s.News = *news; });
    }
  }

  ServerStatus status;
  const Status statusRead = getJSON(pass.get(), config_.site + "/api/status", status, &kept_);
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
  screen_.set([&](UIData& s) {
    s.Status = stored;
    s.StatusErr = !read;
  });
}

void SitePoller::siteLoop() {
  // Seeded from the system's entropy and the clock, so that launchers started
  // in the same instant still draw apart.
  std::seed_seq seed{std::random_device{}(), std::random_device{}(),
                     static_cast<unsigned>(Clock::now().time_since_epoch().count())};
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(0.0, 1.0);

  PollSchedule schedule({config_.timings.pollEvery, config_.timings.pollLongest}, draw(random));
  for (bool first = true;; first = false) {
    sitePass(first);
    const bool statusRead = screen_.read([](const UIData& shown) { return !shown.StatusErr; });
    // The wait ends at once with the controller's context, and so does the loop.
    if (!ctx_->sleepFor(schedule.afterPass(statusRead, draw(random)))) return;
  }
}

}  // namespace tv
