/*
 * Checks that guarded work ends in a code whatever stopped it: 0 for a normal end, one common code
 * for thrown C++ values, and a code by kind of fault for signals. Each signal is raised by the
 * guarded thread itself, which lets the tests repeat faults, nest guards and run them on two
 * threads.
 */
#include "platform/service/fault_guard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

namespace qvnx::service {
namespace {

TEST(FaultGuard, FaultsBecomeCodes) {
  struct Case {
    const char* label;
    std::function<void()> work;
    uint32_t want;
  } cases[] = {
      {"normal end", [] {}, 0},
      {"C++ exception", [] { throw std::runtime_error("boom"); }, kFaultCppException},
      {"non-standard throw", [] { throw 42; }, kFaultCppException},
      {"SIGSEGV", [] { ::raise(SIGSEGV); }, kFaultAccessViolation},
      {"SIGBUS", [] { ::raise(SIGBUS); }, kFaultAccessViolation},
      {"SIGFPE", [] { ::raise(SIGFPE); }, kFaultIntegerDivideByZero},
      {"SIGILL", [] { ::raise(SIGILL); }, kFaultIllegalInstruction},
  };
  for (const Case& c : cases) {
    uint32_t got = RunGuarded(c.work);
    EXPECT_EQ(got, c.want) << c.label << ": got " << std::hex << got << ", want " << c.want;
  }
}

TEST(FaultGuard, RepeatedAndNestedFaultsReturnToTheirOwnGuard) {
  // Repeated because a signal left blocked, or a handler left reset, after the first fault would
  // show only at the next one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RunGuarded([] { ::raise(SIGSEGV); }), kFaultAccessViolation);
  uint32_t inner = 0;
  // The outer fault comes after the inner guard has returned, so the outer guard must be in force
  // again by then.
  uint32_t outer = RunGuarded([&] {
    inner = RunGuarded([] { ::raise(SIGFPE); });
    ::raise(SIGSEGV);
  });
  EXPECT_EQ(inner, kFaultIntegerDivideByZero);
  EXPECT_EQ(outer, kFaultAccessViolation);
}

TEST(FaultGuard, EachThreadHasItsOwnGuard) {
  // b starts at 1 so that the 0 expected at the end can only come from its guard.
  uint32_t a = 1, b = 1;
  std::thread ta([&] { a = RunGuarded([] { ::raise(SIGSEGV); }); });
  std::thread tb([&] { b = RunGuarded([] {}); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, kFaultAccessViolation);
  EXPECT_EQ(b, 0u);
}

}  // namespace
}  // namespace qvnx::service
