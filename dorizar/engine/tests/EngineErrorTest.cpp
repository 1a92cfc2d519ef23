/*
 * Checks the path from an engine status code to its name, to the text of an EngineError, and to
 * the exception from throwIfEngineError. The engine keeps its last error text per thread, apart
 * from the returned code, so the tests either make a real call fail first or start a thread with
 * no stored text.
 */
#include "engine/EngineError.h"

#include <veltrane/bars.h>

#include <gtest/gtest.h>

#include <thread>

namespace veltrane {
namespace {

TEST(EngineStatusNameTest, NamesEveryCodeTheEngineReturnsAndMarksTheRest)
{
    struct Case {
        int32_t code;
        const char* name;
    };
    // 10, 99 and 101 sit right next to the known codes 9 and 100, and INT32_MIN shows that a
    // negative code keeps its sign in the name.
    const Case cases[] = {
        {0, "Ok"},
        {1, "NullPointer"},
        {2, "InvalidUtf8"},
        {3, "InvalidArgument"},
        {4, "NotInitialized"},
        {5, "AlreadyExists"},
        {6, "NotFound"},
        {7, "IoError"},
        {8, "NetworkError"},
        {9, "DeserializeError"},
        {100, "InternalError"},
        {10, "Unknown(10)"},
        {99, "Unknown(99)"},
        {101, "Unknown(101)"},
        {-1, "Unknown(-1)"},
        {INT32_MIN, "Unknown(-2147483648)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineStatusName(c.code), QString::fromLatin1(c.name)) << c.code;
}

TEST(EngineErrorTest, ToStringNamesTheCodeAndKeepsPercentSignsInTheMessage)
{
    struct Case {
        const char* name;
        int32_t code;
        QString message;
        QString text;
    };
    // Chained QString::arg calls would also replace a %1 that came in with the message, so markers
    // and lone percent signs must come out unchanged.
    const Case cases[] = {
        {"not found", 6, QStringLiteral("getDecimatedBars: no series"),
         QStringLiteral("EngineError(NotFound): getDecimatedBars: no series")},
        {"invalid argument", 3, QStringLiteral("ingestBars: x"), QStringLiteral("EngineError(InvalidArgument): ingestBars: x")},
        {"markers in the message", 100, QStringLiteral("op: %1 and %2"),
         QStringLiteral("EngineError(InternalError): op: %1 and %2")},
        {"unknown code, empty message", 42, QString(), QStringLiteral("EngineError(Unknown(42)): ")},
        {"percent sign alone", 7, QStringLiteral("disk 100% full"), QStringLiteral("EngineError(IoError): disk 100% full")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineError(c.code, c.message).toString(), c.text) << c.name;
}

TEST(ThrowIfEngineErrorTest, CodeZeroDoesNotThrowEvenWithAStoredFailure)
{
    EngineBar* bars = nullptr;
    size_t count = 0;
    // 70000 is above the engine's cap of 65536, so this call fails and leaves an error text on the
    // thread; code 0 must still win over it.
    ASSERT_EQ(veltrane_get_recent_bars(70000, 1, &bars, &count), 3);
    EXPECT_NO_THROW(throwIfEngineError(0, "getRecentBars"));
}

TEST(ThrowIfEngineErrorTest, ThrowsTheCodeWithTheOperationAndThisThreadsLastError)
{
    EngineBar* bars = nullptr;
    size_t count = 0;
    const int32_t code = veltrane_get_recent_bars(70000, 1, &bars, &count);
    try {
        // A marker in the operation name has to survive as well.
        throwIfEngineError(code, "getRecentBars %1");
        FAIL() << "no EngineError";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, 3);
        EXPECT_EQ(error.message,
                  QStringLiteral("getRecentBars %1: veltrane_get_recent_bars: requested 70000 bars > 65536 cap"));
    }
}

TEST(ThrowIfEngineErrorTest, AFailureWithoutTextCarriesWhateverTheThreadHeld)
{
    // A fresh thread has no last error, so the message ends right after the operation.
    std::thread([] {
        // The error is caught inside the lambda because an exception that leaves a thread's
        // function ends the process.
        try {
            throwIfEngineError(2, "setFundamentalsJson");
            ADD_FAILURE() << "no EngineError";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, 2);
            EXPECT_EQ(error.message, QStringLiteral("setFundamentalsJson: "));
        }
    }).join();
}

} // namespace
} // namespace veltrane
