// The raster paint path: what a repaint renders (everything, the live pass only or
// nothing), which pixels reach the widget, and the GPU path's forward and fall-back.
#include "ChartOwnerFixture.h"

#include "services/SettingsBehind.h"
#include "ui/PaintTimeWindow.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

// The frame the chart last put on screen, as its raster surface holds it.
QImage paintPathShownFrame(const ChartCanvasV3& chart)
{
    // The surface is told whether the GPU draws, whether the chart is visible and its current
    // size, and answers with a null image when it has no frame that fits. The tests below meet
    // that before the first frame and after a resize. Nothing is painted on the way.
    return chart.parts().rasterSurface.presentedFrame(chart.parts().gpu.active(), chart.isVisible(), chart.size());
}

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;

// The tests read the chart's own counters in c.perf: paints for paint passes, draws for full
// renders, blits for copies to the widget and layerRec for layer recordings. A counter is read
// before the change and compared by difference afterwards, so earlier frames do not matter as long
// as the chart has settled first.
class ChartPaintPathTest : public ChartOwnerFixture {
protected:
    // 50 one-minute bars on a 572 x 400 raster chart (a 500 px plot).
    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(BarSeries{});
        // Settling comes last, so that the frames caused by showing the chart and loading the bars
        // are over before a test reads a counter.
        settleFrames(c);
        return c;
    }

    // The event is delivered synchronously, so its effect on the chart is there when the helper
    // returns. It lives on the stack, which sendEvent allows because it does not take ownership.
    static void mouse(ChartCanvasV3& c, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // Qt reports no causing button for a move; what is still held goes in buttons. A drag
        // therefore passes LeftButton in buttons for the press and the moves, and NoButton for the
        // release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), c.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &event);
    }

    // Takes widget coordinates and scales them to the surface's device pixels, cutting off the
    // fraction: x = 200.6 at a ratio of 1.5 gives 300.9 and reads column 300. The point must lie
    // inside the surface, as nothing here checks it.
    static QRgb surfacePixel(const ChartCanvasV3& c, float x, float y)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        return surface.pixel(int(x * dpr), int(y * dpr));
    }

};

TEST_F(ChartPaintPathTest, RepaintRendersOnlyAsMuchAsChanged)
{
    ChartCanvasV3& c = shownChart();
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> change;
        uint64_t draws; // full renders this repaint
    };
    // The same default series that shownChart() loads, so timeMsOf() names times of bars the chart
    // really holds. The last case captures it by reference, so it has to outlive the table.
    const BarSeries series;
    const std::vector<Case> cases = {
        {"an unchanged frame is only copied", [](ChartCanvasV3&) {}, 0},
        {"a pointer move over the chart runs the live pass on the base snapshot",
         [](ChartCanvasV3& chart) { mouse(chart, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton); }, 0},
        {"a linked crosshair too", [](ChartCanvasV3& chart) { chart.setCrosshairFraction(0.4); }, 0},
        {"a layer toggle renders in full",
         [](ChartCanvasV3& chart) {
             // Flips whatever the switch holds now, so the case is a real change under either
             // default.
             chart.setVolumeProfileEnabled(!chart.parts().overlaySwitches.isVolumeProfileEnabled());
         }, 1},
        {"a view change renders in full",
         [&](ChartCanvasV3& chart) { chart.zoomToTimeRange(series.timeMsOf(30), series.timeMsOf(40)); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases run on one chart, one after the other. Settling here keeps the previous case's
        // change out of this case's difference.
        settleFrames(c);
        // The live pass paints on top of this base. Without it even a crosshair move costs a full
        // render, and the cases expecting 0 draws would fail for the wrong reason.
        ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull())
            << "a settled chart with a live bar keeps its base";
        const uint64_t draws = c.perf.draws;
        const uint64_t blits = c.perf.blits;
        k.change(c);
        // grab() paints the widget before it returns, so the counters can be read straight after
        // it.
        c.grab();
        EXPECT_EQ(c.perf.draws - draws, k.draws);
        EXPECT_EQ(c.perf.blits - blits, 1u) << "every repaint copies";
    }
}

