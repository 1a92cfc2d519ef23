// Presses and keys on the chart: the order of the press dispatch (alert lines, the LIVE
// tag, drawings, the toolbar band, the axes), the band's chips, drawing placement by
// real presses, and the keyboard commands.
#include "DrawingTestSupport.h"

#include "marketdata/SymbolSearchDialog.h"
#include "services/SettingsBehind.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::DrawingChartFixture;
using testing_support::swingingBars;

// Drives a chart that is never shown: events go to it through sendEvent and are handled before the
// call returns, and a frame is painted when a test asks for one. Tests that change what is on
// screen must paint or prepare a frame before they read positions from it.
class ChartPressKeysTest : public DrawingChartFixture {
protected:
    // What the chart asked to have created, in order. The tests do not hand these back through
    // setLevels, so the chart's own list of drawings stays as it was.
    QList<LevelObject> created;

    // The magnet is turned off so that placed prices follow the pointer and are not pulled to a
    // bar's prices. The closing frame matters: chips and line hits are written by painting, and a
    // press before it would find none. Tests that scroll ask for 400 bars, more than fit in the
    // view.
    ChartCanvasV3& pressChart(int bars = 50)
    {
        ChartCanvasV3& c = chartOver(swingingBars(bars));
        c.setMagnetOhlc(false);
        // The chart is also the context object of the connection, so the connection goes away
        // together with the chart.
        QObject::connect(&c, &ChartCanvasV3::levelCreateRequested, &c,
                         [this](const LevelObject& obj) { created.append(obj); });
        paintFrame(c);
        return c;
    }

    // One painted frame: the chrome writes its chips, the trading lines their hits.
    static void paintFrame(ChartCanvasV3& c) { c.grab(); }

    // Wide enough for every chip of the band: a narrower chart keeps its last tools in the
    // "»" menu. The chart is never shown, so its surface is made for the new size here.
    static void widenForEveryChip(ChartCanvasV3& c)
    {
        c.resize(1400, 600);
        c.rebuildRasterSurface();
        paintFrame(c);
        // firstOverflowTool() equal to the number of tool chips means that none has moved into the
        // menu, so each index into toolChips() is a chip that can be clicked.
        ASSERT_EQ(c.parts().chrome.band.firstOverflowTool(), ChartCanvasV3::kToolChips);
    }

