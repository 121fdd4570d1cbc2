/*
 * Exercises how contexts end: by cancel, by deadline, by leaving a scope, or by being created
 * under a parent that has already ended. Ending a context passes down to its children and runs the
 * registered hooks, while the parent stays live. The handle from onDone keeps a hook registered,
 * so tests hold on to it for as long as the hook should run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/context.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelEndsTheWholeSubtreeOnce) {
  auto root = Context::withCancel(Context::background());
  auto child = Context::withCancel(root);
  auto grandchild = Context::withTimeout(child, 1h);
  std::atomic<int> runs{0};
  auto hook = grandchild->onDone([&] { ++runs; });
  root->cancel();
  // The second cancel must change nothing: the hook count below stays at 1.
  root->cancel();
  EXPECT_TRUE(child->done());
  ASSERT_TRUE(grandchild->err());
  EXPECT_EQ(grandchild->err()->kind(), ErrorKind::Cancelled);
  EXPECT_EQ(grandchild->err()->message(), kCancelledText);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Context::background()->done());
}

TEST(ScopedContext, EndsTheChildWithItsScopeAndLeavesTheParent) {
  auto parent = Context::withCancel(Context::background());
  ContextPtr child;
  {
    const ScopedContext scoped(Context::withTimeout(parent, 1h));
    // Keeps the child alive past the scope, so its end can be looked at afterwards.
    child = scoped.get();
    EXPECT_FALSE(scoped->done());
  }
  ASSERT_TRUE(child->err());
  EXPECT_EQ(child->err()->kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(parent->done());
}

TEST(Context, DeadlineEndsAndWakesASleeper) {
  auto ctx = Context::withTimeout(Context::background(), 50ms);
  auto start = Clock::now();
  Status slept = ctx->sleepFor(10s);
  EXPECT_ERROR(slept, ErrorKind::DeadlineExceeded, kDeadlineText);
  // The bound is wide to allow for a slow machine, yet well under the 10 s asked for.
  EXPECT_LT(Clock::now() - start, 5s);
  // A child inherits the earlier deadline of its parent.
  auto parent = Context::withTimeout(Context::background(), 1h);
  auto child = Context::withTimeout(parent, 2h);
  EXPECT_EQ(child->deadline(), parent->deadline());
  EXPECT_FALSE(Context::background()->remaining());
}

TEST(Context, LateChildrenAndLateHooksSeeTheEnd) {
  auto ctx = Context::withCancel(Context::background());
  ctx->cancel();
  EXPECT_TRUE(Context::withCancel(ctx)->done());
  EXPECT_TRUE(Context::withTimeout(Context::background(), -1s)->done());
  bool ran = false;
  auto hook = ctx->onDone([&] { ran = true; });
  // Read with no waiting: on an ended context the hook has to run before onDone returns.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ctx->sleepFor(1h).error().contextEnded());
}

TEST(Context, DroppedHookNeverRunsAndAHookInFlightIsWaitedFor) {
  auto ctx = Context::withCancel(Context::background());
  bool dropped = false;
  {
    auto hook = ctx->onDone([&] { dropped = true; });
  }
  std::atomic<bool> inHook{false}, finished{false};
  auto slow = ctx->onDone([&] {
    inHook = true;
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  // Cancels from another thread, so that this one can drop the handle while the hook is still
  // asleep.
  std::thread canceller([&] { ctx->cancel(); });
  while (!inHook) std::this_thread::yield();
  slow.reset();  // must wait until the running hook has returned
  EXPECT_TRUE(finished);
  canceller.join();
  EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace tv
