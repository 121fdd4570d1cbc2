#include "base/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tv {
namespace {

// Handles are small numbers, 0 is "none"; what was closed is written down,
// and handle 13 is one the "system" refuses to close.
std::vector<int> closed;

struct NumberTraits {
  using Handle = int;
  static Handle invalid() noexcept { return 0; }
  static bool close(Handle handle) noexcept {
    closed.push_back(handle);
    return handle != 13;
  }
};
using Number = UniqueHandle<NumberTraits>;

// Negative numbers are a second way of saying "none".
struct SignedTraits : NumberTraits {
  static bool valid(Handle handle) noexcept { return handle > 0; }
};
using Signed = UniqueHandle<SignedTraits>;

TEST(UniqueHandle, ClosesEachHandleOnceWhateverOwnsItLast) {
  closed.clear();
  {
    Number first(1);
    Number second(std::move(first));
    EXPECT_FALSE(first);
    Number third(2);
    third = std::move(second);  // 2 goes, 1 moves on
    EXPECT_EQ(closed, std::vector<int>{2});
    EXPECT_EQ(third.get(), 1);
    Number none;
    EXPECT_FALSE(none.valid());
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}

TEST(UniqueHandle, ResetReleaseAndClose) {
  closed.clear();
  Number owner(1);
  owner.reset(2);
  EXPECT_EQ(closed, std::vector<int>{1});
  EXPECT_EQ(owner.release(), 2);
  EXPECT_FALSE(owner);
  owner.reset(13);
  EXPECT_FALSE(owner.close());  // refused, and empty all the same
  EXPECT_FALSE(owner);
  EXPECT_TRUE(owner.close());  // nothing held, nothing to refuse
  EXPECT_EQ(closed, (std::vector<int>{1, 13}));
}

TEST(UniqueHandle, TraitsMayNameMoreThanOneNone) {
  closed.clear();
  {
    Signed negative(-1);
    EXPECT_FALSE(negative);
    EXPECT_TRUE(negative.close());
    Signed positive(3);
    EXPECT_TRUE(positive);
  }
  EXPECT_EQ(closed, std::vector<int>{3});
}

}  // namespace
}  // namespace tv