    // held is the button state once the event has happened: the left button for a press or a drag
    // move, none for a release.
    static void mouse(ChartCanvasV3& c, QEvent::Type type, const QPointF& at, Qt::MouseButtons held,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent event(type, at, c.mapToGlobal(at), Qt::LeftButton, held, mods);
        QCoreApplication::sendEvent(&c, &event);
    }
    static void press(ChartCanvasV3& c, const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(c, QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    }
    static void release(ChartCanvasV3& c, const QPointF& at)
    {
        mouse(c, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    static void click(ChartCanvasV3& c, const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(c, at, mods);
        release(c, at);
    }
    static bool key(ChartCanvasV3& c, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        // A new QKeyEvent starts out accepted. Clearing that first means a true result comes from
        // a handler that took the key, and false means the chart let it go on.
        event.ignore();
        QCoreApplication::sendEvent(&c, &event);
        return event.isAccepted();
    }
    // Ends a drag a press started, so the next press is not a stale one.
    static void endDrags(ChartCanvasV3& c, const QPointF& at) { release(c, at); }

    // A chip is stored as a range along x only; bandY() supplies the height, and a click needs
    // both.
    static float chipCentre(const ChartCanvasV3::BandRange& chip) { return (chip.x0 + chip.x1) / 2; }
    static float bandY(const ChartCanvasV3& c)
    {
        return (c.parts().chrome.band.bandTop() + c.parts().chrome.band.bandBottom()) / 2;
    }
};

// ---- dispatch order ----

TEST_F(ChartPressKeysTest, AnAlertLineIsDraggedWithSelectButTheHorizontalToolPlacesOnIt)
{
    ChartCanvasV3& c = pressChart();
    // The alert and the drawn level share one price, so both lie under the pointer and only the
    // order of the dispatch decides which gets the press.
    const double price = priceAt(0.5);
    c.setAlertLines({ChartAlertLine{QStringLiteral("a-1"), price}});
    LevelObject level = drawing(7, LevelObject::kPlainLevel);
    level.price1 = price;
    c.setLevels({level});
    // The alert line's hit position exists only after the line has been painted, so the frame has
    // to come before alertLineHits() is read.
    paintFrame(c);
    ASSERT_EQ(c.parts().overlays.trading.alertLineHits().size(), 1);
    // Two pixels off the line shows that a press need not hit it exactly.
    const QPointF at(plotRect().center().x(), c.parts().overlays.trading.alertLineHits().first().y + 2);

    press(c, at);
    EXPECT_EQ(c.parts().overlays.trading.alertDrag().alertId, QStringLiteral("a-1"))
        << "Select: the alert line, not the drawing";
    EXPECT_FALSE(c.parts().gestures.panning());
    release(c, at);

    c.setDrawTool(ChartCanvasV3::Horizontal);
    click(c, at);
    EXPECT_TRUE(c.parts().overlays.trading.alertDrag().alertId.isEmpty());
    ASSERT_EQ(created.size(), 1) << "Horizontal places a level on the alert line";
    // The tolerance of one tick leaves room for the placed price to be rounded to the tick size.
    EXPECT_NEAR(created.first().price1, c.priceAtY(float(at.y())), c.parts().identity.tickSize);
}

TEST_F(ChartPressKeysTest, TheLiveTagResetsTheViewOnlyWhileTheLastBarIsOutOfView)
{
    ChartCanvasV3& c = pressChart(400);
    const QPointF at(plotRect().right() - 30, plotRect().center().y());
    // The tag's rectangle is put in place by hand, 20 by 12 px around the press point. The same is
    // done for the second press, so the only difference between the two is whether the last bar is
    // in view.
    c.steer().crosshairReadout.setLiveTagForTest(QRectF(at - QPointF(10, 6), QSizeF(20, 12)));

    press(c, at);
    EXPECT_TRUE(c.parts().gestures.panning()) << "the last bar is in view: the press pans";
    endDrags(c, at);

    ASSERT_TRUE(key(c, Qt::Key_Home));
    // The key changes the view; frameLayout follows when a frame is prepared. The last bar is out
    // of view when first visible plus visible count is below the loaded count: with 400 loaded and
    // 100 visible, a first bar of 0 gives 100, and a first bar of 300 gives 400, which is the
    // latest position.
    c.prepareFrame();
    ASSERT_LT(int64_t(c.parts().frameLayout.firstVisibleBar) + c.visibleBarCount(),
              c.parts().workspaceBuild.loadedBars());
    c.steer().crosshairReadout.setLiveTagForTest(QRectF(at - QPointF(10, 6), QSizeF(20, 12)));
    press(c, at);
    EXPECT_FALSE(c.parts().gestures.panning());
    c.prepareFrame();
    EXPECT_EQ(int64_t(c.parts().frameLayout.firstVisibleBar) + c.visibleBarCount(),
              c.parts().workspaceBuild.loadedBars())
        << "back at the latest bars";
    release(c, at);
}

TEST_F(ChartPressKeysTest, AHorizontalClickOutsideThePlotGoesOnToTheAxes)
{
    ChartCanvasV3& c = pressChart();
    c.setDrawTool(ChartCanvasV3::Horizontal);
    // 20 px from the right edge lies in the price axis. The tool must decline the press without
    // being used up, so it is still Horizontal afterwards.
    const QPointF axis(c.width() - 20, plotRect().center().y());
    press(c, axis);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(c.parts().gestures.priceAxisDragging()) << "the price axis takes the press";
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Horizontal);
    release(c, axis);
}

TEST_F(ChartPressKeysTest, TheSymbolChipOpensTheSymbolSearch)
{
    ChartCanvasV3& c = pressChart();
    const QRectF chip = c.symbolChipRect;
    ASSERT_GT(chip.width(), 0);
    int opened = 0;
    // The hook stands in for the dialog's modal loop, which would otherwise wait for a user, and
    // its return value is taken as the dialog's result.
    SymbolSearchDialog::setExecHookForTests([&opened](SymbolSearchDialog&) {
        ++opened;
        return int(QDialog::Rejected);
    });
    const QString before = c.symbol();
    click(c, chip.center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(c.symbol(), before) << "a cancelled search keeps the symbol";

    SymbolSearchDialog::setExecHookForTests([&opened](SymbolSearchDialog& dialog) {
        ++opened;
        dialog.pickedSymbol = QStringLiteral("  nq ");
        return int(QDialog::Accepted);
    });
    click(c, chip.center());
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(c.symbol(), QStringLiteral("NQ")) << "the pick, trimmed and upper-cased";
    EXPECT_FALSE(c.parts().gestures.panning());
    // The hook is shared by all dialogs and its lambda refers to the local counter, so it has to
    // be cleared before this test returns.
    SymbolSearchDialog::setExecHookForTests({});
}

// ---- toolbar band ----

TEST_F(ChartPressKeysTest, CandleChipCyclesTheStyleAndRecomputesStudiesOnlyAcrossFamilies)
{
    ChartCanvasV3& c = pressChart();
    c.setCandleStyle(0);
    ASSERT_EQ(c.parts().seriesPainter.chartType(), 0);
    const QPointF candle(chipCentre(c.parts().chrome.band.chartTypeChips()[0]), bandY(c));
    struct Step {
        int style;
        bool studies;
    };
    // The clicks go 0, 1, 2, 3 and back to 0. Styles 1 and 2 form one family and 3 and 0 the
    // other, so studies are recomputed on the way to 1 and to 3 but not on the way to 2 or to 0.
    const Step steps[] = {{1, true}, {2, false}, {3, true}, {0, false}};
    for (const Step& step : steps) {
        // Both counters are read before the click and compared afterwards. The layers must be
        // invalidated by every change of style, the studies only when the family changes.
        const uint64_t studies = c.parts().studyBuild.generation();
        const int layers = c.parts().layerPictures.invalidations;
        click(c, candle);
        EXPECT_EQ(c.parts().seriesPainter.candleStyle(), step.style);
        EXPECT_EQ(c.parts().studyBuild.generation() != studies, step.studies) << "to style " << step.style;
        EXPECT_GT(c.parts().layerPictures.invalidations, layers) << "to style " << step.style;
        EXPECT_FALSE(c.parts().gestures.panning());
        paintFrame(c);
    }

    const QPointF line(chipCentre(c.parts().chrome.band.chartTypeChips()[1]), bandY(c));
    click(c, line);
    EXPECT_EQ(c.parts().seriesPainter.chartType(), 1);
    paintFrame(c);
    const int layers = c.parts().layerPictures.invalidations;
    click(c, line);
    EXPECT_EQ(c.parts().seriesPainter.chartType(), 1);
    EXPECT_EQ(c.parts().seriesPainter.candleStyle(), 0) << "LINE again changes nothing else";
    EXPECT_GT(c.parts().layerPictures.invalidations, layers) << "but repaints";
}

TEST_F(ChartPressKeysTest, BandChipsSetTimeframeToolAndAskForTheStudiesMenu)
{
    ChartCanvasV3& c = pressChart();
    // The ninth tool chip is clicked below, and on a narrower chart it could be in the overflow
    // menu instead of the band.
    widenForEveryChip(c);
    QSignalSpy menu(&c, &ChartCanvasV3::studiesMenuRequested);
    click(c, QPointF(chipCentre(c.parts().chrome.band.toolChips()[3]), bandY(c)));
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Trendline);
    click(c, QPointF(chipCentre(c.parts().chrome.band.toolChips()[8]), bandY(c)));
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::RiskReward) << "the ninth chip is tool 9";

    click(c, QPointF(chipCentre(c.parts().chrome.band.studiesButton()), bandY(c)));
    ASSERT_EQ(menu.count(), 1);
    // The menu is asked for at the lower left corner of the studies button, in global coordinates,
    // so that it can open right under the button.
    EXPECT_EQ(
        menu.first().first().toPoint(),
        c.mapToGlobal(QPoint(int(c.parts().chrome.band.studiesButton().x0), int(c.parts().chrome.band.bandBottom()))));

    click(c, QPointF(chipCentre(c.parts().chrome.band.timeframeChips()[2]), bandY(c)));
    EXPECT_EQ(c.parts().identity.timeframe, QStringLiteral("5m"));
    EXPECT_FALSE(c.parts().gestures.panning());
}

TEST_F(ChartPressKeysTest, AGapBetweenChipsIsSwallowedButTheBandRightOfThemPans)
{
    ChartCanvasV3& c = pressChart();
    // Wide enough for room right of the last tool chip.
    widenForEveryChip(c);
    // The point is halfway between the last chart type chip and the first timeframe chip. The
    // assertion after it makes sure there really is a gap there and the press does not land on a
    // chip.
    const float gap = (c.parts().chrome.band.chartTypeChips()[3].x1 + c.parts().chrome.band.timeframeChips()[0].x0) / 2;
    ASSERT_LT(c.parts().chrome.band.chartTypeChips()[3].x1, gap);
    press(c, QPointF(gap, bandY(c)));
    EXPECT_FALSE(c.parts().gestures.panning()) << "a gap between chips is swallowed";
    release(c, QPointF(gap, bandY(c)));

    // The band keeps presses up to 8 px past its last chip: 7 px is swallowed, 20 px pans. The
    // width check before the second press keeps that point left of the price axis, which would
    // take the press for itself.
    const float end = c.parts().chrome.band.toolChips()[ChartCanvasV3::kToolChips - 1].x1;
    press(c, QPointF(end + 7, bandY(c)));
    EXPECT_FALSE(c.parts().gestures.panning()) << "within 8 px of the last chip";
    release(c, QPointF(end + 7, bandY(c)));
    ASSERT_LT(end + 20, c.width() - kChartPriceAxisWidth);
    press(c, QPointF(end + 20, bandY(c)));
    EXPECT_TRUE(c.parts().gestures.panning()) << "right of the last chip the press pans";
    release(c, QPointF(end + 20, bandY(c)));
}

// ---- placement by presses ----

TEST_F(ChartPressKeysTest, AZoneOfOneTickCreatesNothingAndKeepsTheTool)
{
    ChartCanvasV3& c = pressChart();
    c.setDrawTool(ChartCanvasV3::Zone);
    const double start = priceAt(0.7);
    const float x = float(plotRect().center().x());
    press(c, QPointF(x, yOf(start)));
    ASSERT_EQ(c.parts().drawingGesture.mode(), ChartCanvasV3::GestureMode::ZonePlacing);
    // The start price is read back from the placement, because the comparison below must begin at
    // the price the chart stored, not the one the test aimed at.
    const double startPrice = c.parts().drawingPlacement.zoneStartPrice();
    // The y whose tick-rounded price is one tick above the start.
    float y = yOf(start);
    // Smaller y means a higher price, so this climbs in quarter pixels until the snapped price has
    // left the start. Half a tick as threshold avoids comparing doubles for equality, and the
    // plot's top ends the search. The assertion that follows rejects a step of more than one tick.
    while (c.magnetSnap(x, y).price < startPrice + c.parts().identity.tickSize * 0.5 && y > plotRect().top())
        y -= 0.25f;
    ASSERT_NEAR(c.magnetSnap(x, y).price - startPrice, c.parts().identity.tickSize, 1e-9);
    mouse(c, QEvent::MouseMove, QPointF(x, y), Qt::LeftButton);
    release(c, QPointF(x, y));
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Zone);
    EXPECT_EQ(c.parts().drawingGesture.mode(), ChartCanvasV3::GestureMode::None);

