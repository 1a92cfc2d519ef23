/*
 * Drives a chart's compare state through the life of a build and checks what each step leaves
 * behind. A symbol comes first, then a body is taken, its submission is noted under a token, and
 * install ends the build by putting the table on screen or dropping it. The generation counter
 * ties the steps together: it has to rise when a call changes the state and hold still when the
 * call changes nothing. The last test leaves the build path and checks how an installed table is
 * read and how a spread is scaled.
 */
#include "charts/ChartCompareState.h"
#include "charts/CompareSeriesData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// A whole minute and so a whole second: dividing by 1000 loses nothing, and the seconds form names
// the same bar.
constexpr qint64 kCompareBarMs = 1'700'000'040'000;

std::shared_ptr<const CompareSeriesData> compareTable(std::initializer_list<std::pair<qint64, double>> closes)
{
    // An empty list still gives a non-null table, so the empty case and the null case reach
    // install as different inputs.
    auto data = std::make_shared<CompareSeriesData>();
    for (const auto& [timeMs, close] : closes)
        data->closes.insert(timeMs, close);
    return data;
}

// A compare on NQ with a build submitted from `body`.
ChartCompareState submittedCompare(const QByteArray& body = "body-1")
{
    ChartCompareState compare;
    // The symbol has to be set first, since takeBody refuses a body without one. The token 7 only
    // has to differ from 0, which reads as no build in flight.
    compare.setSymbol(QStringLiteral("NQ"), QStringLiteral("ES"));
    compare.takeBody(body);
    compare.noteSubmitted(7);
    return compare;
}

TEST(ChartCompareStateTest, TheSymbolIsReadTrimmedAndUpperCasedAndNeverTheChartsOwn)
{
    struct Case {
        const char* name;
        const char* symbol;
        const char* expected;
        bool changes;
    } cases[] = {
        {"upper-cased and trimmed", "  nq ", "NQ", true},
        {"the chart's own is none", " es", "", false},
        {"a plain symbol", "NQ", "NQ", true},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        // Each case starts without a symbol. " es" turns into ES, the chart's own, which counts as
        // none, so nothing changes and the generation stays.
        ChartCompareState compare;
        const uint64_t before = compare.generation();
        EXPECT_EQ(compare.setSymbol(QString::fromLatin1(c.symbol), QStringLiteral("ES")), c.changes) << c.name;
        EXPECT_EQ(compare.symbol(), QString::fromLatin1(c.expected)) << c.name;
        EXPECT_EQ(compare.isActive(), c.changes) << c.name;
        EXPECT_EQ(compare.generation() > before, c.changes) << c.name;
    }
    ChartCompareState compare = submittedCompare();
    ASSERT_TRUE(compare.install(compareTable({{kCompareBarMs, 10.0}})));
    EXPECT_FALSE(compare.setSymbol(QStringLiteral(" nq"), QStringLiteral("ES"))) << "the same symbol keeps its table";
    EXPECT_TRUE(compare.hasData());
    // Going from NQ to the chart's own symbol clears the compare, which is a change although the
    // result is no symbol.
    EXPECT_TRUE(compare.setSymbol(QStringLiteral("ES"), QStringLiteral("ES")));
    EXPECT_FALSE(compare.hasData()) << "a change drops the table";
    EXPECT_TRUE(compare.bytes().isEmpty());
}

TEST(ChartCompareStateTest, OneBuildAtATimeAndNoneForABodyAlreadyOnScreen)
{
    ChartCompareState none;
    EXPECT_FALSE(none.canBuild()) << "no symbol";
    EXPECT_FALSE(none.takeBody("body-1"));

    ChartCompareState compare;
    compare.setSymbol(QStringLiteral("NQ"), QStringLiteral("ES"));
    EXPECT_FALSE(compare.takeBody(QByteArray())) << "nothing stored yet";
    ASSERT_TRUE(compare.takeBody("body-1"));
    compare.noteSubmitted(7);
    EXPECT_EQ(compare.token(), 7u);
    EXPECT_EQ(compare.buildsSubmitted(), 1);
    EXPECT_FALSE(compare.canBuild()) << "one build in flight";
    // A body refused during a build must leave the pending one alone, or the table built from
    // body-1 would be recorded under body-2.
    EXPECT_FALSE(compare.takeBody("body-2"));
    EXPECT_EQ(compare.pendingBytes(), QByteArray("body-1"));

    ASSERT_TRUE(compare.install(compareTable({{kCompareBarMs, 10.0}})));
    EXPECT_EQ(compare.token(), 0u);
    EXPECT_EQ(compare.bytes(), QByteArray("body-1"));
    EXPECT_TRUE(compare.pendingBytes().isEmpty());
    EXPECT_FALSE(compare.takeBody("body-1")) << "the body on screen is not built again";
    EXPECT_TRUE(compare.takeBody("body-2"));
}

