/*
 * Checks the anchored VWAP and the order-flow gauge twice over: as plain functions on hand-made
 * input, then as widgets that are fed, queried and painted. The VWAP panels get their data through
 * the fixture's engine and bus: `feed` yields a symbol, and setting it on the bus brings the panel
 * up to date before the next line reads it. The gauge needs neither; its tests push prints in with
 * `ingestTrade` and close each bucket by calling `onTick` by hand, so no timer is waited for.
 * Tests that switch the language have to leave English behind, because other expectations here are
 * English words.
 */
#include "panels/technicals/AnchoredVwapWindow.h"
#include "panels/technicals/OrderflowGaugeWindow.h"

#include "IndicatorPanelFixture.h"
#include "TranslationMissRun.h"
#include "ui/Translate.h"

#include <QScopeGuard>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;

TEST(AnchoredVwapTest, AnchorCountsBackFromTheNewestBar)
{
    struct Case {
        int bars, barsBack, anchor;
    };
    // The anchor is bars - 1 - barsBack, held at 0: 250 - 1 - 100 = 149 and 20 - 1 - 5 = 14, while
    // 240 bars back from the end of 200 stops at the first bar.
    const Case cases[] = {{250, 100, 149}, {200, 240, 0}, {20, 5, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        const AnchoredVwap v = anchoredVwap(barsFromCloses(std::vector<double>(c.bars, 10.0)), c.barsBack);
        EXPECT_EQ(v.anchor, c.anchor);
        // An anchor of 0 has no bar before it, and the index below would be -1.
        if (c.anchor > 0) {
            EXPECT_EQ(v.vwap[c.anchor - 1], 0.0);
        }
    }
}

TEST(AnchoredVwapTest, VolumeWeightsTheTypicalPriceAndZeroVolumeCountsOnce)
{
    // High, low and close are equal, so the typical prices are 10, 20 and 30. Asking for 10 bars
    // back with only three puts the anchor on bar 0.
    std::vector<EngineBar> bars{{0, 0, 10, 10, 10, 0, 0, 0}, {1, 0, 20, 20, 20, 0, 0, 0}, {2, 0, 30, 30, 30, 0, 0, 0}};
    AnchoredVwap v = anchoredVwap(bars, 10);
    EXPECT_DOUBLE_EQ(v.vwap[2], 20) << "without volumes the plain mean";
    EXPECT_DOUBLE_EQ(v.upper1[0], v.vwap[0]) << "the anchor bar has no deviation";
    // The squared distances from the mean of 20 are 100, 0 and 100, and the deviation divides by
    // all three weights, not by two: the root of 200 / 3 is about 8.16.
    EXPECT_NEAR(v.upper1[2] - v.vwap[2], std::sqrt(200.0 / 3), 1e-9);

    bars[2].volume = 2;
    v = anchoredVwap(bars, 10);
    // The two bars without volume weigh 1 each and the last weighs 2, so 30 enters twice and the
    // VWAP is 90 / 4 = 22.5.
    EXPECT_DOUBLE_EQ(v.vwap[2], (10 + 20 + 60) / 4.0);
    EXPECT_DOUBLE_EQ(v.upper2[2] - v.vwap[2], 2 * (v.upper1[2] - v.vwap[2]));
}

// Exactly 1.5 on either side still counts as being at the VWAP; the bounds are strict.
TEST(AnchoredVwapTest, VerdictNeedsMoreThanOneAndAHalfSigma)
{
    EXPECT_EQ(anchoredVwapVerdict(1.5).word, QStringLiteral("AT VWAP"));
    EXPECT_EQ(anchoredVwapVerdict(-1.5).word, QStringLiteral("AT VWAP"));
    EXPECT_EQ(anchoredVwapVerdict(1.51).word, QStringLiteral("ABOVE"));
    EXPECT_EQ(anchoredVwapVerdict(-1.51).word, QStringLiteral("BELOW"));
}

using FlowPanelTest = testing_support::IndicatorPanelFixture;

TEST_F(FlowPanelTest, AnchoredVwapPanelCountsTheBarsFromItsAnchorAndDrawsTheBands)
{
    AnchoredVwapWindow panel(&engine, &bus);
    panel.resize(640, 440);
    // One bar below the panel's minimum: the results stay empty instead of holding a partial
    // series.
    bus.setSymbol(feed(std::vector<double>(19, 10.0)));
    EXPECT_TRUE(panel.closes().empty());

    std::vector<double> closes;
    for (int i = 0; i < 300; ++i)
        closes.push_back(100 + 8 * std::sin(i / 9.0));
    bus.setSymbol(feed(closes, "B"));
    // Of the 300 bars fed the panel keeps 250. With 100 bars back the anchor is 149, and counting
    // the anchor bar itself leaves 250 - 149 = 101 in the status.
    ASSERT_EQ(panel.closes().size(), 250u);
    EXPECT_EQ(panel.bands().anchor, 149);
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral(" · 101 bars"))) << panel.statusText().toStdString();

    // A new spin box value recomputes from the bars already loaded, with no second feed: 250 - 1 -
    // 200 = 49.
    panel.findChild<QSpinBox*>()->setValue(200);
    EXPECT_EQ(panel.bands().anchor, 49);
    const QImage image = render(panel);
    // The magenta bands fill the plot right of the anchor, not left of it.
    const auto magentaish = [](const QColor& p) { return p.red() > p.green() + 12 && p.blue() > p.green() + 4; };
    // Bar 49 of 0..249 mapped onto the plot's width: 8 + 568 * 49 / 249 = 119 in integer
    // arithmetic. The counted areas keep about 10 px clear of it on both sides, so edge pixels
    // don't decide the result.
    const int anchorX = 8 + (640 - 16 - 56) * 49 / 249;
    EXPECT_GT(countPixels(image, QRect(anchorX + 10, 70, 300, 340), magentaish), 500);
    EXPECT_LT(countPixels(image, QRect(10, 70, anchorX - 20, 340), magentaish), 20);
}

