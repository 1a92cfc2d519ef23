#include "panels/quant/MultiChartWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {


QJsonObject bar(double o, double h, double l, double c)
{
    return {{QStringLiteral("open"), o}, {QStringLiteral("high"), h}, {QStringLiteral("low"), l}, {QStringLiteral("close"), c}};
}

QByteArray answerOf(const QJsonArray& ohlc)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), ohlc}}).toJson();
}

// Bar i opens at 100 + i and closes half a point higher, so prices rise steadily and a bar's
// position can be told from its close.
QByteArray rising(int count)
{
    QJsonArray ohlc;
    for (int i = 0; i < count; ++i)
        ohlc.append(bar(100 + i, 101 + i, 99 + i, 100.5 + i));
    return answerOf(ohlc);
}

class MultiChartTest : public ::testing::Test {
protected:
    MultiChartTest() { testing_support::quantTestApp(); }
};

TEST_F(MultiChartTest, FetchesFourResolutionsFromTheStandIn)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    SymbolBus bus;
    MultiChartWindow window(nullptr, &bus);
    EXPECT_EQ(window.shownSymbol(), QStringLiteral("ES"));
    window.resize(700, 520);
    window.show();
    // The tiles are filled by separate answers, so the wait ends only when each of them is LIVE.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < MultiChartWindow::kTiles; ++i)
                if (window.statusOf(i) != QStringLiteral("LIVE"))
                    return false;
            return true;
        },
        20000));
    for (int i = 0; i < MultiChartWindow::kTiles; ++i) {
        EXPECT_GE(window.tileCloses(i).size(), 2u) << i;
        EXPECT_LE(window.tileCloses(i).size(), 60u) << i;
        EXPECT_EQ(window.tileTitle(i).left(5), QStringLiteral("ES · "));
    }
    const QImage image = window.grab().toImage();
    // Candles may rise or fall in the served data, so the two colours are counted together.
    EXPECT_GT(testing_support::countNear(image, QRect(0, 22, 348, 236), uiPalette().positive) +
                  testing_support::countNear(image, QRect(0, 22, 348, 236), uiPalette().negative),
              100)
        << "candles in the 1m tile";

    // A symbol change empties the tiles and fetches them again.
    bus.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window.statusOf(0), QStringLiteral("Connecting…"));
    EXPECT_TRUE(window.tileCloses(0).empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.statusOf(3) == QStringLiteral("LIVE"); }, 20000));
}

TEST_F(MultiChartTest, KeepsTheLastSixtyBarsAndDropsUnreadableOnes)
{
    MultiChartWindow window;
    window.applyTileAnswer(0, rising(250));
    ASSERT_EQ(window.tileCloses(0).size(), 60u);
    // Of 250 bars the last 60 are numbers 190 to 249, so the first close kept is 100.5 + 190 =
    // 290.5.
    EXPECT_EQ(window.tileCloses(0).front(), 100.5 + 190);

    // Elements that are not objects, miss a price or carry a zero, negative or huge one are no bars.
    QJsonArray mixed;
    mixed.append(bar(10, 11, 9, 10.5));
    mixed.append(QStringLiteral("bar"));
    mixed.append(QJsonObject{{QStringLiteral("open"), 10}, {QStringLiteral("high"), 11}, {QStringLiteral("close"), 10}});
    mixed.append(bar(10, 11, 0, 10.5));
    mixed.append(bar(10, 11, -1, 10.5));
    // A price given as a string is not converted, even when it reads as a number.
    mixed.append(QJsonObject{{QStringLiteral("open"), 10}, {QStringLiteral("high"), 11}, {QStringLiteral("low"), QStringLiteral("9")},
                             {QStringLiteral("close"), 10}});
    mixed.append(bar(10.5, 12, 10, 11.5));
    window.applyTileAnswer(1, answerOf(mixed));
    // Only the first and the last of the seven elements are usable. The bad ones are dropped
    // singly and do not cost the tile its good bars.
    ASSERT_EQ(window.tileCloses(1).size(), 2u);
    EXPECT_EQ(*std::min_element(window.tileLows(1).begin(), window.tileLows(1).end()), 9.0) << "no low of 0";

    // A readable answer without bars gives a tile that holds nothing the same status as an
    // unreadable one.
    window.applyTileAnswer(2, answerOf({}));
    EXPECT_EQ(window.statusOf(2), QStringLiteral("NO LIVE FEED"));
    // Tile 3 has had no answer so far, so its first status shows that the bad index was not
    // applied to the last tile.
    window.applyTileAnswer(9, rising(5));
    EXPECT_EQ(window.statusOf(3), QStringLiteral("Connecting…")) << "an index past the last tile is ignored";
}