    // Nothing selects the tool again here, so this press works only because the failed zone left
    // it armed. The second zone spans many ticks, is created on release without a move in between,
    // and hands the tool back to Select.
    press(c, QPointF(x, yOf(start)));
    release(c, QPointF(x, yOf(priceAt(0.3))));
    ASSERT_EQ(created.size(), 1) << "the next press starts a new zone";
    EXPECT_EQ(created.first().kind, LevelObject::kZone);
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Select);
}

TEST_F(ChartPressKeysTest, ShiftHoldsATrendLineTo45Degrees)
{
    ChartCanvasV3& c = pressChart();
    c.setDrawTool(ChartCanvasV3::Trendline);
    const QPointF first(xOfBar(10), yOf(priceAt(0.4)));
    click(c, first);
    ASSERT_TRUE(c.parts().drawingPlacement.pendingFirst().has_value());
    // The anchor's y is taken from the stored first point, since the 45 degree line starts at that
    // price, which may differ slightly from the clicked one.
    const float ax = xOfBar(10);
    const float ay = yOf(c.parts().drawingPlacement.pendingFirst()->price);
    // The pointer is 100 px right and 60 px up. Both legs become their mean, (100 + 60) / 2 = 80,
    // which is the point on the diagonal nearest to the pointer.
    click(c, QPointF(ax + 100, ay - 60), Qt::ShiftModifier);
    ASSERT_EQ(created.size(), 1);
    const LevelObject& trend = created.first();
    EXPECT_EQ(trend.kind, LevelObject::kTrend);
    EXPECT_NEAR(trend.price2, c.priceAtY(ay - 80), c.parts().identity.tickSize) << "80 px up";
    EXPECT_EQ(trend.t2_ms, c.barTimeAtX(ax + 80)) << "and 80 px right";
}