// -- the order-flow gauge --

std::deque<OrderflowBucket> buckets(int count, double buy, double sell, double price = 100)
{
    // All buckets are equal, so a window's sums are the count times one bucket, and the price
    // stands still unless a test changes an entry.
    return std::deque<OrderflowBucket>(static_cast<size_t>(count), OrderflowBucket{buy, sell, price});
}

// The anchored VWAP status reads in the language shown: its verdict, distance and bar count.
TEST_F(FlowPanelTest, AnchoredVwapStatusReadsInTheLanguageShown)
{
    // The guard also runs when an ASSERT leaves the test early, so the language can't leak into
    // later tests.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::map<std::string, const char*> verdicts;
        const char* distance;
        const char* bars;
    };
    const Case cases[] = {
        {"de", {{"ABOVE", "DARÜBER"}, {"BELOW", "DARUNTER"}, {"AT VWAP", "AM VWAP"}}, " · Abst. ", " · 101 Bars"},
        {"ja", {{"ABOVE", "上"}, {"BELOW", "下"}, {"AT VWAP", "VWAP付近"}}, " · 乖離 ", " · 101 本"},
        {"ar", {{"ABOVE", "فوق"}, {"BELOW", "تحت"}, {"AT VWAP", "عند VWAP"}}, " · المسافة ", " · 101 شمعة"},
    };
    std::vector<double> closes;
    for (int i = 0; i < 300; ++i)
        closes.push_back(100 + 8 * std::sin(i / 9.0));
    const QString symbol = feed(closes, "AV");
    AnchoredVwapWindow english(&engine, &bus);
    bus.setSymbol(symbol);
    // Field 1 between the separators is the verdict. Reading it from an English panel on the same
    // bars tells which translation to expect, without fixing the verdict in the test.
    const std::string verdict = english.statusText().section(QStringLiteral(" · "), 1, 1).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        AnchoredVwapWindow panel(&engine, &bus);
        bus.setSymbol(symbol);
        const QString status = panel.statusText();
        // `at` below throws on an unknown key; stopping here reports the word instead.
        ASSERT_EQ(c.verdicts.count(verdict), 1u) << verdict;
        EXPECT_EQ(status.section(QStringLiteral(" · "), 1, 1), QString::fromUtf8(c.verdicts.at(verdict)));
        EXPECT_TRUE(status.contains(QString::fromUtf8(c.distance))) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QString::fromUtf8(c.bars)));
    }
}

