/*
 * Checks the cumulative volume delta panel from its numbers to its pixels. Bars with chosen buy
 * and sell volumes go into the engine under a fresh symbol, the bus announces it, and the panel's
 * series, flow word, status and painted texts are read back at once. Bar counts decide what may be
 * expected: below 20 the panel waits, and below 60 it makes no divergence test. For that reason
 * most cases use 30 equal bars, whose sums are easy to check, and the divergence cases exactly 60.
 */
#include "panels/technicals/CvdWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"

#include "panels/statistics/tests/StatisticsTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using CvdProbe = testing_support::PaintProbe<CvdWindow>;

// Closes and the per-bar buy and sell volumes.
std::vector<EngineBar> flowBars(const std::vector<double>& closes, const std::vector<double>& buys,
                                const std::vector<double>& sells)
{
    // The panel reads bought volume from `aux1` and sold volume from `aux2`. Both vectors need at
    // least one entry per close, as they are indexed without a check.
    std::vector<EngineBar> bars = testing_support::barsFromCloses(closes);
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].aux1 = buys[i];
        bars[i].aux2 = sells[i];
    }
    return bars;
}

// Owns the engine and the bus for one test. Panels are locals of the test body and get pointers to
// both, so they are destroyed before the members they point to.
class CvdWindowTest : public ::testing::Test {
protected:
    // Qt can't construct a widget without an application object, so this runs before a test body
    // builds its panel.
    CvdWindowTest() { testing_support::statisticsTestApp(); }

    // Shows `bars` under a symbol of their own and returns the panel's state.
    void show(CvdProbe&, const std::vector<EngineBar>& bars)
    {
        // The bars reach the panel through the bus, not through the argument, so the panel has to
        // be built on this same bus before the call.
        bus.setSymbol(testing_support::ingestFresh(engine, QStringLiteral("CVD"), bars));
    }

    EngineHandle engine;
    SymbolBus bus;
};

TEST_F(CvdWindowTest, DeltasSumIntoTheCumulativeLineAndTheWordFollowsItsSign)
{
    CvdProbe panel(&engine, &bus);
    panel.resize(1400, 460); // wide enough that the status is not elided
    const struct {
        const char* name;
        double buy;
        double sell;
        const char* word;
    } cases[] = {{"buyers", 70, 30, "BUY FLOW"}, {"sellers", 20, 80, "SELL FLOW"}, {"balanced", 50, 50, "FLAT"}};
    // One panel goes through all three cases, so sums left over from the previous symbol would
    // show. Buyers give 70 - 30 = 40 a bar and 30 * 40 = 1200 in total, sellers -60 and -1800.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(panel, flowBars(std::vector<double>(30, 10.0), std::vector<double>(30, c.buy),
                             std::vector<double>(30, c.sell)));
        ASSERT_EQ(panel.cumulative().size(), 30u);
        EXPECT_DOUBLE_EQ(panel.deltas().front(), c.buy - c.sell);
        EXPECT_DOUBLE_EQ(panel.cumulative().back(), 30 * (c.buy - c.sell));
        EXPECT_EQ(panel.flowWord(), QString::fromLatin1(c.word));
        EXPECT_TRUE(panel.divergence().isEmpty()) << "under 60 bars no divergence test runs";
        // A run of text in another font (Δ) is a text item of its own.
        const QString painted = panel.paintedTexts().join(QString());
        EXPECT_TRUE(painted.contains(QStringLiteral(" · %1 · cum Δ %2 · last %3 · 30 bars")
                                         .arg(QLatin1String(c.word))
                                         .arg(30 * (c.buy - c.sell))
                                         .arg(c.buy - c.sell)))
            << painted.toStdString();
    }
}

// The status reads in the language shown: the flow word and the template around the figures.
TEST_F(CvdWindowTest, TheStatusReadsInTheLanguageShown)
{
    // Later tests compare English words; the guard resets the language however this one ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* buying;
        const char* balanced;
    };
    const Case cases[] = {
        {"de", " · KAUFSTROM · kum. Δ 1200 · zuletzt 40 · 30 Bars", " · AUSGEGLICHEN · kum. Δ 0 · zuletzt 0 · 30 Bars"},
        {"ja", " · 買い優勢 · 累積Δ 1200 · 直近 40 · 30 本", " · 拮抗 · 累積Δ 0 · 直近 0 · 30 本"},
        {"ar", " · تدفق شراء · Δ التراكمي 1200 · الأخير 40 · 30 شمعةً", " · متوازن · Δ التراكمي 0 · الأخير 0 · 30 شمعةً"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        CvdProbe panel(&engine, &bus);
        panel.resize(1400, 460);
        // The decimal points matter: both pairs must have the same type, double and text, for the
        // list to be deduced. Selling is 100 - buy, so 70 gives 40 a bar and 1200 in total, and 50
        // gives 0 for both.
        for (const auto& [buy, expected] : {std::pair{70.0, c.buying}, std::pair{50.0, c.balanced}}) {
            show(panel, flowBars(std::vector<double>(30, 10.0), std::vector<double>(30, buy),
                                 std::vector<double>(30, 100.0 - buy)));
            EXPECT_EQ(panel.statusText(), panel.symbol() + QString::fromUtf8(expected));
        }
    }
}

