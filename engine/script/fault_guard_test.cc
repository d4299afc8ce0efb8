#include "engine/script/fault_guard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vantrell {
namespace {

void* ChainHead() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// Through volatile values, so the compiler cannot see what the faults are.
int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;

TEST(FaultGuardTest, CallThatReturnsRunsOnce) {
  int calls = 0;
  Fault fault;
  void* head = ChainHead();
  EXPECT_TRUE(CallGuarded([&] { ++calls; }, fault));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ChainHead(), head);
}

TEST(FaultGuardTest, FaultsAreCaughtAndDescribed) {
  struct Case {
    const char* name;
    void (*fault)();
    uint32_t code;
    std::string message_start;
    std::string message_end;
  };
  const Case cases[] = {
      {"write to null", [] { *g_nowhere = 1; }, EXCEPTION_ACCESS_VIOLATION,
       "Access violation at address ", "in module 'engine_tests.exe'. Write of address 00000000"},
      {"read", [] { g_zero = *(g_nowhere + 4); }, EXCEPTION_ACCESS_VIOLATION,
       "Access violation at address ", ". Read of address 00000010"},
      {"raised", [] { RaiseException(0xE0001234, 0, 0, nullptr); }, 0xE0001234,
       "External exception E0001234 at address ", "'"},
      {"division by zero", [] { g_zero = 10 / g_zero; }, EXCEPTION_INT_DIVIDE_BY_ZERO,
       "Division by zero at address ", "in module 'engine_tests.exe'"},
  };
  for (const Case& c : cases) {
    Fault fault;
    void* head = ChainHead();
    bool reached_end = false;
    EXPECT_FALSE(CallGuarded([&] { c.fault(); reached_end = true; }, fault)) << c.name;
    EXPECT_FALSE(reached_end) << c.name;
    EXPECT_EQ(ChainHead(), head) << c.name << ": the frame chain is as before";
    EXPECT_EQ(fault.Code, c.code) << c.name;
    const std::string message = FaultMessage(fault);
    EXPECT_EQ(message.substr(0, c.message_start.size()), c.message_start) << message;
    ASSERT_GE(message.size(), c.message_end.size()) << message;
    EXPECT_EQ(message.substr(message.size() - c.message_end.size()), c.message_end) << message;
  }
}

TEST(FaultGuardTest, RepeatedFaultsLeaveNothingBehind) {
  void* head = ChainHead();
  for (int i = 0; i < 2000; ++i) {
    Fault fault;
    ASSERT_FALSE(CallGuarded([] { *g_nowhere = 2; }, fault)) << i;
  }
  EXPECT_EQ(ChainHead(), head);
  // C++ exceptions unwind as before.
  EXPECT_THROW(throw std::runtime_error("still works"), std::runtime_error);
}

TEST(FaultGuardTest, InnerHandlerSeesItsOwnFaultFirst) {
  Fault outer, inner;
  bool inner_caught = false, after_inner = false;
  EXPECT_TRUE(CallGuarded(
      [&] {
        inner_caught = !CallGuarded([] { RaiseException(0xE0000001, 0, 0, nullptr); }, inner);
        after_inner = true;
      },
      outer));
  EXPECT_TRUE(inner_caught);
  EXPECT_TRUE(after_inner);
  EXPECT_EQ(inner.Code, 0xE0000001u);
  EXPECT_EQ(outer.Code, 0u);
}

TEST(FaultGuardTest, HandlersInsideTheSystemAreNotStolen) {
  // IsBadReadPtr touches the address and catches the fault with a handler of its own.
  Fault fault;
  BOOL bad = FALSE;
  EXPECT_TRUE(CallGuarded([&] { bad = IsBadReadPtr(reinterpret_cast<const void*>(16), 4); }, fault));
  EXPECT_TRUE(bad);
}

// A frame of the called code that only looks on: it records each call and lets the search go
// on, as a termination handler's frame does.
struct WatchFrame {
  WatchFrame* next;
  void* handler;
};
std::vector<DWORD> g_watched_flags;

extern "C" EXCEPTION_DISPOSITION __cdecl WatchHandler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  g_watched_flags.push_back(record->ExceptionFlags);
  return ExceptionContinueSearch;
}

__attribute__((noinline)) void FaultBelowAWatchFrame() {
  WatchFrame frame;
  asm volatile("movl %%fs:0, %0" : "=r"(frame.next));
  frame.handler = reinterpret_cast<void*>(&WatchHandler);
  asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  RaiseException(0xE0000002, 0, 0, nullptr);
  asm volatile("movl %0, %%fs:0" : : "r"(frame.next) : "memory");
}

TEST(FaultGuardTest, FramesOfTheCalledCodeAreUnwound) {
  g_watched_flags.clear();
  Fault fault;
  void* head = ChainHead();
  EXPECT_FALSE(CallGuarded([] { FaultBelowAWatchFrame(); }, fault));
  EXPECT_EQ(fault.Code, 0xE0000002u);
  EXPECT_EQ(ChainHead(), head);
  ASSERT_EQ(g_watched_flags.size(), 2u) << "asked first, then told of the unwinding";
  EXPECT_EQ(g_watched_flags[0] & EXCEPTION_UNWINDING, 0u);
  EXPECT_NE(g_watched_flags[1] & EXCEPTION_UNWINDING, 0u);
}

}  // namespace
}  // namespace vantrell