TEST(OrderflowReadoutTest, ShareImbalanceAndVerdictOverTheWindow)
{
    struct Case {
        const char* name;
        std::deque<OrderflowBucket> history;
        int window;
        const char* verdict;
        double imbalance;
    };
    // Twenty buckets are fewer than a 30 s window holds, so all count. The imbalance is (buy -
    // sell) / (buy + sell) in percent: 3 against 1 gives 50, and 11 against 9 gives 10, which
    // still reads balanced because the 0.55 and 0.45 bounds belong to the middle. No flow at all
    // gives 0, not a division by zero.
    const Case cases[] = {
        {"share exactly 0.55", buckets(20, 0.55, 0.45), 30, "BALANCED", 10},
        {"share exactly 0.45", buckets(20, 0.45, 0.55), 30, "BALANCED", -10},
        {"buyers lead", buckets(20, 3, 1), 30, "BUY-LED", 50},
        {"sellers lead", buckets(20, 1, 3), 30, "SELL-LED", -50},
        {"empty window", buckets(20, 0, 0), 30, "BALANCED", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderflowReadout r = orderflowReadout(c.history, c.window, true);
        EXPECT_EQ(r.verdict, QLatin1String(c.verdict));
        EXPECT_NEAR(r.imbalance, c.imbalance, 1e-9);
    }
    EXPECT_EQ(orderflowReadout({}, 30, false).verdict, QStringLiteral("awaiting flow"));

    // W = 5 s sums the newest 20 buckets; the cumulative delta sums all of them.
    std::deque<OrderflowBucket> history = buckets(30, 0, 2);
    // The newest 20 buckets add 20 and the 30 older ones subtract 60, so the window reads 20 while
    // the running total is -40. A window that reached one bucket too far would already differ.
    for (const OrderflowBucket& b : buckets(20, 1, 0))
        history.push_back(b);
    const OrderflowReadout r = orderflowReadout(history, 5, true);
    EXPECT_DOUBLE_EQ(r.windowDelta, 20);
    EXPECT_DOUBLE_EQ(r.cumulativeDelta, 20 - 60);
}

TEST(OrderflowReadoutTest, AbsorptionNeedsOneSidedFlowAtAStillPrice)
{
    // The 40 buckets add up to 40 * 0.05 = 2.0 here and to 1.6 in the next case. The nine-bucket
    // case has plenty of flow, 450, and fails on the bucket count alone.
    EXPECT_TRUE(orderflowReadout(buckets(40, 0.05, 0), 30, true).absorption) << "2.0 over a floor of 1";
    EXPECT_FALSE(orderflowReadout(buckets(40, 0.04, 0), 30, true).absorption) << "1.6 is not enough";
    EXPECT_FALSE(orderflowReadout(buckets(9, 50, 0), 30, true).absorption) << "under 10 buckets";
    std::deque<OrderflowBucket> moving = buckets(40, 5, 0);
    // Only the newest price moves, by 0.1 from 100, and that is enough to end the absorption.
    moving.back().lastPrice = 100.1;
    EXPECT_FALSE(orderflowReadout(moving, 30, true).absorption) << "the price gave way";
}

// The footer is filled with the window in the language shown and drawn as it is, its legend too.
TEST_F(FlowPanelTest, TheGaugesFilledFooterIsNoTranslationMiss)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        OrderflowGaugeWindow gauge;
        gauge.resize(640, 420);
        gauge.ingestTrade(QStringLiteral("ES"), 5000.25, 3, true);
        gauge.onTick();
        gauge.ingestTrade(QStringLiteral("ES"), 5000.5, 2, false);
        gauge.onTick();
        // Texts drawn while painting are looked up only when the widget paints, so it has to be
        // grabbed before the misses are read.
        gauge.grab();
        const QStringList misses = run.missesWithoutRow();
        EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
    }
}

