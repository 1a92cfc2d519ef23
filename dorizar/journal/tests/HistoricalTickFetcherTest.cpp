#include "journal/HistoricalTickFetcher.h"

#include "JournalTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kReplayTickMs = 1'700'000'000'000;

TEST(HistoricalTickFetcherTest, ReplayRepliesAreReadByTheirRules)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<HistoricalTick> ticks;
        bool truncated;
        bool clamped;
    };
    const Case cases[] = {
        {"microseconds",
         R"({"ticks":[{"t":1700000000000000,"p":10,"s":2,"side":"b"},{"t":1700000000001000,"p":11,"s":1,"side":"s"}]})",
         {{kReplayTickMs, 10, 2, true}, {kReplayTickMs + 1, 11, 1, false}}, false, false},
        {"seconds", R"({"ticks":[{"t":1700000000,"p":10,"s":2}]})", {{kReplayTickMs, 10, 2, true}}, false, false},
        {"milliseconds", R"({"ticks":[{"t":1700000000005,"p":10,"s":2,"side":"x"}]})",
         {{kReplayTickMs + 5, 10, 2, true}}, false, false},
        {"flags surface with the ticks", R"({"truncated":true,"clamped":true,"ticks":[{"t":1700000000,"p":1,"s":1}]})",
         {{kReplayTickMs, 1, 1, true}}, true, true},
        {"error reply gives nothing", R"({"error":"forbidden","truncated":true,"ticks":[{"t":1700000000,"p":1}]})", {},
         false, false},
        {"not an object", R"([1,2])", {}, false, false},
        {"not JSON", "<html>", {}, false, false},
        {"unusable and older ticks dropped, equal times kept",
         R"({"ticks":[{"t":0,"p":1},{"p":1},{"t":1700000000,"p":0},{"t":1700000000,"p":-2},{"t":1700000002,"p":5},)"
         R"({"t":1700000001,"p":6},{"t":1700000002,"p":7}]})",
         {{kReplayTickMs + 2000, 5, 0, true}, {kReplayTickMs + 2000, 7, 0, true}}, false, false},
    };
    for (const Case& c : cases) {
        bool truncated = true;
        bool clamped = true;
        const QList<HistoricalTick> ticks = HistoricalTickFetcher::parseTicksJson(c.body, &truncated, &clamped);
        EXPECT_EQ(std::vector<HistoricalTick>(ticks.begin(), ticks.end()), c.ticks) << c.name;
        EXPECT_EQ(truncated, c.truncated) << c.name;
        EXPECT_EQ(clamped, c.clamped) << c.name;
    }
}

TEST(HistoricalTickFetcherTest, InvalidWindowFailsBeforeTheCallReturns)
{
    testing_support::journalApp();
    struct Case {
        const char* name;
        const char* symbol;
        qint64 fromMs;
        qint64 toMs;
    };
    const Case cases[] = {{"empty window", "ES", 1000, 1000},
                          {"reversed", "ES", 2000, 1000},
                          {"no start", "ES", 0, 1000},
                          {"no symbol", "", 1000, 2000},
                          {"control byte in symbol", "ES\n&x=1", 1000, 2000}};
    for (const Case& c : cases) {
        HistoricalTickFetcher fetcher;
        QSignalSpy failed(&fetcher, &HistoricalTickFetcher::windowFailed);
        fetcher.fetchWindow(QString::fromLatin1(c.symbol), c.fromMs, c.toMs);
        ASSERT_EQ(failed.size(), 1) << c.name;
        EXPECT_EQ(failed[0][3].toInt(), 0) << c.name;
        EXPECT_EQ(failed[0][4].toString(), QLatin1String(HistoricalTickFetcher::kInvalidWindow)) << c.name;
    }
}

} // namespace
} // namespace veltrane