TEST_F(ChartPressKeysTest, ForkClicksMayComeAtAnyPace)
{
    ChartCanvasV3& c = pressChart();
    c.setDrawTool(ChartCanvasV3::Fork);
    click(c, pointOf(10, priceAt(0.3)));
    // The fixture's clock is moved a minute here and five minutes before the last click, so a
    // placement that timed out would be caught without real waiting.
    clockMs += 60'000;
    // Another window used in between leaves the placement alone.
    QWidget other;
    other.resize(400, 300);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(100, 100), other.mapToGlobal(QPointF(100, 100)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &down);
    other.setFocus();
    paintFrame(c);
    click(c, pointOf(20, priceAt(0.7)));
    // The stage counts the points placed so far. It is 2 after the second click, so the first
    // point outlived both the pause and the press in the other window.
    EXPECT_EQ(c.parts().drawingPlacement.stage(), 2);
    clockMs += 300'000;
    click(c, pointOf(30, priceAt(0.5)));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().kind, LevelObject::kFork);
    EXPECT_EQ(created.first().t1_ms, barMs(10));
    EXPECT_EQ(created.first().t3_ms, barMs(30));
}

TEST_F(ChartPressKeysTest, MeasureFollowsThePointerAndStaysAfterTheRelease)
{
    ChartCanvasV3& c = pressChart();
    c.setDrawTool(ChartCanvasV3::Measure);
    const QPointF from = pointOf(10, priceAt(0.3));
    const QPointF to = pointOf(30, priceAt(0.7));
    press(c, from);
    mouse(c, QEvent::MouseMove, to, Qt::LeftButton);
    release(c, to);
    EXPECT_TRUE(c.parts().drawingPlacement.measure().active);
    // Exact equality is fair here: the expected values come from the chart's own conversions of
    // the same pixel positions, and the magnet is off.
    EXPECT_EQ(c.parts().drawingPlacement.measure().startPrice, c.priceAtY(float(from.y())));
    EXPECT_EQ(c.parts().drawingPlacement.measure().endPrice, c.priceAtY(float(to.y())));
    EXPECT_EQ(c.parts().drawingPlacement.measure().endMs, c.barTimeAtX(float(to.x())));
    // The gesture is over while the measurement stays active, so the two states are kept apart.
    // Measuring also asks for no drawing to be created.
    EXPECT_EQ(c.parts().drawingGesture.mode(), ChartCanvasV3::GestureMode::None);
    EXPECT_TRUE(created.isEmpty());
}