TEST(ChartCompareStateTest, OnlyANonEmptyTableIsInstalledAndOnlyWhileTheSymbolStands)
{
    struct Case {
        const char* name;
        std::shared_ptr<const CompareSeriesData> data;
        bool cleared;
        bool installs;
    } cases[] = {
        {"a table", compareTable({{kCompareBarMs, 10.0}}), false, true},
        {"an empty table", compareTable({}), false, false},
        {"a job that threw", nullptr, false, false},
        {"the symbol cleared meanwhile", compareTable({{kCompareBarMs, 10.0}}), true, false},
    };
    for (const Case& c : cases) {
        ChartCompareState compare = submittedCompare();
        if (c.cleared)
            compare.setSymbol(QString(), QStringLiteral("ES"));
        // Read after the clearing above, which may move the generation itself; only the move made
        // by install counts.
        const uint64_t before = compare.generation();
        EXPECT_EQ(compare.install(c.data), c.installs) << c.name;
        EXPECT_EQ(compare.hasData(), c.installs) << c.name;
        EXPECT_EQ(compare.generation() > before, c.installs) << c.name;
        // A build that installs nothing still ends: token and pending body are reset, or the state
        // would stay in flight and refuse later bodies.
        EXPECT_EQ(compare.token(), 0u) << c.name;
        EXPECT_TRUE(compare.pendingBytes().isEmpty()) << c.name;
        EXPECT_EQ(compare.bytes(), c.installs ? QByteArray("body-1") : QByteArray()) << c.name;
    }
    ChartCompareState spread;
    const uint64_t before = spread.generation();
    EXPECT_TRUE(spread.setSpread(true));
    EXPECT_FALSE(spread.setSpread(true)) << "the same value changes nothing";
    EXPECT_EQ(spread.generation(), before + 1);
}

TEST(ChartCompareStateTest, ClosesAndSpreadsReadByBarTimeAndTheSpreadScaleIsPadded)
{
    ChartCompareState compare = submittedCompare();
    ASSERT_TRUE(compare.install(compareTable({{kCompareBarMs, 10.0}})));
    EXPECT_DOUBLE_EQ(compare.closeAt(double(kCompareBarMs)), 10.0);
    EXPECT_DOUBLE_EQ(compare.closeAt(double(kCompareBarMs / 1000)), 10.0) << "a time in seconds";
    EXPECT_DOUBLE_EQ(compare.closeAt(double(kCompareBarMs + 60'000)), 0) << "no close at that bar";
    EXPECT_DOUBLE_EQ(compare.spreadAt(12.5, double(kCompareBarMs)), 2.5);
    // A missing close reads as 0, but 0 is a possible spread, so a spread that lacks either side
    // is NaN.
    EXPECT_TRUE(std::isnan(compare.spreadAt(0, double(kCompareBarMs)))) << "the chart has no price";
    EXPECT_TRUE(std::isnan(compare.spreadAt(12.5, double(kCompareBarMs + 60'000)))) << "the compare has none";
    EXPECT_DOUBLE_EQ(ChartCompareState().closeAt(double(kCompareBarMs)), 0) << "no table";

    struct Case {
        const char* name;
        double low, high;
        double top, bottom;
    } cases[] = {
        {"padded by a tenth", -2, 8, 9, -3},
        {"a flat spread is widened", 5, 5, 6.2, 3.8},
    };
    // From -2 to 8 is 10, so a tenth adds 1 at each end: 9 and -3. The flat 5 fits a widening to 4
    // and 6, then a tenth of 2: 6.2 and 3.8.
    for (const Case& c : cases) {
        const ChartSpreadScale scale = ChartCompareState::spreadScale(c.low, c.high);
        EXPECT_NEAR(scale.top, c.top, 1e-12) << c.name;
        EXPECT_NEAR(scale.bottom, c.bottom, 1e-12) << c.name;
        EXPECT_NEAR(scale.span, c.top - c.bottom, 1e-12) << c.name;
    }
    // At 1e300 adding a fixed 1 is lost in a double's precision, so the widening has to grow with
    // the value.
    EXPECT_GT(ChartCompareState::spreadScale(1e300, 1e300).span, 0) << "never a zero span";
}

} // namespace
} // namespace veltrane