TEST_F(ChartPaintPathTest, ThePresentedFrameIsTheChartOnScreenWithoutAPaint)
{
    ChartCanvasV3& c = makeShownRasterChart();
    // The chart is shown but has no bars and has not settled, so its surface holds nothing to hand
    // out.
    EXPECT_TRUE(paintPathShownFrame(c).isNull()) << "no frame shown yet";
    loadBars(BarSeries{});
    settleFrames(c);
    // Both pictures are brought to the same format before they are compared, so that a difference
    // in format or alpha does not count as a difference on screen.
    const QImage grabbed = c.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Read after the grab, because the grab is itself a paint.
    const uint64_t paints = c.perf.paints;
    const QImage shown = paintPathShownFrame(c);
    EXPECT_EQ(c.perf.paints, paints) << "taken without drawing";
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) == grabbed);

    // Mid-resize the surface is stretched on screen: there is no frame of the new size.
    c.resize(c.width() + 40, c.height());
    // No frame is settled between the resize and this call, so the surface still has the old
    // width, 40 px short of the widget's.
    EXPECT_TRUE(paintPathShownFrame(c).isNull());
}

// A hidden chart drawn for a picture: what a grab would give, drawn once into the chart's
// own surface and shared from there.
TEST_F(ChartPaintPathTest, ADrawnFrameIsWhatAGrabGivesInTheChartsOwnSurface)
{
    ChartCanvasV3& c = makeShownRasterChart();
    loadBars(BarSeries{});
    settleFrames(c);
    c.hide();
    // Resizing after hiding leaves the surface with a frame of the old size, so drawnFrame()
    // cannot hand out what is there and has to paint once.
    c.resize(c.width() + 30, c.height() + 10);
    const uint64_t paints = c.perf.paints;
    const QImage drawn = c.drawnFrame();
    EXPECT_EQ(c.perf.paints, paints + 1);
    ASSERT_EQ(drawn.size(), c.size() * c.devicePixelRatioF());
    // Equal addresses prove that both images share one buffer. constBits() is needed for this,
    // since bits() on a shared image would detach it and give it a copy of its own.
    EXPECT_EQ(drawn.constBits(), c.parts().rasterSurface.image.constBits()) << "shared, not copied";
    const QImage grabbed = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(drawn.convertToFormat(QImage::Format_RGB32) == grabbed);
}

TEST_F(ChartPaintPathTest, EveryRenderedFrameLandsInTheSharedChartPaintTimes)
{
    ChartCanvasV3& c = shownChart();
    // The paint times are shared beyond this chart, so the test goes by the difference and not by
    // the total.
    const uint64_t before = chartPaintTimes().stats().frames;
    const uint64_t draws = c.perf.draws;
    c.setVolumeProfileEnabled(!c.parts().overlaySwitches.isVolumeProfileEnabled());
    c.grab();
    // Confirms that exactly one full render took place; without that the frame count below would
    // have nothing to match.
    ASSERT_EQ(c.perf.draws - draws, 1u);
    const FrameTimeStats after = chartPaintTimes().stats();
    EXPECT_EQ(after.frames - before, 1u) << "the performance overlay reads this window";
    // Zero is allowed, as a render can be shorter than the clock resolves.
    EXPECT_GE(after.lastMs, 0.0);
}