// ---- keys ----

TEST_F(ChartPressKeysTest, EscapeBacksOutOfAPlacementThenResetsTheView)
{
    ChartCanvasV3& c = pressChart(400);
    c.setDrawTool(ChartCanvasV3::Fork);
    // With 400 bars the view starts well into the series, so the bar is counted from the first
    // visible one; bar 10 itself would be off the screen.
    click(c, pointOf(int(c.parts().frameLayout.firstVisibleBar) + 10, priceAt(0.3)));
    ASSERT_EQ(c.parts().drawingPlacement.stage(), 1);
    // Home takes the view away from the latest bars while the placement stays pending. Without
    // this, a view reset by the first Escape would go unnoticed.
    ASSERT_TRUE(key(c, Qt::Key_Home));
    QSignalSpy changed(&c, &ChartCanvasV3::drawToolChanged);

    EXPECT_TRUE(key(c, Qt::Key_Escape));
    EXPECT_EQ(c.parts().drawingPlacement.stage(), 0);
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Select);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(c.parts().timeScale.view().firstBar, 0u) << "the first Escape leaves the view";

    // With no placement left and Select already active, this Escape goes to the view, and it must
    // not report a tool change a second time.
    EXPECT_TRUE(key(c, Qt::Key_Escape));
    EXPECT_EQ(changed.count(), 1);
    c.prepareFrame();
    EXPECT_EQ(int64_t(c.parts().frameLayout.firstVisibleBar) + c.visibleBarCount(),
              c.parts().workspaceBuild.loadedBars())
        << "the second resets it";
}

