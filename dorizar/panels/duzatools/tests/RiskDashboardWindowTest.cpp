/*
 * Checks the daily risk figures at three levels: the free functions for severity, R bucket and
 * money text, the values a window computes from the journal and a positions model, and the text
 * and pixels it paints. Trades go into the fixture's store at times relative to a fixed noon, and
 * make() builds a window whose clock stands three hours after it. Storing a trade does not notify
 * a window, so tests store first and build afterwards, or emit tradeClosed themselves. The loss
 * limit comes from the settings, and the fixture clears it before each test.
 */
#include "panels/duzatools/RiskDashboardWindow.h"

#include "journal/TradeStore.h"
#include "settings/PreferenceKeys.h"
#include "ui/UiPalette.h"
#include "zorevav/PositionsModel.h"

#include "journal/tests/JournalViewsTestSupport.h"
#include "PaintRecording.h"

#include <QDateTime>
#include <QImage>
#include <QSettings>
#include <QTimeZone>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Noon in New York of a fixed day, so the trade day never turns while a test runs.
const QDateTime kNoon(QDate(2031, 6, 4), QTime(12, 0), QTimeZone(QByteArrayLiteral("America/New_York")));

// The order of the checks matters as much as the limits. Missing data is decided first, then a
// loss of at least half the limit, then the sign. With a limit of 500 the breach starts at -250,
// while a limit of 0 switches the breach off, so even -10000 is only caution.
TEST(RiskDashboardSeverity, FollowsHalfTheLimitThenTheSign)
{
    struct Case {
        const char* name;
        bool hasData;
        double realized;
        double limit;
        const char* word;
    };
    const Case cases[] = {
        {"no data wins over everything", false, -400, 500, "NO DATA"},
        {"exactly half the limit is a breach", true, -250, 500, "BREACH"},
        {"a cent above half the limit is caution", true, -249.99, 500, "CAUTION"},
        {"exactly zero is safe", true, 0, 500, "SAFE"},
        {"a gain is safe", true, 80, 500, "SAFE"},
        {"no limit never breaches", true, -10000, 0, "CAUTION"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(riskSeverity(c.hasData, c.realized, c.limit).text.toStdString(), c.word) << c.name;
    EXPECT_EQ(riskSeverity(true, -250, 500).color, uiPalette().negative);
}

TEST(RiskDashboardBuckets, LowerBoundIncludedUpperExcluded)
{
    // -3.0 belongs to bucket 1 and -3.01 falls into the open bucket 0 below it. Zero opens bucket
    // 4, so a small loss such as -0.2 stays in 3, and 3.0 already counts in the open top bucket 7.
    const std::pair<double, int> cases[] = {{-3.0, 1}, {-3.01, 0}, {3.0, 7}, {-0.2, 3}, {0.0, 4}, {12.5, 7}, {-40, 0}};
    for (const auto& [r, bucket] : cases)
        EXPECT_EQ(rBucketIndex(r), bucket) << r;
    // The minus sign goes before the dollar sign, and zero has no sign.
    EXPECT_EQ(riskMoneyText(-12.5), QStringLiteral("-$12.50"));
    EXPECT_EQ(riskMoneyText(0), QStringLiteral("$0.00"));
}

class RiskDashboardWindowTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        // With the key removed the window falls back to its limit of 500. Otherwise the 100
        // written by one of the tests could decide the severity in another.
        testing_support::TestSettings().remove(QLatin1String(kRiskDailyLossLimitKey));
    }
    // A closed trip `minutes` after today's noon with its net and, when given, its R.
    void close(int64_t id, double net, int minutes, double r = NAN, double risk = NAN,
               const QString& account = QStringLiteral("PAPER"))
    {
        // Negative minutes reach back into the evening before. An R or risk that is not passed
        // stays NAN, which stands for a trade without that figure.
        JournalTrade trade = closedTradeFixture(id, net, kNoon.addSecs(60 * minutes).toMSecsSinceEpoch());
        trade.account = account;
        trade.rMultiple = r;
        trade.initialRisk = risk;
        store->storeTrade(trade);
    }
    std::unique_ptr<RiskDashboardWindow> make(PositionsModel* model = nullptr)
    {
        auto window = std::make_unique<RiskDashboardWindow>(model);
        // 15:00 New York on the fixed day. The clock can only be replaced once the window exists,
        // so recompute() has to follow for the figures to use it.
        window->setClock([] { return kNoon.addSecs(3 * 3600).toMSecsSinceEpoch(); });
        window->recompute();
        return window;
    }
};