// Follows one gauge through its life, so the order of the steps matters: ticks before the first
// print leave no bucket, a matching print makes it live, each later tick adds a bucket, and a
// change of symbol clears everything.
TEST_F(FlowPanelTest, GaugeBucketsEveryTickOnceLiveAndStartsOverOnANewSymbol)
{
    OrderflowGaugeWindow gauge;
    EXPECT_EQ(gauge.symbol(), QStringLiteral("ES"));
    gauge.onTick();
    EXPECT_TRUE(gauge.history().empty()) << "no buckets before the first print";

    // Prints of another root are ignored, while the contract ESZ5 counts towards ES. Both accepted
    // prints fall into the first bucket, as no tick comes between them.
    gauge.ingestTrade(QStringLiteral("NQZ5"), 18000, 4, true);
    EXPECT_FALSE(gauge.isLive());
    gauge.ingestTrade(QStringLiteral("ESZ5"), 5000.25, 3, true);
    gauge.ingestTrade(QStringLiteral("ES"), 0, 2, false);
    gauge.onTick();
    gauge.onTick();
    ASSERT_EQ(gauge.history().size(), 2u);
    EXPECT_DOUBLE_EQ(gauge.history()[0].buy, 3);
    EXPECT_DOUBLE_EQ(gauge.history()[0].sell, 2);
    EXPECT_DOUBLE_EQ(gauge.history()[1].buy, 0) << "an empty bucket once live";
    EXPECT_DOUBLE_EQ(gauge.history()[1].lastPrice, 5000.25) << "a print without a price keeps the last one";

    // Two buckets exist already, so this goes well past the limit; the size has to stop exactly at
    // it.
    for (int i = 0; i < OrderflowGaugeWindow::kMaxBuckets + 5; ++i)
        gauge.onTick();
    EXPECT_EQ(gauge.history().size(), static_cast<size_t>(OrderflowGaugeWindow::kMaxBuckets));

    gauge.setSymbol(QStringLiteral("ES"));
    EXPECT_TRUE(gauge.isLive()) << "the same symbol changes nothing";
    gauge.setSymbol(QStringLiteral("NQ"));
    EXPECT_FALSE(gauge.isLive());
    EXPECT_TRUE(gauge.history().empty());
    EXPECT_DOUBLE_EQ(gauge.lastPrice(), 0);
}

TEST_F(FlowPanelTest, GaugePaintsTheWaitingNoticeThenThePressureBar)
{
    OrderflowGaugeWindow gauge;
    gauge.resize(520, 360);
    const auto blue = [](const QColor& p) { return p.blue() > p.red() + 30; };
    // Lies right of the centre at x = 260 of the 520 px width, where the buying side grows.
    const QRect bar(270, 60, 240, 60);
    EXPECT_EQ(countPixels(render(gauge), bar, blue), 0);

    // Three bought against one sold in each bucket is a buying share of 0.75, clearly past the
    // 0.55 bound.
    for (int i = 0; i < 20; ++i) {
        gauge.ingestTrade(QStringLiteral("ES"), 5000 + i * 0.25, 3, true);
        gauge.ingestTrade(QStringLiteral("ES"), 5000 + i * 0.25, 1, false);
        gauge.onTick();
    }
    EXPECT_EQ(gauge.readout().verdict, QStringLiteral("BUY-LED"));
    const QImage image = render(gauge);
    EXPECT_GT(countPixels(image, bar, blue), 300) << "buying grows the bar to the right in blue";
    EXPECT_EQ(countPixels(image, QRect(80, 88, 170, 30), [](const QColor& p) { return p.red() > p.blue() + 60; }), 0)
        << "no selling bar left of the centre";
}

} // namespace
} // namespace veltrane
