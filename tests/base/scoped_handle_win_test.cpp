/*
 * Checks the ownership rules of `ScopedHandle` on real event handles, asking Windows itself
 * whether a handle is still open after a move, a reset, a release or a close.
 */
#include "base/scoped_handle_win.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <utility>

namespace tv {
namespace {

// The call fails for a closed handle. Ask before another handle is opened, since Windows may give
// the same value out again.
bool isOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(ScopedHandle, ClosesOnceWhateverOwnsItLast) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  {
    ScopedHandle first(event);
    ScopedHandle second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), event);
    ScopedHandle third;
    // Ownership has now passed through three objects; only the end of the scope, where the last
    // one dies, may close the event.
    third = std::move(second);
    EXPECT_TRUE(isOpen(event));
  }
  EXPECT_FALSE(isOpen(event));

  // The two values an API returns for "none" are never closed.
  EXPECT_FALSE(ScopedHandle(INVALID_HANDLE_VALUE).valid());
  EXPECT_FALSE(ScopedHandle(nullptr).valid());
}

TEST(ScopedHandle, ResetClosesTheHandleHeldAndReleaseGivesItUp) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ScopedHandle owner(a);
  owner.reset(b);
  EXPECT_FALSE(isOpen(a));
  HANDLE given = owner.release();
  EXPECT_EQ(given, b);
  EXPECT_FALSE(owner.valid());
  EXPECT_TRUE(isOpen(b));
  // `release` left the handle to the caller, so the test has to close it.
  CloseHandle(b);
}

TEST(ScopedHandle, CloseSaysTheSystemClosedItAndEmptiesTheOwner) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ScopedHandle owner(event);
  EXPECT_TRUE(owner.close());
  EXPECT_FALSE(isOpen(event));
  EXPECT_FALSE(owner.valid());
  // Nothing held, nothing to refuse.
  EXPECT_TRUE(owner.close());
  EXPECT_TRUE(ScopedHandle(INVALID_HANDLE_VALUE).close());
}

}  // namespace
}  // namespace tv