TEST_F(RiskDashboardWindowTest, TheTradeDaysClosesButDrillsGiveRealisedAndDrawdownInCloseOrder)
{
    close(1, +100, 10);
    close(2, -150, 20);
    close(3, +20, 30);
    close(4, -900, -19 * 60);  // closed at 17:00 New York, before the trade day began
    close(5, -106.25, 25, NAN, NAN, QStringLiteral("SIM"));  // a replay drill's trade
    close(6, -40, -17 * 60);   // 19:00 the evening before: already today's trade day
    auto window = make();
    // The trades that count are -40, +100, -150 and +20, which sum to -70. The 17:00 close and the
    // SIM trade are left out.
    EXPECT_DOUBLE_EQ(window->realizedToday, -70);
    // In close order the running total is -40, 60, -90, -70, so the deepest fall is from 60 to
    // -90, or 150. Taken in the order they were stored, the same trades would give 100, -50, -30,
    // -70 and a fall of 170.
    EXPECT_DOUBLE_EQ(window->sessionDrawdown, 150);
    EXPECT_TRUE(window->hasData);
    EXPECT_EQ(riskSeverity(window->hasData, window->realizedToday, window->dailyLossLimit).text,
              QStringLiteral("CAUTION"));
}

TEST_F(RiskDashboardWindowTest, AFirstLossIsDrawdownAndTheSettingMovesTheBreach)
{
    close(1, -50, 5);
    // Written before make(), so the value is in place when the window computes. A loss of 50 is
    // exactly half of 100 and therefore already a breach.
    testing_support::TestSettings().setValue(QLatin1String(kRiskDailyLossLimitKey), 100.0);
    auto window = make();
    // The peak starts at zero, not at the first close. Otherwise a day that opens with a loss
    // would show no drawdown.
    EXPECT_DOUBLE_EQ(window->sessionDrawdown, 50);
    EXPECT_DOUBLE_EQ(window->dailyLossLimit, 100);
    EXPECT_EQ(riskSeverity(true, window->realizedToday, window->dailyLossLimit).text, QStringLiteral("BREACH"));
}

TEST_F(RiskDashboardWindowTest, OnlyTheTwentyNewestClosesFillTheHistogram)
{
    // 25 trades: the five oldest carry R 5 and would land in "≥3R" if they counted.
    for (int i = 0; i < 25; ++i) {
        const bool old = i < 5;
        // The newest trade has an R of -0.2 but no initial risk. It uses up one of the twenty
        // places, yet is counted apart from the buckets.
        const bool noStop = i == 24;
        close(100 + i, 10, i, old ? 5.0 : -0.2, noStop ? NAN : 1.0);
    }
    auto window = make();
    ASSERT_EQ(window->rBuckets.size(), 8u);
    EXPECT_EQ(window->rBuckets[7], 0);
    // Trades 5 to 24 are the twenty newest. Without the last one, 19 are left with an R of -0.2,
    // all in bucket 3.
    EXPECT_EQ(window->rBuckets[3], 19);
    EXPECT_EQ(window->noStopCount, 1);
    EXPECT_EQ(std::accumulate(window->rBuckets.begin(), window->rBuckets.end(), 0) + window->noStopCount, 20);
}

TEST_F(RiskDashboardWindowTest, NoModelAndAnEmptyJournalSaysNoData)
{
    auto window = make();
    EXPECT_FALSE(window->hasData);
    // Without trades the list is empty and not eight zeros, so code that indexes a bucket has to
    // check the size first.
    EXPECT_TRUE(window->rBuckets.empty());
    window->resize(600, 480);
    testing_support::RecordingDevice device(window->size());
    window->render(&device);
    EXPECT_TRUE(device.has(QStringLiteral("NO DATA")));
    EXPECT_TRUE(device.record().joined().contains(QStringLiteral("No account data wired")));
}

