/*
 * Plays an API host and a download host from two maps that tests fill while requests may be
 * running. The constructor registers both API routes, and add registers one download route for
 * each file it is given. An API request takes mu_, goes through the shared refusals, and only then
 * has its body parsed and its ids looked up. The download routes work without the lock, because
 * they read just the constant key and their own copy of the body.
 */
#include "support/curseforge_stand_in.h"

#include <nlohmann/json.hpp>

namespace tv::test {
namespace {

using Json = nlohmann::json;

Json recordOf(const StandInCurseForge::File& file, const std::string& url) {
  Json record = {
      {"id", file.id},
      {"gameId", 432},
      {"modId", file.modId},
      {"isAvailable", true},
      {"displayName", file.fileName},
      {"fileName", file.fileName},
      {"fileLength",
       file.statedLength >= 0 ? file.statedLength : static_cast<int64_t>(file.body.size())},
      {"hashes", Json::array({{{"value", "0"}, {"algo", 1}}})},
      {"gameVersions", Json::array({"1.21.1", "NeoForge"})},
  };
  // The key stays in the record even for a blocked file, with null as its value. Both arms are
  // wrapped in Json because the conditional needs one common type.
  record["downloadUrl"] = file.blocked ? Json(nullptr) : Json(url);
  return record;
}

}  // namespace

StandInCurseForge::StandInCurseForge(TestSite& api, TestSite& cdn, std::string key)
    : api_(api), cdn_(cdn), key_(std::move(key)) {
  // Both handlers hold this, and nothing here unregisters them, so the object must outlive the
  // last request the sites may pass on.
  api_.handle("/v1/mods/files",
              [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
  api_.handle("/v1/mods", [this](const httplib::Request& req, httplib::Response& res) {
    answerMods(req, res);
  });
}

void StandInCurseForge::addMod(Mod mod) {
  std::lock_guard lock(mu_);
  mods_[mod.id] = std::move(mod);
}

void StandInCurseForge::add(File file) {
  const std::string path = "/cf-files/" + std::to_string(file.id) + "/" + file.fileName;
  // The closure copies the body because file is moved into the map below. A later forget(id)
  // therefore takes the file out of the API's answers but leaves its download working.
  cdn_.handle(path, [this, body = file.body](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("x-api-key") != key_) {
      res.status = 401;
      res.set_content("{\"error\":\"key\"}", "application/json");
      return;
    }
    res.set_content(body, "application/java-archive");
  });
  // The record goes in after the route, so the API does not name the file before its download is
  // registered.
  std::lock_guard lock(mu_);
  files_[file.id] = std::move(file);
}

void StandInCurseForge::forget(int64_t id) {
  std::lock_guard lock(mu_);
  files_.erase(id);
}

void StandInCurseForge::rateLimit(int times, std::string retryAfter) {
  std::lock_guard lock(mu_);
  limited_ = times;
  retryAfter_ = std::move(retryAfter);
}

void StandInCurseForge::answerWith(std::string body) {
  std::lock_guard lock(mu_);
  garbage_ = std::move(body);
}

std::string StandInCurseForge::apiURL() const { return api_.url(); }
std::string StandInCurseForge::cdnHost() const { return cdn_.host(); }

std::string StandInCurseForge::filePath(int64_t id) const {
  std::lock_guard lock(mu_);
  auto it = files_.find(id);
  // An id that is not in the map still gives a path: after forget(7) it is /cf-files/7/missing.
  const std::string name = it == files_.end() ? "missing" : it->second.fileName;
  return "/cf-files/" + std::to_string(id) + "/" + name;
}

// filePath takes mu_, which is not recursive, so this must not be called with the lock held. A
// file's own downloadUrl and its blocked flag play no part here.
std::string StandInCurseForge::fileURL(int64_t id) const { return cdn_.url(filePath(id)); }

int StandInCurseForge::apiRequests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<std::vector<int64_t>> StandInCurseForge::batches() const {
  std::lock_guard lock(mu_);
  return batches_;
}

std::string StandInCurseForge::answerFor(const std::vector<File>& files,
                                         const std::string& urlBase) {
  Json data = Json::array();
  for (const File& file : files) {
    // The default must match the path that add registers: id 7 named a.jar becomes urlBase +
    // "/cf-files/7/a.jar". For a blocked file recordOf drops the result.
    const std::string url =
        file.downloadUrl.empty()
            ? urlBase + "/cf-files/" + std::to_string(file.id) + "/" + file.fileName
            : file.downloadUrl;
    data.push_back(recordOf(file, url));
  }
  return Json{{"data", data}}.dump();
}

// The caller must hold mu_, since the counters change here. The order matters: a request with a
// wrong method or key does not use up the rate limit.
bool StandInCurseForge::refused(const httplib::Request& req, httplib::Response& res) {
  ++requests_;
  if (req.method != "POST") {
    res.status = 405;
    return true;
  }
  if (req.get_header_value("x-api-key") != key_) {
    res.status = 401;
    res.set_content("", "text/plain");
    return true;
  }
  if (limited_ > 0) {
    // After rateLimit(2, "1") two requests get 403 and the third goes on to the garbage check.
    --limited_;
    res.status = 403;
    if (!retryAfter_.empty()) res.set_header("Retry-After", retryAfter_);
    res.set_content("", "text/plain");
    return true;
  }
  if (!garbage_.empty()) {
    res.set_content(garbage_, "application/json");
    return true;
  }
  return false;
}

void StandInCurseForge::answerMods(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mu_);
  if (refused(req, res)) return;
  // With exceptions off, a malformed body parses to a discarded value, which is no object and so
  // ends in 400.
  const Json request = Json::parse(req.body, nullptr, false);
  if (!request.is_object() || !request.contains("modIds") || !request["modIds"].is_array()) {
    res.status = 400;
    return;
  }
  Json data = Json::array();
  for (const Json& id : request["modIds"]) {
    if (!id.is_number_integer()) {
      res.status = 400;
      return;
    }
    auto it = mods_.find(id.get<int64_t>());
    // Unknown ids are left out of the answer without an error, so it can hold fewer records than
    // were asked for.
    if (it == mods_.end()) continue;
    data.push_back({{"id", it->second.id},
                    {"gameId", 432},
                    {"name", it->second.name},
                    {"slug", "stand-in"},
                    {"links",
                     {{"websiteUrl", it->second.websiteUrl},
                      {"wikiUrl", ""},
                      {"issuesUrl", nullptr},
                      {"sourceUrl", nullptr}}},
                    {"summary", ""}});
  }
  res.set_content(Json{{"data", data}}.dump(), "application/json");
}

void StandInCurseForge::answer(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(mu_);
  if (refused(req, res)) return;
  const Json request = Json::parse(req.body, nullptr, false);
  if (!request.is_object() || !request.contains("fileIds") || !request["fileIds"].is_array() ||
      request["fileIds"].size() > 1000) {
    res.status = 400;
    return;
  }
  // ids keeps what was asked for, unknown ids included, while known holds only the files found.
  // The batch is stored after the loop, so a request refused for a bad id leaves none.
  std::vector<int64_t> ids;
  std::vector<File> known;
  for (const Json& id : request["fileIds"]) {
    if (!id.is_number_integer()) {
      res.status = 400;
      return;
    }
    ids.push_back(id.get<int64_t>());
    if (auto it = files_.find(ids.back()); it != files_.end()) known.push_back(it->second);
  }
  batches_.push_back(ids);
  res.set_content(answerFor(known, cdn_.url()), "application/json");
}

}  // namespace tv::test