// Each tile's range tag reads in the language shown: the highest high less the lowest low.
TEST_F(MultiChartTest, TheRangeTagReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {{"de", "Spanne 31.00"}, {"ja", "レンジ"}, {"ar", "النطاق"}};
    // One window lives through the three languages and gets its bars once, so the tag has to be
    // looked up again at each paint.
    MultiChartWindow window;
    window.resize(700, 520);
    // The tag is therefore 130 - 99 = 31.00.
    window.applyTileAnswer(0, rising(30)); // highs 101 to 130, lows 99 to 128
    for (const auto& [code, tag] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        const QString painted = paintedTexts(window).join(QString());
        // For Japanese and Arabic only the word is looked for here; the figure is checked on its
        // own in the next line.
        EXPECT_TRUE(painted.contains(QString::fromUtf8(tag))) << painted.toStdString();
        EXPECT_TRUE(painted.contains(QStringLiteral("31.00")));
        EXPECT_FALSE(painted.contains(QStringLiteral("rng")));
    }
}

TEST_F(MultiChartTest, AFailedRefreshOverADrawnChartShowsInTheTitle)
{
    MultiChartWindow window;
    window.applyTileAnswer(0, rising(30));
    EXPECT_EQ(window.tileTitle(0), QStringLiteral("ES · 1m"));
    // The tile already holds 30 bars, so an unreadable answer keeps them and marks the title. Tile
    // 1 below gets the same text with nothing held and reads NO LIVE FEED.
    window.applyTileAnswer(0, "not json");
    EXPECT_EQ(window.statusOf(0), QStringLiteral("STALE"));
    EXPECT_EQ(window.tileCloses(0).size(), 30u) << "the bars stay";
    EXPECT_EQ(window.tileTitle(0), QStringLiteral("ES · 1m · STALE"));
    window.applyTileAnswer(1, "not json");
    EXPECT_EQ(window.statusOf(1), QStringLiteral("NO LIVE FEED"));
}

TEST_F(MultiChartTest, TheSharedCrosshairIsDrawnInsideTheTilesOnly)
{
    MultiChartWindow window;
    for (int i = 0; i < MultiChartWindow::kTiles; ++i)
        window.applyTileAnswer(i, rising(40));
    window.resize(620, 480);
    // This picture without a crosshair is the reference for the pixel counts below, so the size
    // and the bars must not change after it.
    const QImage none = window.grab().toImage();
    const auto changedPixels = [&] {
        const QImage image = window.grab().toImage();
        int changed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                changed += image.pixel(x, y) != none.pixel(x, y) ? 1 : 0;
        return changed;
    };
    window.setCrosshairFraction(0.5);
    EXPECT_EQ(window.crosshairFraction, 0.5);
    EXPECT_GT(changedPixels(), 4 * 100) << "a dashed line down each of the four tiles";
    // A fraction outside 0 to 1 must give back the reference picture exactly. The first pass also
    // shows that the line drawn at 0.5 is gone.
    for (double outside : {-1.0, -0.01, 1.01}) {
        window.setCrosshairFraction(outside);
        EXPECT_EQ(changedPixels(), 0) << outside;
    }
    window.setCrosshairFraction(std::numeric_limits<double>::quiet_NaN());
    // NaN is kept as it is. It compares unequal even to itself, so isnan is used in place of an
    // equality check.
    EXPECT_TRUE(std::isnan(window.crosshairFraction));
}

} // namespace
} // namespace veltrane
