/*
 * One thread swaps the session token between two values while three others read it, and each read
 * must match one of them exactly.
 */
#include "services/SessionToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

TEST(SessionTokenConcurrencyTest, ReadersSeeAWholeOldOrNewTokenWhileItChanges)
{
    // Length and letter both differ, so a mix of the two matches neither.
    const QString first = QString(512, QLatin1Char('a'));
    const QString second = QString(777, QLatin1Char('b'));
    // Set before the readers start, since an empty token would count as torn.
    setSessionToken(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};

    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString seen = sessionToken();
                if (seen != first && seen != second)
                    ++torn;
            }
        });
    }
    for (int i = 0; i < 20000; ++i)
        setSessionToken(i % 2 ? first : second);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(torn.load(), 0);
    setSessionToken({});
    EXPECT_TRUE(sessionToken().isEmpty());
}

} // namespace
} // namespace veltrane
