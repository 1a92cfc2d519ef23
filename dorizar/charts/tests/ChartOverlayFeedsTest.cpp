/*
 * Feeds market overlays into a chart canvas and checks the result on two levels: generation
 * counters and layer invalidations for what a push changed, and pixels of the raster surface for
 * what was drawn. The pixel tests share a fixture that shows a chart with synthetic bars and
 * settles its frames first, so that a later difference comes from the overlay under test. The
 * remaining tests cover resetting the view, image snapshots and the clipboard, the time of the
 * last bar, and the depth fingerprint.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartPaint.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The shared bars close from 5000.0 up to 5012.25.
constexpr double kMidPrice = 5006.0;

class ChartOverlayFeedsTest : public ChartOwnerFixture {
protected:
    // 50 one-minute bars on a shown raster chart, 572 x 400 unless told.
    ChartCanvasV3& shownChart(const BarSeries& series = BarSeries{}, QSize size = QSize(572, 400))
    {
        ChartCanvasV3& c = makeShownRasterChart(size);
        loadBars(series);
        settleFrames(c);
        return c;
    }

    // Pixels of `colour` on the rows around the price, across the plot.
    static int pixelsOnPriceRow(ChartCanvasV3& c, double price, QRgb colour)
    {
        // The grab renders the chart into its raster surface, so pushes made just before the call
        // are included.
        c.grab();
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        // The price becomes a logical row and then a device row. The search takes in six rows
        // around it, clamped to the picture: row 100 searches 98 to 103. This absorbs rounding and
        // the thickness of the line.
        const int y = int(chartShownViewport(c).priceToY(price) * dpr);
        int found = 0;
        for (int row = std::max(0, y - 2); row <= std::min(surface.height() - 1, y + 3); ++row) {
            // The alpha byte is masked out on both sides, so the match is exact in red, green and
            // blue alone.
            for (int x = 0; x < surface.width(); ++x)
                found += (surface.pixel(x, row) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
        }
        return found;
    }

    static int colourCount(const QImage& image)
    {
        // Samples every third pixel in both directions, so the result is a lower bound. That is
        // enough to tell a drawn chart from a blank fill.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        }
        return int(colours.size());
    }

};

// -- setters --

TEST_F(ChartOverlayFeedsTest, RepeatedPushesChangeNothingWhereTheDataIsCompared)
{
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> push;
        int overlayBumps;
        int ladderBumps;
        int invalidations;
    };
    const QList<GexStrike> strikes{GexStrike{5000.0, 1.5e9}, GexStrike{5010.0, -2.0e9}};
    const QList<GexPriorWindow> priors{GexPriorWindow{30, {QPointF(5000.0, 1.0e9)}}};
    const GexSummary summary{QStringLiteral("negative"), 12.5, 5004.0, QStringLiteral("2024-01-15T15:30:00Z"), 3.0e9,
                             true};
    // The counts are totals after two equal pushes. A 1 means that the second push was recognised
    // as equal and ignored; the 2 for the levels means that both were taken. Strikes touch the
    // level overlay and the ladder, priors and top strikes just the ladder, summary and status
    // just the overlay. In these cases a layer is invalidated exactly when the ladder changes.
    const std::vector<Case> cases = {
        {"strikes", [&](ChartCanvasV3& c) { c.setGexStrikes(strikes); }, 1, 1, 1},
        {"priors", [&](ChartCanvasV3& c) { c.setGexPriors(priors); }, 0, 1, 1},
        {"top strikes", [](ChartCanvasV3& c) { c.setGexTopStrikes({QPointF(5010.0, 2.0e9)}); }, 0, 1, 1},
        {"summary", [&](ChartCanvasV3& c) { c.setGexSummary(summary); }, 1, 0, 0},
        {"status", [](ChartCanvasV3& c) { c.setGexStatus(QStringLiteral("stale")); }, 1, 0, 0},
        {"ladder off", [](ChartCanvasV3& c) { c.setGammaLadderEnabled(false); }, 1, 1, 1},
        {"gamma levels off", [](ChartCanvasV3& c) { c.setGexEnabled(false); }, 1, 0, 0},
        {"levels always replace", [](ChartCanvasV3& c) { c.setGexLevels({DorizarGexLevel{5000.0, "CW", 0}}); }, 2,
         0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeChart();
        const uint64_t overlay = c.parts().overlays.market.gexGeneration();
        const uint64_t ladder = c.parts().overlays.market.ladderGeneration();
        const int invalidations = c.parts().layerPictures.invalidations;
        k.push(c);
        k.push(c);
        EXPECT_EQ(c.parts().overlays.market.gexGeneration(), overlay + uint64_t(k.overlayBumps));
        EXPECT_EQ(c.parts().overlays.market.ladderGeneration(), ladder + uint64_t(k.ladderBumps));
        EXPECT_EQ(c.parts().layerPictures.invalidations, invalidations + k.invalidations);
    }
}

TEST_F(ChartOverlayFeedsTest, LevelsAndEventsAreHeldAsGivenAndEqualEventsAreIgnored)
{
    ChartCanvasV3& c = makeChart();
    c.setGexLevels({DorizarGexLevel{5000.0, "CW", 0}, DorizarGexLevel{4990.0, "PW", 1}});
    EXPECT_EQ(c.parts().overlays.market.gexLevels().size(), 2);
    c.setGexLevels({});
    EXPECT_EQ(c.parts().overlays.market.gexLevels().size(), 0);

    const QList<ChartEconEvent> events{ChartEconEvent{1705332600000, QStringLiteral("CPI"), 3, {}, {}, {}}};
    c.setEconEvents(events);
    // Read after the first push, so the equal second push must leave it alone and the empty list
    // must move it by one.
    const uint64_t econ = c.parts().overlays.market.econGeneration();
    c.setEconEvents(events);
    EXPECT_EQ(c.parts().overlays.market.econGeneration(), econ);
    c.setEconEvents({});
    EXPECT_EQ(c.parts().overlays.market.econGeneration(), econ + 1);

    const uint64_t period = c.parts().overlays.market.periodGeneration();
    c.setPeriodLevels({ChartPeriodLevel{5001.0, QByteArrayLiteral("PW POC"), 0}});
    c.setPeriodLevels({ChartPeriodLevel{5001.0, QByteArrayLiteral("PW POC"), 0}});
    // Period levels are not compared: two equal pushes count twice, yet the list is replaced and
    // not appended to, so it still holds one level.
    EXPECT_EQ(c.parts().overlays.market.periodGeneration(), period + 2);
    EXPECT_EQ(c.parts().overlays.market.periodLevels().size(), 1);

    // Positions outside 0 to 2 are clamped to the nearer end: 7 becomes 2 and -3 becomes 0.
    c.setGammaLadderPos(7);
    EXPECT_EQ(c.parts().overlaySwitches.gammaLadderPos(), 2);
    c.setGammaLadderPos(-3);
    EXPECT_EQ(c.parts().overlaySwitches.gammaLadderPos(), 0);
}

// -- drawing --

TEST_F(ChartOverlayFeedsTest, GammaAndPeriodLevelsAreDrawnInTheirColoursAtTheirPrice)
{
    ChartCanvasV3& c = shownChart();
    const QRgb callWall = gexLevelColor(DorizarGexLevel::CallWall);
    const QRgb thisWeek = 0xFF36B5A8u;
    // Neither colour is on its row beforehand, so what is found later comes from the levels. The
    // two prices lie 3 points apart, which gives each line rows of its own.
    ASSERT_EQ(pixelsOnPriceRow(c, kMidPrice, callWall), 0);
    ASSERT_EQ(pixelsOnPriceRow(c, kMidPrice - 3.0, thisWeek), 0);

    c.setGexLevels({DorizarGexLevel{kMidPrice, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall}});
    c.setPeriodLevels({ChartPeriodLevel{kMidPrice - 3.0, QByteArrayLiteral("CW POC"), 1}});
    EXPECT_GT(pixelsOnPriceRow(c, kMidPrice, callWall), 100) << "a line across the plot";
    EXPECT_GT(pixelsOnPriceRow(c, kMidPrice - 3.0, thisWeek), 50) << "a dashed line across the plot";

    c.setGexEnabled(false);
    EXPECT_EQ(pixelsOnPriceRow(c, kMidPrice, callWall), 0) << "the switch hides the gamma levels";
    EXPECT_GT(pixelsOnPriceRow(c, kMidPrice - 3.0, thisWeek), 50) << "but not the period levels";
}

TEST_F(ChartOverlayFeedsTest, EconomicEventIsMarkedAtItsBarAndHighImpactInTheDownColour)
{
    const BarSeries series;
    ChartCanvasV3& c = shownChart(series);
    c.grab();
    // A deep copy, so that drawing the next frame into the surface cannot change the picture kept
    // for comparison.
    const QImage before = c.parts().rasterSurface.image.copy();
    c.setEconEvents({ChartEconEvent{series.timeMsOf(25), QStringLiteral("CPI"), 3, QStringLiteral("3.1"), {}, {}}});
    c.grab();
    const QImage after = c.parts().rasterSurface.image;
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    int red = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            const QRgb pixel = after.pixel(x, y);
            // Counts changed pixels whose red exceeds green by more than 96. A pixel with red 220
            // and green 60 counts; greys do not, whatever their brightness.
            red += qRed(pixel) - qGreen(pixel) > 0x60 ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 10);
    EXPECT_GT(red, 10) << "the high-impact marker in the theme's down colour";
}

// -- view reset --

TEST_F(ChartOverlayFeedsTest, ResetViewAfterZoomAndScrollShowsTheLatestBarsUnlocked)
{
    // With 200 bars, zooming to bars 20 to 49 leaves the newest far out of view, and locking the
    // price scale adds a second thing the reset has to undo.
    const BarSeries series{200};
    ChartCanvasV3& c = shownChart(series);
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(20), series.timeMsOf(49)));
    c.setPriceScaleLocked(true);
    settleFrames(c);
    ASSERT_FALSE(c.liveEdgeVisible()) << "scrolled back";
    c.setGexLevels({DorizarGexLevel{kMidPrice, QStringLiteral("CW"), 0}});

    c.resetView();
    settleFrames(c);
    EXPECT_EQ(c.parts().timeScale.view().barCount, ChartCanvasV3::kDefaultViewBars);
    // A spacing of zero or less means that no fixed width is set and the bar count decides.
    EXPECT_LE(c.parts().timeScale.view().barSpacing, 0.0f) << "automatic width";
    EXPECT_FALSE(c.parts().priceScale.isManual());
    EXPECT_TRUE(c.liveEdgeVisible());
    EXPECT_EQ(c.parts().overlays.market.gexLevels().size(), 1) << "overlays stay";
    EXPECT_EQ(c.symbol(), QStringLiteral("ES"));
}

// -- snapshot and probes --

TEST_F(ChartOverlayFeedsTest, GrabOfAChartWithoutSizeOrScaleIsNullAndLeavesTheCaches)
{
    ChartCanvasV3& sized = shownChart();
    // A scale of zero or below is refused before anything is rendered, so the cached layer picture
    // must still be there afterwards.
    EXPECT_TRUE(sized.grabImage(0.0f).isNull());
    EXPECT_TRUE(sized.grabImage(-1.0f).isNull());
    EXPECT_FALSE(sized.parts().layerPictures.image.isNull()) << "a refused grab touches nothing";

    ChartCanvasV3 empty;
    EXPECT_TRUE(empty.grabImage(1.0f).isNull());
}

TEST_F(ChartOverlayFeedsTest, GrabRendersAtTheScaleAndTheScreenFrameReturnsToItsRatio)
{
    ChartCanvasV3& c = shownChart(BarSeries{}, QSize(400, 300));
    c.setGexLevels({DorizarGexLevel{kMidPrice, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    // The scale multiplies the widget's size: 400 x 300 at 2 gives 800 x 600, independent of the
    // screen's own ratio.
    const QImage image = c.grabImage(2.0f);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_GT(colourCount(image), 5) << "bars, grid and the level, not a blank fill";
    int levelPixels = 0;
    // Walks down a single column in the middle of the enlarged picture and counts the rows in the
    // level's colour, which gives the thickness of the line.
    for (int y = 0; y < image.height(); ++y)
        levelPixels += (image.pixel(400, y) & 0xFFFFFFu) == (gexLevelColor(0) & 0xFFFFFFu) ? 1 : 0;
    EXPECT_GE(levelPixels, 2) << "the level line, twice as thick";

    // Rendering at another scale leaves the chart marked dirty. The next grab then draws the
    // screen frame anew at ratio 1 instead of keeping one made for the snapshot.
    EXPECT_TRUE(c.parts().framePump.dirty());
    c.grab();
    EXPECT_EQ(c.parts().rasterSurface.image.size(), QSize(400, 300));
    EXPECT_EQ(c.parts().rasterSurface.image.devicePixelRatio(), 1.0);
}

TEST_F(ChartOverlayFeedsTest, SnapshotGoesToTheClipboardCaptionedAndIsAnnounced)
{
    ChartCanvasV3& c = shownChart();
    c.setTimeframe(QStringLiteral("1m"));
    settleFrames(c);
    QSignalSpy copied(&c, &ChartCanvasV3::snapshotCopied);
    // Emptied first, so the image read back below cannot be left over from an earlier copy.
    QGuiApplication::clipboard()->clear();

    c.copySnapshotToClipboard();
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.at(0).at(0).toString(), QStringLiteral("ES"));
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(pasted.isNull());
    // The snapshot is taken at twice the widget's size: 572 becomes 1144, the width the log line
    // reports too.
    EXPECT_EQ(pasted.width(), 572 * 2);
    EXPECT_GT(pasted.height(), 400 * 2) << "the caption strip below the picture";
    EXPECT_TRUE(logged("chartv3: snapshot -> clipboard (1144x"));

    // 15:30 UTC in January is 10:30 exchange time.
    const int64_t at = QDateTime(QDate(2024, 1, 15), QTime(15, 30), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(c.parts().identity.snapshotCaption(at), QStringLiteral("ES \u00b7 1m \u00b7 as of 10:30:00 ET"));
}

TEST_F(ChartOverlayFeedsTest, LastBarTimeIsInSecondsWhateverTheBarsAreStampedIn)
{
    struct Case {
        const char* name;
        bool timesInMs;
    };
    for (const Case& k : {Case{"seconds", false}, Case{"milliseconds", true}}) {
        SCOPED_TRACE(k.name);
        BarSeries series;
        series.timesInMs = k.timesInMs;
        ChartCanvasV3& c = shownChart(series);
        EXPECT_EQ(c.barCount(), series.count);
        // The series keeps its last time in milliseconds in both cases; timesInMs changes just how
        // the bars are stamped. Either way the chart must report the same number of seconds.
        EXPECT_EQ(c.lastBarTimeSec(), series.lastMs / 1000);
        EXPECT_TRUE(c.liveEdgeVisible());
    }
    // A chart without bars reports zero for both values and no live edge, so callers need no check
    // of their own before asking.
    ChartCanvasV3 bare;
    EXPECT_EQ(bare.barCount(), 0);
    EXPECT_EQ(bare.lastBarTimeSec(), 0);
    EXPECT_FALSE(bare.liveEdgeVisible());
}

TEST_F(ChartOverlayFeedsTest, HeatFingerprintIsTheSameForJsonAndParsedBooks)
{
    ChartCanvasV3& fromJson = makeChart();
    EXPECT_TRUE(fromJson.parts().heatLayer.store().fingerprint().isEmpty());
    const auto level = [](double price, double size) {
        return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
    };
    fromJson.ingestDepthSnapshot(QStringLiteral("ES"),
                                 QJsonObject{{QStringLiteral("bids"), QJsonArray{level(5000.0, 12.0)}},
                                             {QStringLiteral("asks"), QJsonArray{level(5000.25, 7.0)}}});
    const QByteArray json = fromJson.parts().heatLayer.store().fingerprint();
    // Prices appear as whole millionths: 5000.25 becomes 5000250000. As integers they compare
    // exactly, and the string from the JSON path can serve as the expected value for the parsed
    // book.
    EXPECT_EQ(json, QByteArrayLiteral("5000000000:12/12/0[];5000250000:7/7/0[];"));

    ChartCanvasV3 fromBook;
    // This chart is built directly and not through makeChart(), so the fixture's clock is
    // connected by hand. The lambda reads clockMs when it is called and so follows later changes.
    fromBook.steer().clocks.setWall([this] { return clockMs; });
    auto book = std::make_shared<DepthBook>();
    book->bids.push_back(DepthLevel{5000.0, 12});
    book->asks.push_back(DepthLevel{5000.25, 7});
    fromBook.ingestDepthBook(QStringLiteral("ES"), book);
    EXPECT_EQ(fromBook.parts().heatLayer.store().fingerprint(), json);
}

} // namespace
} // namespace veltrane