TEST_F(ChartPaintPathTest, APrintRedrawsTheLiveCandleOnTheBaseSnapshot)
{
    ChartCanvasV3& c = shownChart();
    // A first print takes the last price away from the top, where its headroom would
    // move the range with every print.
    c.setLastTrade(c.symbol(), 5010.0, 1.0, false);
    settleFrames(c);
    ChartViewState whole = c.parts().timeScale.view();
    // The probe maps whole bars and adds the frame's pixelOffset by hand, the way the frame places
    // its candles. Leaving the fraction in would count the part-bar scroll twice.
    whole.fraction = 0;
    const ChartViewport vp = c.viewport(whole, c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    // Bars count from 0, so 49 is the last of the 50 and thus the live candle.
    const float x = vp.barToX(49) + float(c.parts().frameLayout.pixelOffset);
    // 5009.4 lies between the two prints: below the body while the last price is 5010, inside it
    // once the price falls to 5009.
    const float y = vp.priceToY(5009.4);
    const QRgb before = surfacePixel(c, x, y);

    const uint64_t draws = c.perf.draws;
    c.setLastTrade(c.symbol(), 5009.0, 1.0, false);
    c.grab();
    EXPECT_EQ(c.perf.draws, draws) << "no full render for a print";
    EXPECT_NE(surfacePixel(c, x, y), before) << "the body reaches down to the print";
    // 5009.8 lies in the newly covered stretch too. The same colour at both heights means a filled
    // body, not a line that happens to cross the probe.
    EXPECT_EQ(surfacePixel(c, x, vp.priceToY(5009.4)), surfacePixel(c, x, vp.priceToY(5009.8)));
}

TEST_F(ChartPaintPathTest, AfterAPartialRepaintTheRestOfTheWidgetShowsNoOldOverlay)
{
    ChartCanvasV3& c = shownChart();
    // The Session Stats box is live-pass paint over that row, never part of the base.
    c.setSessionStatsEnabled(false);
    c.setLastTrade(c.symbol(), 5010.0, 1.0, false);
    settleFrames(c);
    ChartViewState whole = c.parts().timeScale.view();
    whole.fraction = 0;
    const ChartViewport vp = c.viewport(whole, c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    // The row of the last-price line before the next print moves it, rounded to the nearest pixel.
    // The images below are addressed with widget coordinates, which fits a device pixel ratio of
    // 1.
    const int oldLineRow = int(std::lround(vp.priceToY(5010.0)));

    const uint64_t draws = c.perf.draws;
    c.setLastTrade(c.symbol(), 5009.0, 1.0, false);
    // Only a corner far from both price lines is damaged first.
    QPixmap corner(c.size());
    // This first repaint after the print reaches only 40 x 20 px, yet the print also changed the
    // picture elsewhere. If it used up the whole change, the grab that follows would still show
    // the old line.
    c.render(&corner, QPoint(), QRegion(0, 0, 40, 20));
    const QImage shot = c.grab().toImage();
    ASSERT_EQ(c.perf.draws, draws) << "both repaints ran the live pass only";
    ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());

    // The old last-price line is gone everywhere: its row shows the base, up to the live
    // candle's column.
    const QImage& base = c.parts().layerPictures.baseFrame.image();
    const int left = int(std::ceil(c.parts().plotGeometry.left)) + 1;
    // Stops at the column of bar 48, so the live candle at bar 49, which is not in the base, stays
    // out of the comparison.
    const int right = int(vp.barToX(48));
    // Makes sure that more than 100 columns are compared; an empty range would leave stale at 0
    // and pass.
    ASSERT_GT(right, left + 100);
    // Counts the columns where the old line's row differs from the base. Alpha is masked off, so
    // just the colour decides.
    int stale = 0;
    for (int x = left; x < right; ++x)
        stale += (shot.pixel(x, oldLineRow) & 0xFFFFFF) != (base.pixel(x, oldLineRow) & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(stale, 0);
}

TEST_F(ChartPaintPathTest, AFullRenderCopiesItsBaseIntoTheLastBasesMemory)
{
    ChartCanvasV3& c = shownChart();
    // A line chart's layers follow the last price: each print renders it in full.
    c.setChartType(1);
    settleFrames(c);
    ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());
    // Kept as an address to compare with and not read through, since the next render may replace
    // the buffer.
    const uchar* memory = c.parts().layerPictures.baseFrame.image().constBits();
    const uint64_t draws = c.perf.draws;
    c.setLastTrade(c.symbol(), 5012.25, 1.0, false);
    c.grab();
    ASSERT_EQ(c.perf.draws, draws + 1);
    const QImage& base = c.parts().layerPictures.baseFrame.image();
    EXPECT_EQ(base.constBits(), memory);
    // The device pixel ratio belongs to the image and not to its pixels, so reused memory has to
    // carry the right one as well.
    EXPECT_EQ(base.devicePixelRatio(), c.parts().rasterSurface.image.devicePixelRatio());

    // A base someone still holds is left as it was; the next one gets memory of its own.
    const QImage held = c.parts().layerPictures.baseFrame.image();
    // copy() is a deep copy, so it still shows the old pixels if a render were to write into the
    // shared buffer.
    const QImage heldPixels = held.copy();
    c.setLastTrade(c.symbol(), 5012.0, 1.0, false);
    c.grab();
    ASSERT_EQ(c.perf.draws, draws + 2);
    EXPECT_NE(c.parts().layerPictures.baseFrame.image().constBits(), held.constBits());
    EXPECT_TRUE(held == heldPixels);
}

// The overlays the live pass paints over the base change with the live pass alone, and
// show as a full render would draw them.
TEST_F(ChartPaintPathTest, OverlayInputsRepaintWithTheLivePassAsAFullRenderDrawsThem)
{
    const BarSeries series;
    const double price = 5008.0; // inside the settled range of the 50 bars
    const auto level = [&] {
        LevelObject line;
        line.id = 11;
        line.symbol = QStringLiteral("ES");
        line.price1 = price;
        return line;
    };
    // The positions differ in last alone. The case that moves it from 5008 to 5009.5 therefore
    // tests a repaint for that one value.
    const auto position = [&](double last) { return PaperPosition{2, price - 2.0, last, kChartNowMs, 0.0}; };
    // before brings the chart into the state the case starts from and is not measured; change is
    // the one step that is. An empty before is skipped.
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> before;
        std::function<void(ChartCanvasV3&)> change;
    };
    const std::vector<Case> cases = {
        {"a working order placed", {},
         [&](ChartCanvasV3& c) {
             c.setWorkingOrders({PaperOrder{7, QStringLiteral("ES"), true, 2, price, QStringLiteral("LMT")}});
         }},
        {"a position opened", {}, [&](ChartCanvasV3& c) { c.setPaperPosition(position(price)); }},
        {"the position's last moved", [&](ChartCanvasV3& c) { c.setPaperPosition(position(price)); },
         [&](ChartCanvasV3& c) { c.setPaperPosition(position(price + 1.5)); }},
        {"an alert line set", {},
         [&](ChartCanvasV3& c) { c.setAlertLines({ChartAlertLine{QStringLiteral("a1"), price}}); }},
        {"a trade overlay shown", {},
         [&](ChartCanvasV3& c) {
             ChartTradeOverlay trade;
             trade.tradeId = 5;
             trade.shown = true;
             trade.entryMs = series.timeMsOf(20);
             trade.exitMs = series.timeMsOf(30);
             trade.netPnl = 125.0;
             trade.fills = {TradeOverlayFill{series.timeMsOf(20), 5005.0, true, true},
                            TradeOverlayFill{series.timeMsOf(30), 5007.5, false, false}};
             c.setTradeOverlay(trade);
         }},
        {"a time band set", {},
         [&](ChartCanvasV3& c) {
             c.setSourceTimeBands(QStringLiteral("insider"), {TimeBand{series.timeMsOf(20), series.timeMsOf(30), 0}});
         }},
        {"a drawing added", {}, [&](ChartCanvasV3& c) { c.setLevels({level()}); }},
        {"a drawing hovered", [&](ChartCanvasV3& c) { c.setLevels({level()}); },
         [&](ChartCanvasV3& c) {
             // Puts the pointer on the row where the level's price is drawn in the shown viewport,
             // so that the move lands on the line itself.
             mouse(c, QEvent::MouseMove, QPoint(200, int(std::lround(chartShownViewport(c).priceToY(price)))), Qt::NoButton);
         }},
        {"the session stats switched off", {}, [](ChartCanvasV3& c) { c.setSessionStatsEnabled(false); }},
        {"the price limits switched on", {}, [](ChartCanvasV3& c) { c.setPriceLimitsEnabled(true); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts again from shownChart() for every case, so that an overlay set by one case is not
        // in the pictures of the next.
        ChartCanvasV3& c = shownChart();
        if (k.before)
            k.before(c);
        settleFrames(c);
        const QImage before = c.grab().toImage();
        ASSERT_FALSE(c.parts().layerPictures.baseFrame.image().isNull());
        const uint64_t draws = c.perf.draws;
        k.change(c);
        const QImage shown = c.grab().toImage();
        EXPECT_EQ(c.perf.draws, draws) << "the live pass alone";
        // Without this check a change that painted nothing would pass, as the full render below
        // would then match too.
        EXPECT_NE(shown, before) << "the change is on screen";
        // Drops the cached layers while the chart's state stays the same, so the next grab renders
        // in full and must give the same picture as the live pass did.
        c.invalidateLayers();
        EXPECT_EQ(c.grab().toImage(), shown) << "as a full render draws it";
        EXPECT_EQ(c.perf.draws, draws + 1);
    }
}

TEST_F(ChartPaintPathTest, WithoutABaseSnapshotAFrameChangeRendersInFull)
{
    ChartCanvasV3& c = shownChart();
    // The pan is started on the gesture object directly, without mouse events, so the view itself
    // has not moved when the grab drops the base.
    c.steer().gestures.beginPan(0, 0, 0, {});
    c.grab();
    EXPECT_TRUE(c.parts().layerPictures.baseFrame.image().isNull()) << "no base during a drag";
    const uint64_t draws = c.perf.draws;
    // The table in the first test expects 0 full renders for such a crosshair change; here the
    // missing base alone makes it 1.
    c.setCrosshairFraction(0.25);
    c.grab();
    EXPECT_EQ(c.perf.draws, draws + 1);
    c.steer().gestures.cancel();
}

TEST_F(ChartPaintPathTest, OnlyTheDamagedRectanglesAreCopied)
{
    ChartCanvasV3& c = shownChart();
    QPixmap target(c.size());
    // Magenta marks the pixels that the repaint left alone.
    target.fill(Qt::magenta);
    // Covers columns 100 to 139 and rows 120 to 149. The probes below take the last pixel inside,
    // (139, 149), and the first ones outside: columns 99 and 140 and row 150.
    const QRect damaged(100, 120, 40, 30);
    // The region's corner lands at the offset given.
    c.render(&target, damaged.topLeft(), QRegion(damaged));
    const QImage shot = target.toImage();
    const QRgb magenta = QColor(Qt::magenta).rgb();
    EXPECT_EQ(shot.pixel(110, 130) & 0xFFFFFF, surfacePixel(c, 110, 130) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(139, 149) & 0xFFFFFF, surfacePixel(c, 139, 149) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(99, 130), magenta) << "left of the region";
    EXPECT_EQ(shot.pixel(140, 130), magenta) << "right of the region";
    EXPECT_EQ(shot.pixel(110, 150), magenta) << "below the region";
}

// After a scroll by part of a bar the cached candles move with the live one: the gap
// between the last cached candle and the live candle stays one bar spacing.
TEST_F(ChartPaintPathTest, CachedCandlesKeepTheirSpacingToTheLiveCandleAfterASubBarScroll)
{
    ChartCanvasV3& c = shownChart();
    const BarSeries series;
    // About ten bars across the plot make a bar much wider than the 5 px drag below, so the drag
    // ends inside a bar.
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(35), series.timeMsOf(45)));
    settleFrames(c);
    mouse(c, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    mouse(c, QEvent::MouseMove, QPoint(295, 200), Qt::LeftButton);
    mouse(c, QEvent::MouseButtonRelease, QPoint(295, 200), Qt::NoButton);
    // A release can leave the view gliding on; stopping it keeps the scroll at what the drag
    // itself moved.
    c.steer().timeScale.stopKinetic();
    settleFrames(c);
    ASSERT_NE(c.parts().frameLayout.pixelOffset, 0) << "the drag left a part of a bar";
    ASSERT_FALSE(c.parts().layerPictures.image.isNull()) << "the settled frame draws the cached image";

    ChartViewState whole = c.parts().timeScale.view();
    whole.fraction = 0;
    const ChartViewport vp = c.viewport(whole, c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float spacing = vp.barWidth;
    // The probes below step half a spacing to either side, and need bars wide enough for that
    // point to fall in the gap between two bodies.
    ASSERT_GT(spacing, 12.0f);
    struct Case {
        const char* name;
        uint64_t bar;
    };
    // Bar 48 comes from the cached image and bar 49 from the live pass. Both are probed with the
    // same formula, so an offset applied to just one of them fails.
    for (const Case& k : {Case{"last cached candle", 48}, Case{"live candle", 49}}) {
        SCOPED_TRACE(k.name);
        const double close = series.firstClose + 0.25 * double(k.bar);
        // Closes rise by 0.25 a bar, so 0.125 below the close is half a step down and falls inside
        // the body.
        const float y = vp.priceToY(close - 0.125);
        const float x = vp.barToX(k.bar) + float(c.parts().frameLayout.pixelOffset);
        const QRgb body = surfacePixel(c, x, y);
        EXPECT_NE(body & 0xFFFFFF, c.parts().look.theme.bg & 0xFFFFFF) << "the body sits on its shifted slot";
        EXPECT_NE(surfacePixel(c, x + spacing / 2, y), body) << "the gap to the right is empty";
        EXPECT_NE(surfacePixel(c, x - spacing / 2, y), body) << "the gap to the left is empty";
    }
}

TEST_F(ChartPaintPathTest, ScrollingByPartOfABarShiftsThePicturesWithoutRecording)
{
    ChartCanvasV3& c = shownChart();
    const BarSeries series;
    ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(35), series.timeMsOf(45)));
    settleFrames(c);
    const uint64_t first = c.parts().timeScale.view().firstBar;
    // Read once the zoom has settled, because the new range has to be recorded first.
    const uint64_t recorded = c.perf.layerRec;
    mouse(c, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    // Moves 3 px, well under one bar at this zoom; the grab after it paints in the middle of the
    // drag, so that frame is covered as well.
    mouse(c, QEvent::MouseMove, QPoint(297, 200), Qt::LeftButton);
    c.grab();
    mouse(c, QEvent::MouseButtonRelease, QPoint(297, 200), Qt::NoButton);
    c.steer().timeScale.stopKinetic();
    settleFrames(c);
    // If the first bar had changed, a new recording would be in order and the count below would
    // prove nothing.
    ASSERT_EQ(c.parts().timeScale.view().firstBar, first) << "the drag stayed within one bar";
    ASSERT_GT(c.parts().timeScale.view().fraction, 0.0);
    EXPECT_EQ(c.perf.layerRec, recorded);
    EXPECT_NE(c.parts().frameLayout.pixelOffset, 0);
}

// The marker and its text sit left of the price axis, above the last price.
TEST_F(ChartPaintPathTest, TapeAheadMarkerShowsOnlyWhileTheChartIsNotLive)
{
    struct Case {
        const char* name;
        // How long before the fixture's clock the last bar lies: 60000 ms is one bar of this 1m
        // chart, 3600000 ms is sixty.
        int64_t barsEndAgoMs;
        bool marker;
    };
    for (const Case& k : {Case{"live chart", 60000, false}, Case{"bars an hour old", 3600000, true}}) {
        SCOPED_TRACE(k.name);
        // Written before makeChart(), so that the chart finds the setting when it is built. The
        // probe below reads the raster surface.
        testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
        ChartCanvasV3& c = makeChart();
        c.steer().clocks.setSteady([this] { return steadyMs; });
        c.resize(572, 400);
        c.show();
        c.setTimeframe(QStringLiteral("1m"));
        BarSeries series;
        series.lastMs = clockMs - k.barsEndAgoMs;
        loadBars(series);
        settleFrames(c);
        ASSERT_EQ(c.parts().flags.live, !k.marker);
        ASSERT_FALSE(c.parts().workspaceBuild.loading());

        // The last close: the range keeps its headroom as it was.
        const double price = series.firstClose + 0.25 * (series.count - 1);
        const ChartViewport vp = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                                            c.parts().priceScale.displayHigh());
        const float textY = vp.priceToY(price) - 15;
        const float right = c.parts().plotGeometry.left + c.parts().plotGeometry.width;
        // A deep copy, as the next grab paints into the surface again.
        const QImage before = c.parts().rasterSurface.image.copy();
        c.setLastTrade(c.symbol(), price, 1.0, true);
        c.grab();
        // A moving range would shift the whole picture and count as changed pixels with or without
        // a marker.
        ASSERT_FALSE(c.parts().priceScale.isEasing()) << "the probe needs the same range";
        int changed = 0;
        // Searches 119 columns and 9 rows around the text's height, left of the axis. The trade
        // repeats the last close, so the price line stays put and a change here comes from the
        // marker.
        for (int x = int(right - 150); x < int(right - 31); ++x) {
            for (int y = int(textY - 4); y <= int(textY + 4); ++y)
                changed += before.pixel(x, y) != surfacePixel(c, float(x), float(y));
        }
        EXPECT_EQ(changed > 0, k.marker) << changed << " pixels changed";
        // The next pass builds a chart of its own, so this one goes first, then its owner, and
        // what is still pending runs before the loop goes on.
        chart.reset();
        owner.reset();
        settle();
    }
}