// A bond future's average price reads "118'16" in the table; the exposure comes from the
// row's number, not from that text.
TEST_F(RiskDashboardWindowTest, ExposureReadsThePositionValuesNotTheDisplayText)
{
    // Declared before the window, which gets a pointer to it, so the model is destroyed last.
    PositionsModel model;
    ASSERT_GE(model.applyFill(QStringLiteral("ZB"), QStringLiteral("BUY"), 2, 118.5, 1000.0), 0);
    ASSERT_GE(model.applyFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5000.25, 50.0), 0);
    // Makes sure the trap is set: if the displayed text parsed to 118.5, reading the text by
    // mistake would go unnoticed.
    ASSERT_NE(model.index(0, PositionsModel::AvgPriceColumn).data().toString().toDouble(), 118.5);
    auto window = make(&model);
    EXPECT_EQ(window->positionCount, 2);
    // Quantity times price, with the short taken by its size: 237 + 5000.25 = 5237.25. The
    // multipliers 1000 and 50 do not enter into it.
    EXPECT_DOUBLE_EQ(window->netExposure, 2 * 118.5 + 5000.25);
    EXPECT_DOUBLE_EQ(window->largestExposure, 5000.25);
    EXPECT_EQ(window->largestSymbol, QStringLiteral("ES"));
}

TEST_F(RiskDashboardWindowTest, FollowsThePositionsModelAndTheJournalSignals)
{
    PositionsModel model;
    auto window = make(&model);
    EXPECT_EQ(window->positionCount, 0);
    // There is no recompute() after this fill; the model's own signals have to bring the window up
    // to date. 3 * 20000 gives the 60000 below.
    model.applyFill(QStringLiteral("NQ"), QStringLiteral("BUY"), 3, 20000.0, 20.0);
    EXPECT_EQ(window->positionCount, 1);
    EXPECT_DOUBLE_EQ(window->netExposure, 60000.0);

    close(7, -75, 15);
    EXPECT_DOUBLE_EQ(window->realizedToday, 0.0) << "storeTrade announces nothing";
    // The signal, not the stored row, is what makes an open window read the journal again.
    emit store->tradeClosed(7);
    EXPECT_DOUBLE_EQ(window->realizedToday, -75.0);
}

TEST_F(RiskDashboardWindowTest, PaintsTheRowsGaugeAndHistogram)
{
    // +100 and then -150 give a total of -50, which is above -250 and so caution, and a drawdown
    // of 150. The R of 2.5 belongs to the bucket labelled 2..3.
    close(1, +100, 10, 2.5, 40);
    close(2, -150, 20, -1.5, 100);
    auto window = make();
    window->resize(600, 480);
    testing_support::RecordingDevice device(window->size());
    window->render(&device);
    EXPECT_TRUE(device.has(QStringLiteral("CAUTION")));
    // Looks the amount up by the label painted before it, so the same amount elsewhere in the
    // window cannot satisfy the check.
    const auto drawdown = device.record().after(QStringLiteral("Session Drawdown"));
    ASSERT_TRUE(drawdown.has_value());
    EXPECT_EQ(drawdown->text, QStringLiteral("-$150.00"));
    EXPECT_EQ(drawdown->pen, uiPalette().negative);
    EXPECT_TRUE(device.has(QStringLiteral("limit $500")));
    // The two ends of the gauge with a limit of 500: the loss side ends at the limit and the gain
    // side at twice the limit.
    EXPECT_TRUE(device.has(QStringLiteral("-$500")));
    EXPECT_TRUE(device.has(QStringLiteral("+$1000")));
    EXPECT_TRUE(device.has(QStringLiteral("2..3")));
    EXPECT_TRUE(device.has(QStringLiteral("≥3R")));

    QImage image(window->size(), QImage::Format_ARGB32);
    window->render(&image);
    // The gauge's loss band sits in the red at alpha 160 over the inset well.
    int redish = 0;
    // Counts pixels by a range of colour instead of testing one point, so the check survives small
    // shifts in the layout.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            redish += c.red() > 120 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(redish, 200);
}

} // namespace
} // namespace veltrane
