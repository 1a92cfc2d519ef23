/*
 * Tests whether past returns of one series help to predict another, first in the numeric helpers
 * and then in the panel that names the leader. leadingPair builds closes whose direction of
 * influence is known in advance. Where a panel test needs data, it ingests bars into the fixture's
 * engine first; run() then fills both symbol fields and the lag and starts one computation.
 * Result, status and painted text are read straight afterwards.
 */
#include "panels/statistics/GrangerCausalityWindow.h"

#include "StatisticsTestSupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <random>

namespace veltrane {
namespace {

using GrangerProbe = testing_support::PaintProbe<GrangerCausalityWindow>;

// Closes of two legs where X's return of one day drives Y's return of the next.
std::pair<std::vector<double>, std::vector<double>> leadingPair(int days, unsigned seed = 11)
{
    // The seed makes runs repeatable with one standard library. Another may turn the same
    // generator into different normal values, so the tests use wide bounds and not exact F values.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 0.01);
    std::vector<double> x{100.0}, y{50.0};
    double previous = 0;
    for (int i = 1; i < days; ++i) {
        const double rx = normal(random);
        // ry is computed before previous takes today's rx, which puts Y one day behind X; swapped,
        // both would move on the same day. The driven part has deviation 0.008 against 0.003 of
        // noise.
        const double ry = 0.8 * previous + 0.3 * normal(random);
        x.push_back(x.back() * std::exp(rx));
        y.push_back(y.back() * std::exp(ry));
        previous = rx;
    }
    return {x, y};
}

class GrangerCausalityWindowTest : public ::testing::Test {
protected:
    GrangerCausalityWindowTest() { testing_support::statisticsTestApp(); }

    void run(GrangerProbe& panel, const QString& x, const QString& y, int lag = 5)
    {
        // Field 0 is X and field 1 is Y. The lookup follows the order of the child widgets, so a
        // field added ahead of them would shift both.
        const QList<QLineEdit*> fields = panel.findChildren<QLineEdit*>();
        fields.at(0)->setText(x);
        fields.at(1)->setText(y);
        // Blocked so that the lag change cannot start a computation of its own; onRun() then works
        // once, with both names and the lag in place.
        const QSignalBlocker blocker(panel.findChild<QSpinBox*>());
        panel.findChild<QSpinBox*>()->setValue(lag);
        panel.onRun();
    }
    QString ingest(const char* prefix, const std::vector<double>& closes)
    {
        return testing_support::ingestFresh(engine, QString::fromLatin1(prefix), testing_support::barsFromCloses(closes));
    }

    EngineHandle engine;
};

TEST(GrangerMathTest, OlsRssIsZeroForAnExactFitAndForASingularSystem)
{
    const std::vector<std::vector<double>> rows{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    EXPECT_NEAR(olsRss(rows, {1, 3, 5, 7}), 0.0, 1e-12) << "y = 1 + 2x fits exactly";
    EXPECT_NEAR(olsRss(rows, {0, 1, 0, 1}), 1.0 - 0.2, 1e-9) << "the least-squares line through 0,1,0,1 leaves 0.8";
    // Zero also stands for a system without a unique solution and for empty input, so it is no
    // proof of a good fit.
    EXPECT_EQ(olsRss({{1, 1}, {2, 2}}, {1, 2}), 0.0) << "collinear regressors";
    EXPECT_EQ(olsRss({}, {}), 0.0);
}

TEST(GrangerMathTest, TheCriticalValueFollowsTheTableAndItsEnds)
{
    // Lag 0 is answered like lag 1, and 11 checks the value past lag 10, so both ends are covered.
    const std::pair<int, double> cases[] = {{0, 3.84}, {1, 3.84}, {2, 3.00}, {5, 2.21}, {10, 1.84}, {11, 1.83}};
    for (const auto& [p, crit] : cases)
        EXPECT_DOUBLE_EQ(grangerCriticalF(p), crit) << p;
}

TEST(GrangerMathTest, ALaggedDriverClearsTheTestOneWayOnly)
{
    const auto [x, y] = leadingPair(250);
    std::vector<double> rx, ry;
    for (size_t i = 1; i < x.size(); ++i) {
        rx.push_back(std::log(x[i] / x[i - 1]));
        ry.push_back(std::log(y[i] / y[i - 1]));
    }
    // The first argument is the series to explain and the second its possible driver, so xy asks
    // whether X leads Y.
    const GrangerFResult xy = grangerFTest(ry, rx, 5);
    const GrangerFResult yx = grangerFTest(rx, ry, 5);
    EXPECT_GT(xy.F, 20.0);
    EXPECT_LT(yx.F, grangerCriticalF(5));
    EXPECT_EQ(xy.df1, 5);
    // Lagging costs 5 of the 249 returns and leaves 244 rows. An intercept and five lags of each
    // series take 11 coefficients, so 233 degrees of freedom remain.
    EXPECT_EQ(xy.df2, 249 - 5 - 2 * 5 - 1);
    // At lag 200 just 49 rows would face 401 coefficients, so F is reported as 0.
    EXPECT_EQ(grangerFTest(ry, rx, 200).F, 0.0) << "too few returns for the lag";
}

TEST_F(GrangerCausalityWindowTest, TheLeadingSymbolComesFirstInTheVerdict)
{
    const auto [x, y] = leadingPair(300);
    const QString sx = ingest("GX", x), sy = ingest("GY", y);
    GrangerProbe panel(&engine);
    panel.resize(560, 420);
    run(panel, sx.toLower(), sy);

    ASSERT_TRUE(panel.hasResult()) << panel.status().toStdString();
    EXPECT_EQ(panel.symbolX(), sx) << "the field is upper-cased";
    EXPECT_EQ(panel.status(), QStringLiteral("%1 → %2").arg(sx, sy));
    EXPECT_EQ(panel.pairs(), 249) << "the last 250 shared days";
    ASSERT_EQ(panel.fByLag().size(), 5u);
    const QStringList texts = panel.paintedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("%1 → %2 · p 5 · n 249").arg(sx, sy))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("LEAD-LAG VERDICT")));

