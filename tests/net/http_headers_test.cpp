// The response headers a download reads: Retry-After and Content-Range.
#include <gtest/gtest.h>

#include <array>

#include "net/download_resume.h"
#include "net/http.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// The decision rests on the host parsed from the address, compared as a whole. A listed name that
// is merely the start of a longer host, or stands in the query or before an @, does not count.
TEST(ScopedHeader, GoesOnlyToTheHostsItNames) {
  // Blanks around a name and its letter case are ignored, and an IPv6 address is written in
  // brackets so that its port can be told apart.
  const ScopedHeader key{
      "x-api-key: k",
      {"api.curseforge.com", " Edge.ForgeCDN.net ", "[::1]:8443", "127.0.0.1:9000"}};
  struct Case {
    const char* url;
    bool allowed;
  };
  const auto cases = std::to_array<Case>({
      {"https://api.curseforge.com/v1/mods/files", true},
      {"https://API.CurseForge.com:443/v1/mods/files", true},  // a name without port: any port
      {"https://edge.forgecdn.net/files/1/2/a.jar", true},
      {"https://mediafilez.forgecdn.net/files/1/2/a.jar", false},
      {"https://api.curseforge.com.evil.example/", false},
      {"https://evil.example/?h=api.curseforge.com", false},
      {"https://api.curseforge.com@evil.example/", false},  // user information is no host
      {"https://evil.example@api.curseforge.com/", true},
      {"http://127.0.0.1:9000/x", true},
      {"http://127.0.0.1:9001/x", false},  // a name with a port: that port only
      {"http://[::1]:8443/x", true},
      {"http://[::1]/x", false},
      {"/relative/path", false},
      {"not a url", false},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(key.allows(cases[i].url), cases[i].allowed) << i << ": " << cases[i].url;
  }
  EXPECT_FALSE((ScopedHeader{"x: y", {""}}.allows("https://a.example/")));
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
  // 31 Dec 2026 10:00:00 UTC
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1798711200));
  struct Case {
    const char* value;
    // No value means that the header could not be read, which differs from 0s, where it was read
    // and asks for no wait.
    std::optional<Clock::duration> wait;
  };
  // A wait is capped at 24 hours, and a date already past gives zero, not a negative wait. From
  // 10:00 to the next midnight is 14 hours. Of the date forms only the one with a short day name
  // and GMT is accepted.
  const auto cases = std::to_array<Case>({
      {"120", 120s},
      {" 0 ", 0s},
      {"99999999999", 24h},
      {"Thu, 31 Dec 2026 10:00:30 GMT", 30s},
      {"Thu, 31 Dec 2026 09:00:00 GMT", 0s},
      {"Fri, 01 Jan 2027 00:00:00 GMT", 14h},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"Thu, 31 Dec 2026 10:00:30 UTC", std::nullopt},
      {"Thursday, 31-Dec-26 10:00:30 GMT", std::nullopt},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].value);
    // The current time is passed in, so the date rows do not depend on when the test runs.
    EXPECT_EQ(parseRetryAfter(cases[i].value, now), cases[i].wait);
  }
}

TEST(ContentRange, OnlyAWholeRangeOfAKnownOrUnknownTotalReads) {
  struct Case {
    const char* value;
    bool reads;
    // Both ends are inclusive, and a total of -1 stands for the unknown size written as a star.
    int64_t first, last, total;
  };
  // As the last position is inclusive it must be below the total: 5-9 needs at least 10 bytes, so
  // 5-9/9 is refused, while 0-0/1 is a valid range of one byte.
  const auto cases = std::to_array<Case>({
      {"bytes 100-299/300", true, 100, 299, 300},
      {"Bytes 0-0/1", true, 0, 0, 1},
      {"bytes 5-9/*", true, 5, 9, -1},
      {"bytes 5-9/9", false, 0, 0, 0},
      {"bytes 9-5/20", false, 0, 0, 0},
      {"bytes */300", false, 0, 0, 0},
      {"bytes 1-2", false, 0, 0, 0},
      {"items 1-2/3", false, 0, 0, 0},
      {"bytes -1-2/3", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].value);
    auto range = parseContentRange(cases[i].value);
    ASSERT_EQ(range.has_value(), cases[i].reads);
    // The zeros in the refused rows are mere fillers and are not compared.
    if (!range) continue;
    EXPECT_EQ(range->first, cases[i].first);
    EXPECT_EQ(range->last, cases[i].last);
    EXPECT_EQ(range->total, cases[i].total);
  }
}

}  // namespace
}  // namespace tv
