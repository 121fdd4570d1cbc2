// The site poller: the information record and the news once, the server's
// status on every pass.
#include "app/site_poll.h"

#include <memory>
#include <thread>

#include "app/app.h"
#include "base/text.h"
#include "net/http.h"

namespace tv {

namespace {

// A cursor over JSON text that can step over whole values without building them.
class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  size_t pos() const { return pos_; }
  bool atEnd() {
    skipSpace();
    return pos_ == text_.size();
  }
  bool take(char c) {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // A string's text between its quotes, escapes left as they are.
  std::optional<std::string_view> string() {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
    const size_t start = ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\\') {
        pos_ += 2;
      } else if (c == '"') {
        return text_.substr(start, pos_++ - start);
      } else {
        ++pos_;
      }
    }
    return std::nullopt;
  }
  // Steps over one value; its text, or none when it is malformed.
  std::optional<std::string_view> value() {
    skipSpace();
    const size_t start = pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    char c = text_[pos_];
    if (c == '"') {
      if (!string()) return std::nullopt;
    } else if (c == '{' || c == '[') {
      if (!nested()) return std::nullopt;
    } else {
      while (pos_ < text_.size() && isLiteralChar(text_[pos_])) ++pos_;
      if (pos_ == start) return std::nullopt;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  static bool isLiteralChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
  }
  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  // An object or array with everything inside it, brackets matched.
  bool nested() {
    std::string open;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '"') {
        if (!string()) return false;
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        open.push_back(c);
      } else if (c == '}' || c == ']') {
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
        open.pop_back();
        if (open.empty()) return true;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

Result<std::optional<std::string_view>> jsonMemberText(std::string_view json, std::string_view key) {
  const Error notObject("ожидался объект JSON");
  JsonScanner scan(json);
  if (!scan.take('{')) return notObject;
  std::optional<std::string_view> found;
  if (!scan.take('}')) {
    do {
      std::optional<std::string_view> name = scan.string();
      if (!name || !scan.take(':')) return notObject;
      std::optional<std::string_view> value = scan.value();
      if (!value) return notObject;
      if (!found && equalFoldASCII(*name, key)) found = value;
    } while (scan.take(','));
    if (!scan.take('}')) return notObject;
  }
  if (!scan.atEnd()) return notObject;
  return found;
}

Result<std::vector<NewsItem>> FetchNews(const ContextPtr& ctx, const std::string& site) {
  Result<std::string> body = fetchBytes(ctx, site + "/api/news", kMiB);
  if (!body) return body.error();

  std::vector<NewsItem> items;
  if (decodeJSON(*body, items)) return items;

  Result<std::optional<std::string_view>> member = jsonMemberText(*body, "items");
  if (!member) return member.error();
  items.clear();
  if (!member->has_value()) return items;
  if (Status decoded = decodeJSON(**member, items); !decoded) return decoded.error();
  return items;
}

void App::sitePass(bool firstPass) {
  ContextPtr pass = Context::withTimeout(ctx_, config_.timings.pollDeadline);
  if (firstPass) {
    ServerInfo info;
    if (getJSON(pass, config_.site + "/api/info", info)) {
      auto stored = std::make_shared<const ServerInfo>(std::move(info));
      {
        std::lock_guard lock(mu_);
        info_ = stored;
      }
      set([&](UIState& s) { s.Address = stored->Address; });
    }
    Result<std::vector<NewsItem>> news = FetchNews(pass, config_.site);
    if (news && !news->empty()) {
      set([&](UIState& s) { s.News = *news; });
    }
  }

  ServerStatus status;
  const bool read = getJSON(pass, config_.site + "/api/status", status).ok();
  pass->cancel();
  std::shared_ptr<const ServerStatus> stored;
  if (read) stored = std::make_shared<const ServerStatus>(std::move(status));
  set([&](UIState& s) {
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
