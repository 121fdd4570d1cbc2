// What a partial download needs to continue where it stopped: the address
// it came from, the validator of the response it came from and the whole
// file's size. It lives in a small file beside the partial file, so that a
// later attempt, or a later start of the launcher, can ask for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "net/http.h"

namespace tv {

struct ResumeRecord {
  std::string url;
  std::string validator;  // sent as If-Range
  int64_t size = 0;       // the whole file's
};

// The most a record file may hold: an address and a validator, each of
// which travels in a request line or header that servers refuse far sooner
// (8 KiB is a common limit). A larger file is no record.
inline constexpr int64_t kResumeRecordCap = int64_t{64} * 1024;

// partPath + ".resume".
std::string resumeRecordPath(const std::string& partPath);
// None when there is no record or it does not read; present, when given,
// tells whether a record file was there at all (one that does not read, or
// is too large to be a record, is still there to remove).
std::optional<ResumeRecord> loadResumeRecord(const std::string& partPath, bool* present = nullptr);
Status saveResumeRecord(const std::string& partPath, const ResumeRecord& record);
void removeResumeRecord(const std::string& partPath);

// The response's validator for If-Range: a strong ETag, else Last-Modified;
// empty when it has neither (a weak ETag cannot validate a range).
std::string rangeValidator(const HttpResponse& response);

// "bytes <first>-<last>/<total>"; total is -1 for "*".
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = -1;
};
std::optional<ContentRange> parseContentRange(std::string_view value);

}  // namespace tv
