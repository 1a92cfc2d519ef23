/*
 * Runs callables that fault on purpose through guardedPluginCall and checks that each fault comes
 * back as a result and a code while the calling thread carries on. The parameterised cases pair
 * one kind of fault with the code expected for it and run it twice on one thread. The remaining
 * tests cover a normal return, a guard inside a guard, a worker thread, and a fault raised outside
 * the guard, which has to end in the handler installed earlier.
 */
#include "studies/PluginCallGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace veltrane {
namespace {

using studies::guardedPluginCall;

// Through a global so the compiler can't see the faults coming.
volatile uintptr_t guardTestBadAddress = 16;
volatile int guardTestZero = 0;
volatile bool guardTestDeeper = true;

void guardTestSegfault()
{
    *reinterpret_cast<volatile int*>(guardTestBadAddress) = 1;
}

void guardTestDivide()
{
    // On x86 an integer division by zero raises SIGFPE; some other processors just return a value,
    // and then this case would have no fault to catch.
    volatile int quotient = 7 / guardTestZero;
    (void)quotient;
}

void guardTestIllegal()
{
    __builtin_trap();
}

__attribute__((noinline)) int guardTestRecurse(int depth)
{
    // Each level holds at least 512 bytes, so a stack of 8 MiB is gone within 16384 calls, long
    // before depth could overflow.
    volatile char frame[512];
    frame[0] = char(depth);
    // Reading the frame after the inner call keeps this from being a tail call, which could be
    // turned into a loop that uses no stack.
    return guardTestDeeper ? guardTestRecurse(depth + 1) + frame[0] : frame[0];
}

void guardTestOverflow()
{
    guardTestRecurse(0);
}

void guardTestThrow()
{
    throw std::runtime_error("plug-in failure");
}

struct GuardCase {
    const char* name;
    void (*fault)();
    uint32_t code;
};

class PluginCallGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(PluginCallGuardTest, FaultReturnsItsCodeAndTheThreadGoesOn)
{
    const GuardCase& c = GetParam();
    uint32_t code = 0;

    const int32_t result = guardedPluginCall(&code, [&] { c.fault(); });
    // The same thread is guarded again afterwards.
    uint32_t second = 0;
    // A recovery that left the signal blocked, or its handler stack marked as in use, would show
    // only at this second fault.
    const int32_t again = guardedPluginCall(&second, [&] { c.fault(); });

    EXPECT_EQ(result, studies::kPluginCallFaulted);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(again, studies::kPluginCallFaulted);
    EXPECT_EQ(second, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PluginCallGuardTest,
    ::testing::Values(GuardCase{"AccessViolation", &guardTestSegfault, studies::kFaultAccessViolation},
                      GuardCase{"IntegerDivide", &guardTestDivide, studies::kFaultIntegerDivide},
                      GuardCase{"IllegalInstruction", &guardTestIllegal, studies::kFaultIllegalInstruction},
                      GuardCase{"StackOverflow", &guardTestOverflow, studies::kFaultStackOverflow},
                      GuardCase{"LanguageException", &guardTestThrow, studies::kFaultLanguageException}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST(PluginCallGuardBasicsTest, NormalReturnIsZeroAndLeavesTheCode)
{
    // Starts nonzero so that a guard which clears the code on a normal return would be noticed.
    uint32_t code = 42;
    int calls = 0;

    EXPECT_EQ(guardedPluginCall(&code, [&] { ++calls; }), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, 42u);
}

TEST(PluginCallGuardBasicsTest, NestedGuardCatchesItsOwnFaultOnly)
{
    uint32_t outer = 0;
    uint32_t inner = 0;
    int32_t innerResult = 1;

    const int32_t outerResult = guardedPluginCall(&outer, [&] {
        innerResult = guardedPluginCall(&inner, [] { guardTestSegfault(); });
    });

    EXPECT_EQ(innerResult, studies::kPluginCallFaulted);
    EXPECT_EQ(inner, studies::kFaultAccessViolation);
    // The inner guard absorbed the fault and its callable returned normally, so the outer call
    // counts as a success.
    EXPECT_EQ(outerResult, 0);
}

TEST(PluginCallGuardBasicsTest, WorkerThreadsAreGuardedToo)
{
    uint32_t code = 0;
    int32_t result = 0;
    // A stack overflow leaves no room for a signal handler on the same stack, and an alternate
    // stack is set up per thread, so a worker is a case of its own.
    std::thread worker([&] { result = guardedPluginCall(&code, [] { guardTestOverflow(); }); });
    worker.join();

    EXPECT_EQ(result, studies::kPluginCallFaulted);
    EXPECT_EQ(code, studies::kFaultStackOverflow);
}

void guardTestEarlierHandler(int, siginfo_t*, void*)
{
    // Returning would run the faulting store again; _exit is allowed in a signal handler, and 3 is
    // the status the death test waits for.
    _exit(3);
}

// A fault outside any plug-in call still reaches the handler installed before the guard
// (the crash logger's, in the terminal).
TEST(PluginCallGuardDeathTest, FaultOutsideAPluginCallGoesToTheEarlierHandler)
{
    // This style starts the test program afresh for the child, so guards used by earlier tests
    // aren't inherited and the handler below really comes first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction earlier {};
            earlier.sa_sigaction = &guardTestEarlierHandler;
            earlier.sa_flags = SA_SIGINFO;
            sigemptyset(&earlier.sa_mask);
            sigaction(SIGSEGV, &earlier, nullptr);
            uint32_t code = 0;
            guardedPluginCall(&code, [] { guardTestSegfault(); });
            guardTestSegfault();
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace veltrane
