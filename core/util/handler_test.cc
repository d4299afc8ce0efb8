#include "core/util/handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vantrell {
namespace {

int Triple(int n) { return 3 * n; }

// Handlers of every kind of callable: small lambdas kept inside, larger ones and those that own
// something on the heap, plain functions and std::function objects.
TEST(HandlerTest, CallsWhatItHoldsAndIsEmptyWhenGivenNothing) {
  int calls = 0;
  Handler<int(int)> small = [&calls](int n) { return n + ++calls; };
  EXPECT_EQ(small(10), 11);
  EXPECT_EQ(small(10), 12);  // the lambda's state is the handler's own

  const std::string a(40, 'a'), b(40, 'b');
  Handler<std::string(int)> large = [a, b](int n) { return a.substr(0, n) + b.substr(0, n); };
  EXPECT_EQ(large(2), "aabb");

  Handler<int(int)> function = Triple;
  EXPECT_EQ(function(4), 12);
  Handler<int(int)> wrapped = std::function<int(int)>(Triple);
  EXPECT_EQ(wrapped(5), 15);

  Handler<int(int)> none;
  Handler<int(int)> from_null = nullptr;
  Handler<int(int)> from_empty = std::function<int(int)>();
  int (*null_pointer)(int) = nullptr;
  Handler<int(int)> from_null_pointer = null_pointer;
  EXPECT_FALSE(none);
  EXPECT_FALSE(from_null);
  EXPECT_FALSE(from_empty);
  EXPECT_FALSE(from_null_pointer);
  EXPECT_TRUE(small);
  EXPECT_TRUE(large);
}

TEST(HandlerTest, OwnsItsCallableThroughMovesReassignmentAndReset) {
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  Handler<int()> first = [owned] { return *owned; };  // too large to be kept inside
  owned.reset();
  EXPECT_EQ(first(), 7);

  Handler<int()> second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second(), 7);
  EXPECT_FALSE(watch.expired());

  second = [] { return 8; };  // the old callable is destroyed when replaced
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(second(), 8);

  auto again = std::make_shared<int>(9);
  watch = again;
  second = [again] { return *again; };
  again.reset();
  second = nullptr;
  EXPECT_FALSE(second);
  EXPECT_TRUE(watch.expired());

  {
    auto scoped = std::make_shared<int>(1);
    watch = scoped;
    Handler<int()> local = [scoped] { return *scoped; };
  }
  EXPECT_TRUE(watch.expired()) << "destroyed with its handler";

  Handler<int()> self = [] { return 1; };
  Handler<int()>& alias = self;
  self = std::move(alias);
  EXPECT_TRUE(self);
  EXPECT_EQ(self(), 1);
}

}  // namespace
}  // namespace vantrell
