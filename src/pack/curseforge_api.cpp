/*
 * Asks the CurseForge API about files and mods by id and decodes the JSON answers into maps keyed
 * by id. Both fetch functions go through askInBatches, which cuts the ids into batches, sends each
 * through askWithRetries and askOnce, and hands the text to a decoder built on decodeDataList. A
 * call gives all its batches or an error, never a partial map. The access object supplies the API
 * address and the key, and ties the key to named hosts.
 */
#include "pack/curseforge_api.h"

#include <algorithm>

#include "base/text.h"
#include "net/json_read.h"
#include "net/url.h"
#include "pack/download_job.h"

namespace tv {
namespace {

constexpr const char* kRetryTarget = "CurseForge";

// Blank items are dropped and spaces trimmed: "a, ,b" gives a and b.
std::vector<std::string> hostList(std::string_view hosts) {
  std::vector<std::string> out;
  for (const std::string& host : split(std::string(hosts), ',')) {
    std::string name = trimSpace(host);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

Error malformed(const std::string& why) {
  return Error("CurseForge прислал непонятный ответ: " + why);
}

// Trailing slashes go because path brings its own leading one; otherwise the two would double.
std::string apiAddress(const std::string& api, const char* path) {
  std::string origin = api;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin + path;
}

// Covers ids from "from" up to but not including "to": member "modIds", ids 5, 7, 9, from 1, to 3
// gives {"modIds":[7,9]}. The member name is not escaped, so it must be a plain literal.
std::string requestBody(const char* member, const std::vector<int64_t>& ids, size_t from,
                        size_t to) {
  std::string body = std::string("{\"") + member + "\":[";
  for (size_t i = from; i < to; ++i) {
    if (i > from) body += ',';
    body += std::to_string(ids[i]);
  }
  return body + "]}";
}

// What a player reads when CurseForge refuses the launcher.
Error refusal(int status) {
  if (status == 401) {
    return Error(
        "CurseForge не принял ключ этого лаунчера (ответ 401). Сообщите администратору сервера");
  }
  return Error(
      format("CurseForge отказал лаунчеру (ответ %d): он ограничивает запросы или не "
             "принимает ключ лаунчера. Попробуйте позже",
             status));
}

// 403 counts as passing because it may mean a request limit as well as a refused key; 401 is about
// the key alone, and repeating it would change nothing.
bool worthRetrying(int status) { return status == 403 || status == 429 || status >= 500; }

// The result of one attempt. retry has meaning only when answer holds an error; serverWait is the
// wait the server asked for, if it named one.
struct AttemptOutcome {
  Result<std::string> answer = std::string();
  bool retry = false;
  std::optional<Clock::duration> serverWait;
};

AttemptOutcome askOnce(const ContextPtr& ctx, const CurseForgeAccess& access,
                       const std::string& url, const std::string& body) {
  HttpRequest request;
  request.method = "POST";
  request.body = body;
  request.headers = {"Content-Type: application/json", "Accept: application/json"};
  // The key goes in the scoped header, tied to the API's host, and not among the plain headers
  // above.
  request.scoped = access.apiHeader();
  // The limit is for one attempt, reading the body included, since bounded lives until this
  // function returns. Each retry gets a fresh 30 seconds.
  const ScopedContext bounded(Context::withTimeout(ctx, std::chrono::seconds(30)));
  auto response = httpSend(bounded.get(), url, request);
  AttemptOutcome out;
  if (!response) {
    out.answer = response.error();
    // Asks the caller's ctx, not bounded: an attempt that ran out of its own 30 seconds may be
    // repeated, but a run that has ended may not.
    out.retry = !ctx->done();
    return out;
  }
  if (response->status != 200) {
    const int status = response->status;
    out.serverWait = parseRetryAfter(response->retryAfter, std::chrono::system_clock::now());
    response->body.reset();
    out.retry = worthRetrying(status);
    out.answer = status == 401 || status == 403 || status == 429 ? refusal(status)
                                                                 : httpStatusError(url, status);
    return out;
  }
  // One byte past the cap tells an answer over it from one of its size.
  std::string answer;
  char buffer[65536];
  // The size is checked before each read, so the text can pass the cap by at most one buffer
  // before it is refused.
  while (static_cast<int64_t>(answer.size()) <= kCurseForgeAnswerCap) {
    auto n = response->body->read(buffer, sizeof buffer);
    if (!n) {
      out.answer = n.error();
      out.retry = !ctx->done();
      return out;
    }
    if (*n == 0) break;
    answer.append(buffer, *n);
  }
  if (static_cast<int64_t>(answer.size()) > kCurseForgeAnswerCap) {
    // retry stays false here: an oversized answer is not asked for again.
    out.answer =
        malformed(format("больше %lld МБ", static_cast<long long>(kCurseForgeAnswerCap / kMiB)));
    return out;
  }
  out.answer = std::move(answer);
  return out;
}

// The answer to one request, tried again as a download is.
Result<std::string> askWithRetries(const ContextPtr& ctx, const CurseForgeAccess& access,
                                   const std::string& url, const std::string& body,
                                   Clock::duration retryStep, const RetryFn& onRetry) {
  // Lives outside the loop because the wait before an attempt uses the previous attempt's
  // serverWait, and the last error is what the caller gets.
  AttemptOutcome last;
  for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
    if (attempt > 0) {
      TRY(ctx->sleepFor(retryWait(attempt, retryStep, last.serverWait)));
    }
    last = askOnce(ctx, access, url, body);
    if (last.answer || !last.retry) break;
    // When the run has ended, its own error is returned in place of the attempt's.
    if (auto why = ctx->err()) return *why;
    // The number reported is that of the coming attempt, counted from 1: after the first failure
    // (attempt 0) it is 2. After the last failure nothing is reported, as no attempt follows.
    if (onRetry && attempt + 1 < kDownloadAttempts) {
      onRetry(kRetryTarget, attempt + 2, last.answer.error());
    }
  }
  return std::move(last.answer);
}

// Every record the API gives for ids, asked for in batches.
template <class Record, class Decode>
Result<std::map<int64_t, Record>> askInBatches(const ContextPtr& ctx,
                                               const CurseForgeAccess& access, const char* path,
                                               const char* member, const std::vector<int64_t>& ids,
                                               Clock::duration retryStep, const RetryFn& onRetry,
                                               Decode decode) {
  // Checked before anything is sent, so a missing key is an error even for an empty id list.
  if (access.key.empty()) return Error(kNoCurseForgeKey);
  const std::string url = apiAddress(access.api, path);
  std::map<int64_t, Record> found;
  // Were the batch 50, 120 ids would go out as 0 to 50, 50 to 100 and 100 to 120; min cuts the
  // last one short. No ids means no request and an empty map.
  for (size_t from = 0; from < ids.size(); from += kCurseForgeBatch) {
    const size_t to = std::min(ids.size(), from + kCurseForgeBatch);
    // An error in any batch leaves the function and drops the records found so far.
    const std::string answer = TRY(
        askWithRetries(ctx, access, url, requestBody(member, ids, from, to), retryStep, onRetry));
    for (Record& record : TRY(decode(answer))) {
      // Keyed by the id in the record, not by the one asked for. An id the answer omits is simply
      // absent from the map, so callers must look for it; a repeated id keeps the later record.
      const int64_t id = record.id;
      found[id] = std::move(record);
    }
  }
  return found;
}

// The records of an answer's "data" list, each read by readItem and
// refused without a positive id.
template <class Record, class ReadItem>
Result<std::vector<Record>> decodeDataList(std::string_view answer, ReadItem readItem) {
  // One bad entry refuses the whole answer. Decoding runs after the retries are over, so a
  // malformed answer is not requested again.
  Result<Json> root = parseJSON(answer);
  if (!root) return malformed(root.error().message());
  const Json* data = jsonMember(*root, "data");
  if (!data || !data->is_array()) return malformed("нет списка data");
  std::vector<Record> records;
  records.reserve(data->size());
  for (const Json& item : *data) {
    if (!item.is_object()) return malformed("запись data не объект");
    Record record;
    if (Status read = readItem(item, record); !read) return malformed(read.error().message());
    if (record.id <= 0) return malformed("запись без id");
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

// The host comes from the configured API address in lower case, with its port if it has one, so
// changing api also moves where the key is meant to go.
ScopedHeader CurseForgeAccess::apiHeader() const {
  return ScopedHeader{"x-api-key: " + key, {urlHostPort(api)}};
}

// The same key, but for the comma-separated hosts in cdnHosts; the API's own host is not added.
ScopedHeader CurseForgeAccess::downloadHeader() const {
  return ScopedHeader{"x-api-key: " + key, hostList(cdnHosts)};
}

Result<std::vector<CurseForgeFile>> decodeCurseForgeFiles(std::string_view answer) {
  return decodeDataList<CurseForgeFile>(answer, [](const Json& item, CurseForgeFile& file) {
    return JsonFields(item)
        .read("id", file.id)
        .read("modId", file.modId)
        .read("fileName", file.fileName)
        .read("fileLength", file.fileLength)
        .read("downloadUrl", file.downloadUrl)
        .status();
  });
}

Result<std::map<int64_t, CurseForgeFile>> fetchCurseForgeFiles(const ContextPtr& ctx,
                                                               const CurseForgeAccess& access,
                                                               const std::vector<int64_t>& ids,
                                                               Clock::duration retryStep,
                                                               const RetryFn& onRetry) {
  return askInBatches<CurseForgeFile>(ctx, access, "/v1/mods/files", "fileIds", ids, retryStep,
                                      onRetry, decodeCurseForgeFiles);
}

Result<std::vector<CurseForgeMod>> decodeCurseForgeMods(std::string_view answer) {
  // websiteUrl sits inside the answer's "links" object but is stored flat in the record, hence the
  // inner reader that captures mod by reference.
  return decodeDataList<CurseForgeMod>(answer, [](const Json& item, CurseForgeMod& mod) {
    return JsonFields(item)
        .read("id", mod.id)
        .read("name", mod.name)
        .object("links",
                [&mod](const Json& links) {
                  return JsonFields(links).read("websiteUrl", mod.websiteUrl).status();
                })
        .status();
  });
}

Result<std::map<int64_t, CurseForgeMod>> fetchCurseForgeMods(const ContextPtr& ctx,
                                                             const CurseForgeAccess& access,
                                                             const std::vector<int64_t>& ids,
                                                             Clock::duration retryStep,
                                                             const RetryFn& onRetry) {
  return askInBatches<CurseForgeMod>(ctx, access, "/v1/mods", "modIds", ids, retryStep, onRetry,
                                     decodeCurseForgeMods);
}

}  // namespace tv
