#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/context.h"
#include "support/thread_budget.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

bool endsWithin(const ContextPtr& ctx, std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!ctx->done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  return ctx->done();
}

// The deadline timer's thread may be refused: making a context with a
// deadline then still succeeds, and the next deadline starts the thread,
// which ends the earlier context too.
TEST(Context, ADeadlineWhoseTimerThreadIsRefusedEndsOnceTheNextOneStartsIt) {
  ContextPtr first;
  {
    test::ThreadBudget none(0);
    first = Context::withTimeout(Context::background(), 10ms);
  }
  ContextPtr second = Context::withTimeout(Context::background(), 10ms);
  EXPECT_TRUE(endsWithin(second, 10s));
  EXPECT_TRUE(endsWithin(first, 10s));
  ASSERT_TRUE(first->err().has_value());
  EXPECT_EQ(first->err()->kind(), ErrorKind::DeadlineExceeded);
}

}  // namespace
}  // namespace tv