// -- GPU path --

class ChartGpuPaintTest : public ChartOwnerFixture {
protected:
    ChartCanvasV3& gpuChart()
    {
        ChartCanvasV3& c = makeChart();
        // The hooks are in place before show(), so the GPU path starts with them and not with real
        // presentation.
        c.steer().gpu.hooks = testing_support::gpuHooksThatNeverPresent();
        // Keeps the callback instead of starting a timer, so a test decides when the watchdog
        // runs, or whether it does.
        c.steer().gpu.hooks.armWatchdog = [this](QObject*, int, std::function<void()> armed) {
            watchdog = std::move(armed);
        };
        c.resize(572, 400);
        c.show();
        settle();
        return c;
    }
    // The first frame's watchdog as the path armed it; the test runs it.
    std::function<void()> watchdog;
    // What the file holds once every change handed to the settings writer has landed.
    static bool crashFlag()
    {
        // Settings are written behind the caller's back, so reading without this wait could still
        // find the old value.
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(kRenderGpuInitCrashedKey), false).toBool();
    }
};

TEST_F(ChartGpuPaintTest, WithTheGpuActiveAPaintOnlyForwards)
{
    ChartCanvasV3& c = gpuChart();
    ASSERT_TRUE(c.parts().gpu.active());
    const uint64_t paints = c.perf.paints;
    const uint64_t draws = c.perf.draws;
    const uint64_t blits = c.perf.blits;
    // The three counters belong to the raster path. None of them may move here, not even blits,
    // which goes up by one with a raster repaint.
    c.grab();
    EXPECT_EQ(c.perf.paints, paints);
    EXPECT_EQ(c.perf.draws, draws);
    EXPECT_EQ(c.perf.blits, blits);
}