TEST_F(ChartPressKeysTest, CtrlKeysAskForUndoAndRedo)
{
    ChartCanvasV3& c = pressChart();
    QSignalSpy undo(&c, &ChartCanvasV3::undoRequested);
    QSignalSpy redo(&c, &ChartCanvasV3::redoRequested);
    EXPECT_TRUE(key(c, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(key(c, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(key(c, Qt::Key_Y, Qt::ControlModifier));
    // Ctrl+Z is the single undo. Ctrl+Shift+Z and Ctrl+Y both ask for redo, which makes two, and
    // the Shift form must not count as an undo as well.
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(redo.count(), 2);
}

TEST_F(ChartPressKeysTest, DeleteAsksForOneOrABatch)
{
    ChartCanvasV3& c = pressChart();
    QSignalSpy one(&c, &ChartCanvasV3::levelDeleteRequested);
    QSignalSpy batch(&c, &ChartCanvasV3::levelDeleteBatchRequested);
    c.setLevels({drawing(1, 0), drawing(2, 0), drawing(3, 0)});

    c.selectDrawing(2);
    EXPECT_TRUE(key(c, Qt::Key_Delete));
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one.first().first().toLongLong(), 2);
    // The chart only asks for the deletion and clears its selection. The levels are still in its
    // list, which is why drawing 2 can be selected again just below.
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);

    // selectDrawing() starts a selection of one and toggleDrawingSelection() adds to it. With
    // three selected the request goes out as one batch and the single signal stays silent.
    c.selectDrawing(2);
    c.toggleDrawingSelection(3);
    c.toggleDrawingSelection(1);
    EXPECT_TRUE(key(c, Qt::Key_Backspace));
    ASSERT_EQ(batch.count(), 1);
    QList<qint64> ids = batch.first().first().value<QList<qint64>>();
    // Sorted because the test cares which ids are in the batch, not in what order they come.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
    EXPECT_TRUE(c.parts().drawingSelection.selected().isEmpty());
    EXPECT_EQ(one.count(), 1);

    EXPECT_FALSE(key(c, Qt::Key_Delete)) << "nothing selected: the key goes on";
}

TEST_F(ChartPressKeysTest, ArrowsScrollAndZoomTheTimeAxis)
{
    ChartCanvasV3& c = pressChart(400);
    ASSERT_TRUE(key(c, Qt::Key_Home));
    EXPECT_EQ(c.parts().timeScale.view().firstBar, 0u);
    EXPECT_EQ(c.parts().timeScale.view().fraction, 0.0);
    // The view's position is a whole bar plus a fraction, so the two are added to compare
    // scrolling as one number.
    const auto position
        = [&c] { return double(c.parts().timeScale.view().firstBar) + c.parts().timeScale.view().fraction; };

    // Shift makes an arrow move 25 bars, so four presses from bar 0 reach 100. A plain Left moves
    // 4 bars, to 96, and Shift+Left another 25, to 71, which is start - 29.
    const double start = 100;
    c.prepareFrame();
    key(c, Qt::Key_Right, Qt::ShiftModifier);
    key(c, Qt::Key_Right, Qt::ShiftModifier);
    key(c, Qt::Key_Right, Qt::ShiftModifier);
    key(c, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(position(), start);
    key(c, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(position(), start - 4);
    key(c, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(position(), start - 29);

    // The zoom part starts from a reset view so that the scrolling above has no influence on the
    // spacing it measures.
    c.resetView();
    c.prepareFrame();
    ASSERT_TRUE(key(c, Qt::Key_Home));
    // From a fixed spacing of 10 px, two Up presses give 14.4 px.
    const float base = c.parts().timeScale.view().barSpacing;
    ASSERT_GT(base, 0);
    key(c, Qt::Key_Up);
    key(c, Qt::Key_Up);
    // Each Up press multiplies the spacing by 1.2, and two give 1.2 * 1.2 = 1.44 times the base.
    EXPECT_NEAR(c.parts().timeScale.view().barSpacing, base * 1.44f, 1e-3);
    // Twenty presses are more than enough to reach the limit, so this checks that the spacing
    // stops there and does not keep growing.
    for (int i = 0; i < 20; ++i)
        key(c, Qt::Key_PageUp);
    EXPECT_FLOAT_EQ(c.parts().timeScale.view().barSpacing, 64.0f) << "never wider than 64 px";
}

TEST_F(ChartPressKeysTest, ITogglesTheTrendPanelAndTheChoiceIsStored)
{
    ChartCanvasV3& c = pressChart();
    writeSettingBehind(QStringLiteral("chart/trend_panel_hidden"), false);
    const bool before = c.parts().trendPanel.hiddenSoFar();
    EXPECT_TRUE(key(c, Qt::Key_I));
    EXPECT_NE(c.parts().trendPanel.hiddenSoFar(), before);
    // The setting is written in the background, so the store may still hold the old value until
    // the wait is over. Each read of the store in this test therefore comes after such a wait.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("chart/trend_panel_hidden")).toBool(),
              c.parts().trendPanel.hiddenSoFar());
    // The second press checks the way back, so both values of the setting are seen to reach the
    // store and not just one.
    EXPECT_TRUE(key(c, Qt::Key_I));
    EXPECT_EQ(c.parts().trendPanel.hiddenSoFar(), before);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("chart/trend_panel_hidden")).toBool(), before);
}

TEST_F(ChartPressKeysTest, WithoutBarsTheViewKeysGoOn)
{
    // No bars are loaded, so there is no view to move or reset. Each key must come back
    // unaccepted, which leaves it free for whatever else handles keys.
    ChartCanvasV3& c = makeChart();
    c.resize(800, 600);
    for (const int k : {Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_I, Qt::Key_Escape})
        EXPECT_FALSE(key(c, k)) << k;
}

} // namespace
} // namespace veltrane