    // The lag-1 bar clears the critical line: blue near the bottom of its slot.
    const QImage image = panel.picture();
    const QColor blue = analysisColour(AnalysisRole::Blue);
    int bluePixels = 0;
    // Five lags share the width, so the left fifth is the slot of lag 1.
    for (int yy = image.height() / 2; yy < image.height() - 30; ++yy)
        for (int xx = 12; xx < image.width() / 5; ++xx) {
            const QColor c = image.pixelColor(xx, yy);
            bluePixels += qAbs(c.blue() - blue.blue()) < 40 && c.blue() > c.red() + 60;
        }
    EXPECT_GT(bluePixels, 50);
}

TEST_F(GrangerCausalityWindowTest, IdenticalLegsGiveNoLead)
{
    const QString s = ingest("GS", leadingPair(120).first);
    GrangerProbe panel(&engine);
    // With identical legs the driver's lags copy the target's own. That collinear system must end
    // as F 0 and not as a lead.
    run(panel, s, s);
    ASSERT_TRUE(panel.hasResult());
    EXPECT_EQ(panel.status(), QStringLiteral("NONE"));
    EXPECT_EQ(panel.xToY().F, 0.0);
}

TEST_F(GrangerCausalityWindowTest, EachFailureShowsItsWordWithTheSymbols)
{
    std::vector<double> flat(60, 10.0);
    const QString shortLeg = ingest("GA", std::vector<double>(39, 10.0));
    const QString shortLeg2 = ingest("GB", std::vector<double>(39, 11.0));
    const QString full = ingest("GC", flat);
    // A leg whose days all come after the other's.
    std::vector<EngineBar> later = testing_support::barsFromCloses(flat);
    // 400 days is far longer than the 60-day leg, so the two date ranges cannot overlap.
    for (EngineBar& bar : later)
        bar.time += 400 * 86400;
    const QString apart = testing_support::ingestFresh(engine, QStringLiteral("GD"), later);
    // 60 days against 40 of them and 20 others: 40 / (40 + 20) shared.
    std::vector<EngineBar> partial = testing_support::barsFromCloses(flat);
    // The first 40 days still match. The share is taken of one leg's 60 days, 40 / 60 = 66.7%; the
    // union of 80 days would give 50%.
    for (size_t i = 40; i < partial.size(); ++i)
        partial[i].time += 1000 * 86400;
    const QString part = testing_support::ingestFresh(engine, QStringLiteral("GE"), partial);
    const struct {
        QString x, y;
        int lag;
        const char* status;
    } cases[] = {{shortLeg, shortLeg2, 10, "NOT ENOUGH BARS"},
                 {full, apart, 5, "NO SHARED BARS"},
                 {full, part, 5, "ONLY 66.7% OF BARS SHARED"},
                 {QString(), full, 5, "NOT ENOUGH BARS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        GrangerProbe panel(&engine);
        panel.resize(560, 420);
        run(panel, c.x, c.y, c.lag);
        EXPECT_FALSE(panel.hasResult());
        EXPECT_EQ(panel.status(), QString::fromUtf8(c.status));
        // The pair a new panel starts with must not come back in place of an empty field.
        EXPECT_EQ(panel.symbolX(), c.x) << "an empty field stays empty";
        const QString body = panel.paintedText();
        EXPECT_TRUE(body.contains(QStringLiteral("%1 — %2 / %3").arg(QString::fromUtf8(c.status), c.x, c.y)))
            << body.toStdString();
    }
}

TEST_F(GrangerCausalityWindowTest, WithoutAnEngineTheNoticeAwaitsBothSymbols)
{
    GrangerProbe panel(nullptr);
    panel.resize(560, 420);
    const QString text = panel.paintedText();
    EXPECT_TRUE(text.contains(QStringLiteral("NO DATA")));
    EXPECT_TRUE(text.contains(QStringLiteral("Awaiting bars for SPY / QQQ…"))) << text.toStdString();
}

TEST_F(GrangerCausalityWindowTest, ChangedLegsAreAnnouncedSoTheBarFeedWatchesThem)
{
    GrangerProbe panel(&engine);
    EXPECT_EQ(panel.pairSymbols(), (QStringList{"SPY", "QQQ"}));
    QSignalSpy spy(&panel, &GrangerCausalityWindow::pairChanged);
    // No bars are ingested in this test, so the announcement has to come from the changed names
    // and not from a finished result.
    run(panel, QStringLiteral("ko"), QStringLiteral("pep"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"KO", "PEP"}));
    run(panel, QStringLiteral("KO"), QStringLiteral("PEP"));
    EXPECT_EQ(spy.count(), 1) << "an unchanged pair is not announced again";
}

} // namespace
} // namespace veltrane
