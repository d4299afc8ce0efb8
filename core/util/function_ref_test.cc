#include "core/util/function_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantrell {
namespace {

int Twice(int n) { return 2 * n; }

int CallOrMinusOne(FunctionRef<int(int)> f, int n) { return f ? f(n) : -1; }

TEST(FunctionRefTest, CallsWhatItWasGivenAndKnowsWhenItWasGivenNothing) {
  int calls = 0;
  auto counting = [&calls](int n) { return n + ++calls; };
  const std::function<int(int)> wrapped = Twice;
  const std::function<int(int)> empty;
  int (*null_pointer)(int) = nullptr;

  EXPECT_EQ(CallOrMinusOne(counting, 10), 11);
  EXPECT_EQ(CallOrMinusOne(counting, 10), 12);  // the caller's lambda itself, not a copy
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(CallOrMinusOne(Twice, 4), 8);
  EXPECT_EQ(CallOrMinusOne(&Twice, 5), 10);
  EXPECT_EQ(CallOrMinusOne(wrapped, 6), 12);
  EXPECT_EQ(CallOrMinusOne([](int n) { return n * n; }, 7), 49);
  // Nothing to call: a receiver that tests sees none instead of a call that throws.
  EXPECT_EQ(CallOrMinusOne(nullptr, 1), -1);
  EXPECT_EQ(CallOrMinusOne(empty, 1), -1);
  EXPECT_EQ(CallOrMinusOne(null_pointer, 1), -1);
  EXPECT_EQ(CallOrMinusOne({}, 1), -1);
}

TEST(FunctionRefTest, PassesArgumentsThroughWithoutCopies) {
  std::string moved_into;
  auto move_into = [&](std::string&& s) { moved_into = std::move(s); };
  FunctionRef<void(std::string&&)> take = move_into;  // the lambda outlives the reference
  std::string text(100, 'x');
  take(std::move(text));
  EXPECT_EQ(moved_into, std::string(100, 'x'));

  int target = 0;
  auto set_to_42 = [](int& n) { n = 42; };
  FunctionRef<void(int&)> set = set_to_42;
  set(target);
  EXPECT_EQ(target, 42);
}

}  // namespace
}  // namespace vantrell