TEST_F(CvdWindowTest, NineteenBarsWaitAndTwentyShowThePlots)
{
    CvdProbe panel(&engine, &bus);
    panel.resize(640, 460);
    // The volumes are the same in both feeds, so only the step from 19 to 20 bars can bring the
    // plots up.
    show(panel, flowBars(std::vector<double>(19, 10.0), std::vector<double>(19, 60), std::vector<double>(19, 40)));
    EXPECT_TRUE(panel.closes().empty());
    EXPECT_TRUE(panel.paintedTexts().join(' ').contains(QStringLiteral("Awaiting bars for")));
    show(panel, flowBars(std::vector<double>(20, 10.0), std::vector<double>(20, 60), std::vector<double>(20, 40)));
    EXPECT_EQ(panel.closes().size(), 20u);
    EXPECT_TRUE(panel.paintedTexts().join(QString()).contains(QStringLiteral("cum Δ white · close grey")));
}

// Price: the last 20 bars above the previous 20's high (or below their low); flow weaker.
TEST_F(CvdWindowTest, PriceAndFlowPullingApartAreNamedAndBearishWinsATie)
{
    std::vector<double> closes(60, 100.0);
    std::vector<double> buys(60, 50), sells(60, 50);
    // Bars 20-39 push the delta up; 40-59 let it fall while price makes a higher high.
    for (int i = 20; i < 40; ++i)
        buys[i] = 80;
    for (int i = 40; i < 60; ++i) {
        sells[i] = 70;
        closes[i] = 101.0;
    }
    CvdProbe panel(&engine, &bus);
    show(panel, flowBars(closes, buys, sells));
    EXPECT_EQ(panel.divergence(), QStringLiteral("BEARISH divergence — price HH, CVD LH"));
    // The divergence takes precedence over the sign: the line ends at 600 - 400 = +200, which
    // alone would read BUY FLOW.
    EXPECT_EQ(panel.flowWord(), QStringLiteral("BEARISH DIV"));

    // The mirror: a lower low on price while the delta's low rises.
    for (int i = 20; i < 40; ++i) {
        buys[i] = 50;
        sells[i] = 80;
    }
    for (int i = 40; i < 60; ++i) {
        buys[i] = 70;
        sells[i] = 50;
        closes[i] = 99.0;
    }
    show(panel, flowBars(closes, buys, sells));
    EXPECT_EQ(panel.divergence(), QStringLiteral("BULLISH divergence — price LL, CVD HL"));
    EXPECT_EQ(panel.flowWord(), QStringLiteral("BULLISH DIV"));

    // Equal highs are no higher high.
    show(panel, flowBars(std::vector<double>(60, 100.0), std::vector<double>(60, 50), std::vector<double>(60, 50)));
    // With 60 bars the test does run and says so in words; the empty text stands for too few bars.
    EXPECT_EQ(panel.divergence(), QStringLiteral("No divergence"));
}

TEST_F(CvdWindowTest, BarsWithoutRecordedFlowShowTheirOwnNoticeAndNoFlowWord)
{
    CvdProbe panel(&engine, &bus);
    panel.resize(640, 460);
    // Eighty bars are enough for both the plots and the divergence test, so the missing flow word
    // comes from the zero volumes alone. Equal volumes that aren't zero, as 50 and 50 above, do
    // read FLAT.
    show(panel, flowBars(std::vector<double>(80, 10.0), std::vector<double>(80, 0), std::vector<double>(80, 0)));

    EXPECT_TRUE(panel.noFlowRecorded());
    EXPECT_TRUE(panel.flowWord().isEmpty()) << "no FLAT reading for flow nobody recorded";
    const QStringList texts = panel.paintedTexts();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("No buy/sell volume in these bars")));
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("FLAT")));
}

TEST_F(CvdWindowTest, TheHistogramRisesBlueForBuyingAndHangsRedForSelling)
{
    std::vector<double> buys(40, 90), sells(40, 10);
    // Swapping the second half turns its delta from +80 to -80, so the left half of the plot buys
    // and the right half sells.
    for (int i = 20; i < 40; ++i)
        std::swap(buys[i], sells[i]);
    CvdProbe panel(&engine, &bus);
    panel.resize(640, 460);
    show(panel, flowBars(std::vector<double>(40, 10.0), buys, sells));

    // Lower box: from 8 px under the upper one (2/3 of 460 - 50 - 12) to the bottom.
    const QImage image = panel.picture();
    // Repeats the panel's layout for a height of 460: the upper box ends at 50 + 265 - 1 = 314 and
    // the zero line lies at 327 + 60 = 387. A change to the panel's margins or its 2/3 split has
    // to be made here too.
    const int upperBottom = 50 + (460 - 50 - 12) * 2 / 3 - 1;
    const int zero = upperBottom + 9 + 4 + (460 - upperBottom - 16 - 10) / 2;
    // Ten pixels off the zero line, at y = 377 and 397, is inside a full-length bar and clear of
    // the line itself; x = 100 and 500 fall in the buying and the selling half.
    const QColor above = image.pixelColor(100, zero - 10);
    const QColor below = image.pixelColor(500, zero + 10);
    EXPECT_GT(above.blue(), above.red()) << "a buying bar on the left";
    EXPECT_GT(below.red(), below.blue()) << "a selling bar on the right";
}

} // namespace
} // namespace veltrane