TEST_F(ChartGpuPaintTest, LosingTheGpuPathRevertsToRasterAndRendersInFull)
{
    ChartCanvasV3& c = gpuChart();
    ASSERT_TRUE(c.parts().gpu.active());
    c.onGpuPathLost();
    EXPECT_TRUE(logged("chartv3 [ES]: GPU path unavailable -> reverting to CPU raster"));
    EXPECT_FALSE(c.parts().gpu.active());
    EXPECT_EQ(c.parts().gpu.canvas(), nullptr);
    EXPECT_TRUE(c.parts().framePump.dirty());
    // Lets the work queued by the switch finish, so that the one full render counted below belongs
    // to the grab.
    settle();
    const uint64_t draws = c.perf.draws;
    c.grab();
    EXPECT_EQ(c.perf.draws, draws + 1) << "the raster path takes over";
}

TEST_F(ChartGpuPaintTest, WatchdogAfterTheCanvasIsGoneDoesNothing)
{
    ChartCanvasV3& c = gpuChart();
    // The flag is set while the path starts, and these hooks present no frame that could clear it.
    ASSERT_TRUE(crashFlag());
    c.onGpuPathLost();
    const std::string before = logText();
    ASSERT_TRUE(watchdog) << "armed as the path went on";
    watchdog();
    // The search starts at the length the log had before the watchdog ran, so older text cannot
    // match.
    EXPECT_EQ(logText().find("watchdog fired", before.size()), std::string::npos);
    EXPECT_TRUE(crashFlag()) << "no frame was ever presented";
}

} // namespace
} // namespace veltrane
