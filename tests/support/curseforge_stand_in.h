// A stand-in for CurseForge on test sites: the API's POST /v1/mods/files and
// POST /v1/mods as its documentation gives them, and a download host for the files under
// /cf-files/<id>/<name>. Both refuse a missing or wrong x-api-key with 401,
// as the real ones do. A test makes the API leave downloadUrl null, answer
// 403 with Retry-After for a while, answer garbage, or not know an id.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/curseforge_key.h"
#include "support/test_site.h"

namespace tv::test {

class StandInCurseForge {
 public:
  // The API answers on api, the files on cdn (the same site will do).
  StandInCurseForge(TestSite& api, TestSite& cdn, std::string key = kStandInCurseForgeKey);
  StandInCurseForge(const StandInCurseForge&) = delete;
  StandInCurseForge& operator=(const StandInCurseForge&) = delete;

  struct File {
    int64_t id = 0;
    int64_t modId = 0;
    std::string fileName;
    std::string body;
    bool blocked = false;  // downloadUrl null: the author keeps the file off other tools
    // The downloadUrl given instead of the stand-in's own; empty: its own.
    std::string downloadUrl;
    int64_t statedLength = -1;  // the fileLength given instead of the body's size; -1: the size
  };
  void add(File file);
  // A mod that POST /v1/mods answers for: its name and its page.
  struct Mod {
    int64_t id = 0;
    std::string name;
    std::string websiteUrl;
  };
  void addMod(Mod mod);
  // The API answers as if it did not know the id.
  void forget(int64_t id);
  // The next `times` API requests answer 403 with this Retry-After (empty: none).
  void rateLimit(int times, std::string retryAfter);
  // Every API request is answered with this body (empty: the real answer).
  void answerWith(std::string body);

  std::string apiURL() const;   // the origin to pass as the API address
  std::string cdnHost() const;  // "127.0.0.1:<port>" of the download host
  // The address the stand-in gives for a file.
  std::string fileURL(int64_t id) const;
  std::string filePath(int64_t id) const;  // its path on the download host

  int apiRequests() const;  // POSTs answered, of files and of mods, refused ones included
  std::vector<std::vector<int64_t>> batches() const;  // the ids of each accepted request

  // The answer's text for a set of records, as the API writes it.
  static std::string answerFor(const std::vector<File>& files, const std::string& urlBase);

 private:
  void answer(const httplib::Request& req, httplib::Response& res);
  void answerMods(const httplib::Request& req, httplib::Response& res);
  // The refusals both routes share: a wrong method or key, the rate limit,
  // garbage. True when res is already answered.
  bool refused(const httplib::Request& req, httplib::Response& res);

  TestSite& api_;
  TestSite& cdn_;
  const std::string key_;
  mutable std::mutex mu_;  // guards everything below
  std::map<int64_t, File> files_;
  std::map<int64_t, Mod> mods_;
  int limited_ = 0;
  std::string retryAfter_;
  std::string garbage_;
  int requests_ = 0;
  std::vector<std::vector<int64_t>> batches_;
};

}  // namespace tv::test
