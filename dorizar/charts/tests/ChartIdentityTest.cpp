// The chart's identity: the bar length a timeframe id names, and the tick and session read
// again with each symbol or timeframe.
#include "charts/ChartIdentity.h"

#include "charts/SessionTemplates.h"
#include "marketdata/Symbols.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// An id is a count and a unit, read without regard to case: "5M" is five minutes, and an uncommon
// count such as "7m" works out as 7 x 60'000 = 420'000. An id that names no time span gives 0,
// which callers must not take for a real bar length.
TEST(ChartIdentityTest, ATimeframeIdNamesItsBarLengthAndABarModeNone)
{
    struct Case {
        const char* id;
        int64_t ms;
    };
    const std::vector<Case> cases = {
        {"1m", 60'000},        {"5M", 300'000},        {"4h", 14'400'000}, {"1D", 86'400'000},
        {"1w", 604'800'000},   {"7m", 420'000},        {"2h", 7'200'000},  {"VOL", 0},
        {"T500", 0},           {"R1", 0},              {"", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartIdentity::timeframeMsOf(QLatin1String(k.id)), k.ms) << k.id;
}

TEST(ChartIdentityTest, OnlyDailyAndWeeklyBarsFollowTheCalendar)
{
    struct Case {
        const char* id;
        bool calendar;
    };
    // Case is ignored but nothing else is: "1d " with a trailing space is no calendar timeframe.
    const std::vector<Case> cases = {{"1d", true}, {"1D", true}, {"1w", true}, {"1W", true}, {"4h", false},
                                     {"1m", false}, {"VOL", false}, {"1d ", false}, {"", false}};
    for (const Case& k : cases) {
        ChartIdentity identity;
        identity.timeframe = QLatin1String(k.id);
        EXPECT_EQ(identity.calendarBars(), k.calendar) << k.id;
    }
}

TEST(ChartIdentityTest, TheTickBarLengthAndSessionFollowTheSymbolAndTimeframeSet)
{
    struct Case {
        const char* symbol;
        const char* timeframe;
    };
    const std::vector<Case> cases = {
        {"ES", "5m"}, {"ZN", "1h"}, {"6E", "1m"}, {"CL", "15m"}, {"BTC-PERP", "1D"}, {"AAPL", "VOL"},
    };
    // One identity runs through all the cases, so a value left over from the previous symbol would
    // show. Assigning symbol or timeframe updates nothing by itself; refreshDerived() has to
    // follow once both are set.
    ChartIdentity identity;
    for (const Case& k : cases) {
        identity.symbol = QLatin1String(k.symbol);
        identity.timeframe = QLatin1String(k.timeframe);
        identity.refreshDerived();
        EXPECT_EQ(identity.timeframeMs, ChartIdentity::timeframeMsOf(identity.timeframe)) << k.symbol;
        EXPECT_DOUBLE_EQ(identity.tickSize, tickSizeForSymbol(identity.symbol)) << k.symbol;
        EXPECT_EQ(identity.sessionTemplate, sessionTemplateFor(identity.symbol)) << k.symbol;
    }
    // The loop compares with the same lookups the identity may use itself. This last pair is
    // checked against fixed numbers instead.
    identity.symbol = QStringLiteral("ZN");
    identity.timeframe = QStringLiteral("1h");
    identity.refreshDerived();
    EXPECT_DOUBLE_EQ(identity.tickSize, 1.0 / 64);
    EXPECT_EQ(identity.timeframeMs, 3'600'000);
    ASSERT_NE(identity.sessionTemplate, nullptr);
}

// The caption is in New York time with daylight saving applied: 15:30 UTC in January is 10:30,
// five hours back, while 14:30:05 in July is 10:30:05, four hours back. In the March case the
// local time falls on the day before, and the caption shows no date to tell.
TEST(ChartIdentityTest, TheSnapshotCaptionNamesTheSeriesAndTheExchangeTimeOfTheMoment)
{
    struct Case {
        const char* symbol;
        const char* timeframe;
        QDate day;
        QTime utc;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"ES", "1m", QDate(2024, 1, 15), QTime(15, 30), "ES \u00b7 1m \u00b7 as of 10:30:00 ET"},
        {"CL", "15m", QDate(2024, 7, 15), QTime(14, 30, 5), "CL \u00b7 15m \u00b7 as of 10:30:05 ET"},
        {"ZN", "VOL", QDate(2024, 3, 1), QTime(4, 59, 59), "ZN \u00b7 VOL \u00b7 as of 23:59:59 ET"},
    };
    ChartIdentity identity;
    for (const Case& k : cases) {
        identity.symbol = QLatin1String(k.symbol);
        identity.timeframe = QLatin1String(k.timeframe);
        const int64_t at = QDateTime(k.day, k.utc, Qt::UTC).toMSecsSinceEpoch();
        EXPECT_EQ(identity.snapshotCaption(at), QString::fromUtf8(k.caption)) << k.symbol;
    }
}

// The return value says whether the tick changed, not whether the record was accepted: the second
// "ES" record belongs to this chart and still gives false.
TEST(ChartIdentityTest, ASettledRecordOfItsOwnInstrumentRereadsTheTick)
{
    ChartIdentity identity;
    identity.symbol = QStringLiteral("ES");
    identity.timeframe = QStringLiteral("5m");
    identity.tickSize = 0.5; // read before the catalogue's record settled
    EXPECT_FALSE(identity.takeSettledRecord(QStringLiteral("NQ"))) << "another instrument's record";
    EXPECT_DOUBLE_EQ(identity.tickSize, 0.5);
    EXPECT_TRUE(identity.takeSettledRecord(QStringLiteral("ES")));
    EXPECT_DOUBLE_EQ(identity.tickSize, tickSizeForSymbol(QStringLiteral("ES")));
    EXPECT_FALSE(identity.takeSettledRecord(QStringLiteral("ES"))) << "the same tick again builds nothing";

    // An identity whose symbol was cleared takes no record and keeps the tick it had.
    ChartIdentity none;
    none.symbol.clear();
    none.tickSize = 0.5;
    EXPECT_FALSE(none.takeSettledRecord(QString()));
    EXPECT_DOUBLE_EQ(none.tickSize, 0.5);
}

TEST(ChartIdentityTest, ALinkTagIsHeldToTheGroupsAndSaysWhenItChanged)
{
    ChartIdentity identity;
    EXPECT_EQ(identity.linkTag(), 0) << "no group at first";
    struct Case {
        int tag;
        int stored;
        bool changed;
    };
    const std::vector<Case> cases = {
        {3, 3, true}, {3, 3, false}, {9, 5, true}, {5, 5, false}, {-2, 0, true}, {0, 0, false},
    };
    // The tag is clamped to 0 to 5 first and compared with the stored one afterwards. So 9 is
    // stored as 5, and asking for 5 next is no change. The cases build on each other and depend on
    // their order.
    for (const Case& k : cases) {
        EXPECT_EQ(identity.setLinkTag(k.tag), k.changed) << k.tag;
        EXPECT_EQ(identity.linkTag(), k.stored) << k.tag;
    }
}

} // namespace
} // namespace veltrane
