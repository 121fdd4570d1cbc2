// The limits both HTTP clients are handed, and how their timeouts read.
#include <gtest/gtest.h>

#include "net/http_transport.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// transferMs comes from the context's deadline alone, connectMs from the sooner of that deadline
// and the limit passed in. A 0 in either field means there is nothing to stop at.
TEST(TransportTimeouts, ConnectingStopsAtTheSoonerOfDeadlineAndLimit) {
  ContextPtr open = Context::background();
  EXPECT_EQ(transportTimeouts(open, 0s).transferMs, 0);
  EXPECT_EQ(transportTimeouts(open, 0s).connectMs, 0);
  EXPECT_EQ(transportTimeouts(open, 2s).transferMs, 0);
  EXPECT_EQ(transportTimeouts(open, 2s).connectMs, 2000);
  // A part of a millisecond counts as a whole one: cut down, 100us would become 0 and read as no
  // limit.
  EXPECT_EQ(transportTimeouts(open, 100us).connectMs, 1);

  const ScopedContext longer(Context::withTimeout(open, 1h));
  TransportTimeouts limited = transportTimeouts(longer.get(), 2s);
  EXPECT_GT(limited.transferMs, 2000);
  EXPECT_EQ(limited.connectMs, 2000);

  const ScopedContext shorter(Context::withTimeout(open, 1s));
  TransportTimeouts bounded = transportTimeouts(shorter.get(), 1h);
  EXPECT_GT(bounded.transferMs, 0);
  EXPECT_EQ(bounded.connectMs, bounded.transferMs);

  // A year is 31,536,000,000 ms, more than 32 signed bits hold, so the value stops at
  // 2,147,483,647 instead of wrapping.
  const ScopedContext endless(Context::withTimeout(open, 24h * 365));
  EXPECT_EQ(transportTimeouts(endless.get(), 0s).transferMs, 0x7fffffff);
}

TEST(TransportTimeout, WhileConnectingItIsTheConnectLimit) {
  const std::string url = "https://torvelund.example/index.toml";
  ContextPtr open = Context::background();
  // The flag tells whether the connection was still being made; once it is false, the same call
  // has no error to give.
  EXPECT_ERROR(transportTimeout(open, url, true, 5s), ErrorKind::Other,
               "запрос " + url + ": не удалось подключиться за 5 с");
  EXPECT_OK(transportTimeout(open, url, false, 5s));

  ContextPtr ended = Context::withTimeout(open, 1h);
  ended->cancel();
  // An ended context speaks for itself.
  EXPECT_OK(transportTimeout(ended, url, true, 5s));
}

}  // namespace
}  // namespace tv
