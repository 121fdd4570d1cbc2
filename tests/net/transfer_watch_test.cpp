// The one watchdog thread sleeps until the earliest moment a watched
// transfer could break a rule; a transfer that needs it sooner wakes it.
#include "net/transfer_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/status_matchers.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// Waits up to `bound` for ctx to end; whether it did.
bool endsWithin(const ContextPtr& ctx, Clock::duration bound) {
  const auto until = Clock::now() + bound;
  while (!ctx->done() && Clock::now() < until) std::this_thread::sleep_for(5ms);
  return ctx->done();
}

TEST(TransferWatch, AQuietTransferIsEndedAtItsOwnBoundWhileALongerOneIsWatched) {
  TransferLimits patient;
  patient.idle = 60s;
  patient.slowWindow = 0s;
  TransferLimits brief;
  brief.idle = 200ms;
  brief.slowWindow = 0s;

  // The watchdog first goes to sleep until the patient transfer's bound.
  const ContextPtr longRequest = Context::withCancel(Context::background());
  TransferWatch longWatch(longRequest, patient);
  std::this_thread::sleep_for(50ms);
  const ContextPtr shortRequest = Context::withCancel(Context::background());
  TransferWatch shortWatch(shortRequest, brief);

  ASSERT_TRUE(endsWithin(shortRequest, 20s));
  const Status verdict = shortWatch.verdict("http://example.test/a");
  ASSERT_FALSE(verdict.ok());
  EXPECT_EQ(verdict.error().message(),
            "запрос http://example.test/a: сервер не присылает данных 0,2 с");
  EXPECT_FALSE(longRequest->done());
  EXPECT_OK(longWatch.verdict("http://example.test/b"));
}

}  // namespace
}  // namespace tv
