/*
 * Stores what a partial download needs as a small JSON object, and reads the response headers that
 * decide whether it may continue. The validator that rangeValidator picks goes into the record; a
 * later call loads the record, sends the validator back and compares the server's parsed
 * Content-Range with the recorded size. Loading checks every field again, since the file may hold
 * anything by then.
 */
#include "net/download_resume.h"

#include <charconv>

#include "base/file.h"
#include "base/text.h"
#include "net/json_read.h"

namespace tv {

std::string resumeRecordPath(const std::string& partPath) { return partPath + ".resume"; }

std::optional<ResumeRecord> loadResumeRecord(const std::string& partPath, bool* present) {
  const std::string path = resumeRecordPath(partPath);
  auto text = readFileUpTo(path, kResumeRecordCap);
  // Only a read that failed asks whether the file is there: one too large
  // to read is removed like one that does not decode.
  if (present) *present = text.ok() || pathExists(path);
  if (!text) return std::nullopt;
  auto json = parseJSON(*text);
  if (!json) return std::nullopt;
  ResumeRecord record;
  Status read = JsonFields(*json)
                    .read("url", record.url)
                    .read("validator", record.validator)
                    .read("size", record.size)
                    .status();
  if (!read || record.url.empty() || record.validator.empty() || record.size <= 0) {
    return std::nullopt;
  }
  // The validator goes back into a request header as it stands.
  for (char c : record.validator) {
    // A line break here would end the header early; the cast keeps bytes from 0x80 up from
    // comparing as negative and being refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  return record;
}

Status saveResumeRecord(const std::string& partPath, const ResumeRecord& record) {
  Json json = {{"url", record.url}, {"validator", record.validator}, {"size", record.size}};
  std::string text;
  try {
    text = json.dump();
  } catch (const std::exception& e) {  // text from the network that is not UTF-8
    // Returned as an error, so that downloadVerified goes on without a record instead of being
    // ended by the exception.
    return Error(std::string("resume record: ") + e.what());
  }
  return writeFile(resumeRecordPath(partPath), text, 0666);
}

void removeResumeRecord(const std::string& partPath) {
  (void)removePath(resumeRecordPath(partPath));
}

std::string rangeValidator(const HttpResponse& response) {
  if (!response.etag.empty() && !startsWith(response.etag, "W/")) return response.etag;
  return response.lastModified;
}

namespace {

// from_chars stops quietly at the first character that is no digit, so the end check is what
// refuses "12x"; it also accepts a minus sign, hence the test for negative values.
std::optional<int64_t> number(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<ContentRange> parseContentRange(std::string_view value) {
  std::string text = trimSpace(value);
  std::string_view rest(text);
  if (rest.size() < 6 || !equalFoldASCII(rest.substr(0, 6), "bytes ")) return std::nullopt;
  rest.remove_prefix(6);
  const size_t dash = rest.find('-');
  const size_t slash = rest.find('/');
  // A dash after the slash would make the length slash - dash - 1 below wrap around.
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) {
    return std::nullopt;
  }
  auto first = number(rest.substr(0, dash));
  auto last = number(rest.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, -1};
  std::string_view total = rest.substr(slash + 1);
  if (total != "*") {
    auto whole = number(total);
    // last is inclusive, so "bytes 100-199/200" passes and "bytes 100-199/199" does not.
    if (!whole || *whole <= *last) return std::nullopt;
    range.total = *whole;
  }
  return range;
}

}  // namespace tv
