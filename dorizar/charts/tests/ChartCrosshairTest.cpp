// The pointer over a chart: the crosshair it publishes, the hover's cursors, the order tag
// and alert line drags, and what the crosshair paints: lines, price and time boxes, the
// data box, a linked chart's line and the LIVE tag.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartCrosshairReadout.h"
#include "marketdata/SnapshotStore.h"
#include "PaintRecording.h"
#include "ui/ArgbColor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::kFiveHundredBars;
using testing_support::kMinuteMs;

constexpr int kCrossWidth = 800;
constexpr int kCrossHeight = 600;
// The 72 px price axis is taken off the widget width, leaving 728 px of plot. The plot starts at x
// = 8, so its right edge lies at 8 + 728 = 736, which is why the tests treat 736 as inside and 737
// as outside.
constexpr float kCrossInputWidth = kCrossWidth - 72;
// The time sent when no bar is under the pointer. It is the smallest 64-bit value, so it cannot be
// mistaken for a real bar time, and 0 stays free to mean the epoch.
constexpr qint64 kHiddenTime = std::numeric_limits<qint64>::min();
// The price step the order drag is expected to snap to. The test rounds to it on its own instead
// of asking the chart for the snapped price.
constexpr double kEsTick = 0.25;

// One bar of a series with its own volume split: it opens 0.5 under its close and spans
// 1 below to 0.75 above it.
struct SplitBar {
    double close;
    double volume;
    // Buy and sell are written out as given and need not add up to the volume. A bar of 100 with 0
    // and 0 stands for volume whose split is unknown.
    double buy;
    double sell;
};

// 1-minute bars ending a minute before the pinned clock.
QByteArray splitHistory(const std::vector<SplitBar>& bars)
{
    QJsonArray array;
    const int64_t lastMs = kChartNowMs - kMinuteMs;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Counts back from the last bar: with six bars, index 0 lands five minutes before lastMs
        // and index 5 exactly on it. The subtraction is done in unsigned numbers but cannot wrap,
        // since i stays below the size; the cast then keeps the product signed.
        const int64_t ms = lastMs - int64_t(bars.size() - 1 - i) * kMinuteMs;
        const double close = bars[i].close;
        // Times go out in whole seconds, as JSON numbers. A double holds an epoch second exactly,
        // so nothing is lost on the way through the document.
        array.append(QJsonObject{
            {QStringLiteral("time"), double(ms / 1000)},
            {QStringLiteral("open"), close - 0.5},
            {QStringLiteral("high"), close + 0.75},
            {QStringLiteral("low"), close - 1.0},
            {QStringLiteral("close"), close},
            {QStringLiteral("volume"), bars[i].volume},
            {QStringLiteral("buy_volume"), bars[i].buy},
            {QStringLiteral("sell_volume"), bars[i].sell},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), array}}).toJson(QJsonDocument::Compact);
}

// Works out the opaque colour left when a translucent ARGB colour is painted over `under`, so that
// tests can predict a pixel. Alpha is straight, not premultiplied, and the 127 rounds to the
// nearest value: 200 over 100 at alpha 48 gives (9600 + 20700 + 127) / 255 = 119, where plain
// truncation would give 118.
QRgb blendOver(uint32_t argb, QRgb under)
{
    const int a = int(argb >> 24);
    const auto channel = [&](int over, int below) { return (over * a + below * (255 - a) + 127) / 255; };
    return qRgb(channel(qRed(argb), qRed(under)), channel(qGreen(argb), qGreen(under)),
                channel(qBlue(argb), qBlue(under)));
}

// Allows each channel to be off by 2, because the painter's own blending may round differently
// from blendOver. Opaque colours are compared exactly elsewhere; this is for translucent fills.
bool nearColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
        && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// Drives one chart with synthetic mouse events and reads the result back through its parts, its
// signals or a painted image. The usual order is load, hover, prepareFrame, paint: the geometry
// helpers read the current layout, and the readout painter stores results, such as the LIVE tag's
// rectangle, that later checks look at.
class ChartCrosshairTest : public ChartOwnerFixture {
protected:
    // A hidden 800 x 600 chart on the 1-minute timeframe with `series` loaded and laid out.
    ChartCanvasV3& loadedChart(const BarSeries& series = BarSeries{kFiveHundredBars})
    {
        ChartCanvasV3& c = makeChart();
        c.resize(kCrossWidth, kCrossHeight);
        // The chart's steady clock reads the fixture's steadyMs at each call. No test here
        // advances it, so time stands still for whatever the chart measures with it. The lambda
        // captures the fixture, which therefore has to outlive the chart's use of the clock.
        c.steer().clocks.setSteady([this] { return steadyMs; });
        c.setTimeframe(QStringLiteral("1m"));
        settle();
        loadBars(series);
        // An EXPECT, since the fatal ASSERT macros only compile in functions returning void. A
        // short load is reported here, but the test still runs on.
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), series.count);
        // Lays the chart out once so that callers can use the plot geometry, the visible bars and
        // the price scale straight away.
        c.prepareFrame();
        return c;
    }

    // The counterpart of loadedChart for bars with chosen volume splits: instead of a generated
    // series it feeds hand-written history through the snapshot store.
    ChartCanvasV3& splitChart(const std::vector<SplitBar>& bars)
    {
        ChartCanvasV3& c = makeChart();
        c.resize(kCrossWidth, kCrossHeight);
        c.steer().clocks.setSteady([this] { return steadyMs; });
        c.setTimeframe(QStringLiteral("1m"));
        settle();
        // The history is filed under the chart's own symbol and timeframe key, so the timeframe
        // has to be set before this line. Filed under another key, the bars would not be this
        // chart's, and the count below would not match.
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                splitHistory(bars));
        settle();
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), int64_t(bars.size()));
        c.prepareFrame();
        return c;
    }

    // Sends the event straight to the widget, which works although the chart is not shown.
    // sendEvent returns after the handlers have run, so state and directly connected spies can be
    // checked on the next line. The result tells whether the chart accepted the event.
    bool mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(chart->mapToGlobal(pos)), button, held, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(chart.get(), &event);
        return event.isAccepted();
    }
    void hover(QPoint pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    bool press(QPoint pos) { return mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    // Follows Qt's convention for moves: no button caused the event, but the left one is reported
    // as held. That second argument is what tells a drag from a hover.
    void dragTo(QPoint pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    // At a release the left button is the cause and is no longer among those held.
    void release(QPoint pos) { mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(chart.get(), &event);
    }

    // Builds the mapping from the view and price range on display at the moment of the call. Take
    // a new one after a hover, drag or layout that may change either; an old one would convert
    // with outdated ranges.
    static ChartViewport shownViewport(const ChartCanvasV3& c)
    {
        return c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                          c.parts().priceScale.displayHigh());
    }
    // The bar a pointer at x lies over, as the chart counts it.
    static int64_t barUnder(const ChartCanvasV3& c, int x)
    {
        // The view's first bar plus its fraction is the bar position at the plot's left edge, and
        // the pixel offset divided by the bar spacing is added to it. With a spacing of 6 and a
        // position of 380.5, a pointer 300 px into the plot gives 50 + 380.5 = 430.5, so bar 430.
        // The result is capped at the last visible bar, as the empty space to its right belongs to
        // no bar.
        const double spacing = barWidthOf(c.parts().timeScale.view(), kCrossInputWidth);
        const double position = double(c.parts().timeScale.view().firstBar) + c.parts().timeScale.view().fraction;
        const int64_t last = int64_t(c.parts().frameLayout.firstVisibleBar) + c.visibleBarCount() - 1;
        return std::min<int64_t>(last, int64_t(std::floor((x - c.parts().plotGeometry.left) / spacing + position)));
    }
    // Rounds to a whole pixel, as mouse positions are whole too. The price read back at that y can
    // therefore differ from the one passed in by up to half a pixel's worth.
    static int yOfPrice(const ChartCanvasV3& c, double price)
    {
        return int(std::lround(shownViewport(c).priceToY(price)));
    }

    // Made anew at each call, so text checked after a change of scale mode, timeframe or candle
    // style is formatted with the new setting.
    static ChartAxesFrame axesOf(const ChartCanvasV3& c) { return ChartAxesFrame::of(c.parts(), c.rect()); }
    // Paints the readouts alone over a flat background, without candles or grid, so a pixel that
    // differs from the background is readout ink. The call also has effects that tests rely on: it
    // refreshes the data box image and the LIVE tag's rectangle.
    static QImage paintReadouts(ChartCanvasV3& c)
    {
        QImage image(c.width(), c.height(), QImage::Format_RGB32);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter p(&image);
        c.drawCrosshairReadouts(p);
        p.end();
        return image;
    }
    // Runs the same drawing call against a device that keeps the strings, so tests can check the
    // wording without reading pixels.
    static QStringList readoutTexts(ChartCanvasV3& c)
    {
        testing_support::TextKeepingDevice device(c.size());
        QPainter p(&device);
        c.drawCrosshairReadouts(p);
        p.end();
        return device.texts();
    }
    static QRgb bgOf(const ChartCanvasV3& c) { return QColor::fromRgba(c.parts().look.theme.bg).rgb(); }
    // Counts the rows in one column that differ at all from the background; fromRow is included,
    // toRow is not. Dashed lines are recognised by this count, so the checks do not depend on
    // where a dash begins.
    static int inkedRows(const QImage& image, int column, int fromRow, int toRow, QRgb bg)
    {
        int inked = 0;
        for (int y = fromRow; y < toRow; ++y)
            inked += image.pixel(column, y) != bg ? 1 : 0;
        return inked;
    }

    qint64 steadyMs = 1'000'000;
};

// ---- publishing the crosshair ---------------------------------------------------------

TEST_F(ChartCrosshairTest, PointerMovesPublishTheFractionAndTheBarTimeInMilliseconds)
{
    // Each case names an x and what should come out of it: the fraction across the plot, or -1
    // outside it, and the time of a bar or the hidden value.
    struct Case {
        const char* name;
        bool timesInMs;
        int x;
        double fraction;
        bool published;
        bool lastBar;
    };
    // The fraction runs from 0 at x = 8 to 1 at x = 736, both edges included; x = 300 gives 292 /
    // 728, about 0.401. One pixel further out on either side both values turn to hidden. The first
    // two rows differ only in the unit of the loaded times, and the published time has to be in
    // milliseconds for both.
    const std::vector<Case> cases = {
        {"inside the plot, bar times in seconds", false, 300, (300.0 - 8) / kCrossInputWidth, true, false},
        {"inside the plot, bar times in ms", true, 300, (300.0 - 8) / kCrossInputWidth, true, false},
        {"the plot's left edge", false, 8, 0.0, true, false},
        {"the plot's right edge: capped at the last bar", false, 736, 1.0, true, true},
        {"in the left margin", false, 7, -1.0, false, false},
        {"over the price axis", false, 737, -1.0, false, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        BarSeries series{kFiveHundredBars};
        series.timesInMs = tc.timesInMs;
        ChartCanvasV3& c = loadedChart(series);
        // Runs the pending frame so that the pump starts out not dirty. Without this the later
        // check, that a plain move leaves it so, would be reading leftovers from loading.
        c.frameTick();
        ASSERT_FALSE(c.parts().framePump.dirty());
        QSignalSpy fractions(&c, &ChartCanvasV3::crosshairFractionChanged);
        QSignalSpy times(&c, &ChartCanvasV3::crosshairTimeChanged);

        const int y = int(c.parts().plotGeometry.top + 100);
        // The same position is sent twice on purpose: the second publication shows that an
        // unchanged position is not filtered out, and the checks below read that second one.
        hover(QPoint(tc.x, y));
        hover(QPoint(tc.x, y));

        EXPECT_EQ(c.parts().hover.x(), tc.x);
        EXPECT_EQ(c.parts().hover.y(), y);
        EXPECT_TRUE(c.parts().hover.repaintPending());
        EXPECT_FALSE(c.parts().framePump.dirty()) << "a plain move repaints only the crosshair";
        ASSERT_EQ(fractions.count(), 2) << "every move publishes, repeats too";
        ASSERT_EQ(times.count(), 2);
        EXPECT_NEAR(fractions.at(1).at(0).toDouble(), tc.fraction, 1e-12);
        // At the right edge the pointer may be past the last bar, so the expected index is the
        // newest loaded bar itself and does not depend on barUnder's own capping.
        const int64_t index = tc.lastBar ? c.parts().workspaceBuild.loadedBars() - 1 : barUnder(c, tc.x);
        const qint64 expected = tc.published ? series.timeMsOf(int(index)) : kHiddenTime;
        EXPECT_EQ(times.at(1).at(0).toLongLong(), expected);
    }
}

TEST_F(ChartCrosshairTest, WithoutBarsOnlyTheFractionIsPublished)
{
    ChartCanvasV3& c = makeChart();
    c.resize(kCrossWidth, kCrossHeight);
    QSignalSpy fractions(&c, &ChartCanvasV3::crosshairFractionChanged);
    QSignalSpy times(&c, &ChartCanvasV3::crosshairTimeChanged);
    // x = 372 is the middle of the plot: (372 - 8) / 728 = 0.5. The fraction needs only the plot's
    // geometry, while a time needs a bar, so no time signal is expected, not even the hidden
    // value.
    hover(QPoint(372, 300));
    ASSERT_EQ(fractions.count(), 1);
    EXPECT_DOUBLE_EQ(fractions.at(0).at(0).toDouble(), 0.5);
    EXPECT_EQ(times.count(), 0);
}

TEST_F(ChartCrosshairTest, LeavingHidesThePublishedCrosshair)
{
    ChartCanvasV3& c = loadedChart();
    hover(QPoint(300, 300));
    // The spies are created after the hover, so the single entries counted below come from the
    // leave event alone.
    QSignalSpy fractions(&c, &ChartCanvasV3::crosshairFractionChanged);
    QSignalSpy times(&c, &ChartCanvasV3::crosshairTimeChanged);
    leave();
    EXPECT_EQ(c.parts().hover.x(), -1);
    EXPECT_EQ(c.parts().hover.y(), -1);
    ASSERT_EQ(fractions.count(), 1);
    EXPECT_EQ(fractions.at(0).at(0).toDouble(), -1.0);
    ASSERT_EQ(times.count(), 1);
    EXPECT_EQ(times.at(0).at(0).toLongLong(), kHiddenTime);
}

// ---- hover cursors --------------------------------------------------------------------

TEST_F(ChartCrosshairTest, SymbolChipAndPaneDividerSetTheirCursorsUntilThePointerLeavesThem)
{
    ChartCanvasV3& c = loadedChart();
    ASSERT_NE(c.addStudy(QStringLiteral("rsi")), 0u);
    // The study's pane gets its rectangle during layout; before this call there would be no
    // divider to aim at.
    c.prepareFrame();
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    // Aims 2 px above the pane's top, in the strip where the divider is grabbed.
    const int dividerY = int(std::lround(c.parts().frameLayout.studyPanes.rects.first().top - 2));
    // Placed by hand, so the test knows where the chip lies without painting the chart's header.
    c.symbolChipRect = QRectF(10, 4, 40, 16);

    struct Case {
        const char* name;
        QPoint at;
        bool chip;
        bool divider;
        Qt::CursorShape shape;
    };
    // The rows run in order on one chart, and the order matters: each "off" row shows that the
    // state and cursor set by the row before it are taken back.
    const std::vector<Case> cases = {
        {"on the symbol chip", {20, 10}, true, false, Qt::PointingHandCursor},
        {"off the chip", {300, 200}, false, false, Qt::ArrowCursor},
        {"on a pane divider", {300, dividerY}, false, true, Qt::SizeVerCursor},
        {"off the divider", {300, 200}, false, false, Qt::ArrowCursor},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        hover(tc.at);
        EXPECT_EQ(c.parts().hover.chipHovered(), tc.chip);
        EXPECT_EQ(c.parts().hover.dividerHovered(), tc.divider);
        EXPECT_EQ(c.cursor().shape(), tc.shape);
    }

    // A chip over a divider wins: the divider is not hovered.
    c.symbolChipRect = QRectF(280, dividerY - 5, 40, 10);
    // The chip's rectangle now spans x 280 to 320 and 5 px to both sides of the divider, so this
    // one point hits both targets.
    hover(QPoint(300, dividerY));
    EXPECT_TRUE(c.parts().hover.chipHovered());
    EXPECT_FALSE(c.parts().hover.dividerHovered());
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);

    // Leaving while the chip is hovered has to clear the flag and the cursor too, as no further
    // move will come to do it.
    leave();
    EXPECT_FALSE(c.parts().hover.chipHovered());
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
}

// ---- order tag and alert line drags ---------------------------------------------------

TEST_F(ChartCrosshairTest, OrderTagDragAsksToMoveTheOrderToTheTickSnappedPrice)
{
    ChartCanvasV3& c = loadedChart();
    const double orderPrice = 5100.0;
    c.setWorkingOrders({PaperOrder{7, QStringLiteral("ES"), true, 2, orderPrice, QStringLiteral("LMT")}});
    const QPoint tag(40, yOfPrice(c, orderPrice));
    QSignalSpy moves(&c, &ChartCanvasV3::modifyOrderRequested);
    QSignalSpy cancels(&c, &ChartCanvasV3::cancelOrderRequested);

    // The press goes to the trading lines directly, so no tag has to be painted and hit first.
    // applyTradingAsk then carries out what the press asks of the chart. The drag and the release
    // that follow are real mouse events.
    c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(7, tag));
    EXPECT_DOUBLE_EQ(c.parts().overlays.trading.orderDrag().startPrice, orderPrice);
    // The frame key is taken before the drag so the test can see it change: a held line at a new
    // price has to lead to a different frame.
    const uint64_t before = c.frameKey();
    const QPoint held = tag + QPoint(3, 37);
    dragTo(held);
    ASSERT_TRUE(c.parts().overlays.trading.orderDrag().started);
    EXPECT_EQ(c.cursor().shape(), Qt::SizeVerCursor);
    const double raw = shownViewport(c).yToPrice(float(held.y()));
    // Rounds to the nearest quarter: a raw price of 5093.40 divided by 0.25 is 20373.6, which
    // rounds to 20374 and gives 5093.50.
    const double snapped = std::round(raw / kEsTick) * kEsTick;
    // Guards the test itself: if the raw price already lay on a tick, the next check would pass
    // without any snapping.
    ASSERT_NE(raw, snapped) << "the pointer sits between two ticks";
    EXPECT_DOUBLE_EQ(c.parts().overlays.trading.orderDrag().price, snapped);
    EXPECT_NE(c.frameKey(), before) << "the held line is drawn where it is";
    release(held);

    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0).at(0).toULongLong(), 7u);
    EXPECT_DOUBLE_EQ(moves.at(0).at(1).toDouble(), snapped);
    EXPECT_EQ(cancels.count(), 0);
    // An order id of 0 means that no order is held, so a later release has nothing left to act on.
    EXPECT_EQ(c.parts().overlays.trading.orderDrag().orderId, 0u);
    EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(c.parts().gestures.panning()) << "the release ended the drag, nothing else";
}

TEST_F(ChartCrosshairTest, OrderTagClicksCancelAndDragsBackOrOffThePlotAreJudgedByTheirPrice)
{
    enum class Outcome { Cancel, Move, Nothing };
    struct Case {
        const char* name;
        quint64 listedId; // the order the chart lists (the dragged one is 7)
        // Offsets are measured from the tag where the press was, not from the previous point: {0,
        // 60} then {1, 0} ends 1 px beside the start.
        std::vector<QPoint> moves;
        Outcome outcome;
    };
    // A press that stays within 3 px, counted as |dx| + |dy|, is a click and cancels; {2, 1} is 3
    // and {4, 0} is already a drag. Once started, a drag does not turn back into a click:
    // returning to the start price or moving sideways along the line asks for nothing. An unlisted
    // order has start price 0, so any price on the plot counts as changed, even after a purely
    // sideways drag.
    const std::vector<Case> cases = {
        {"a click", 7, {}, Outcome::Cancel},
        {"3 px of movement is still a click", 7, {{2, 1}}, Outcome::Cancel},
        {"back to the start price", 7, {{0, 60}, {1, 0}}, Outcome::Nothing},
        {"sideways along its line", 7, {{30, 0}}, Outcome::Nothing},
        {"down, then off the plot keeps the last readable price", 7, {{0, 60}, {0, 400}}, Outcome::Move},
        {"an order no longer listed starts at 0", 8, {{4, 0}}, Outcome::Move},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = loadedChart();
        const double orderPrice = 5100.0;
        c.setWorkingOrders(
            {PaperOrder{tc.listedId, QStringLiteral("ES"), false, 1, orderPrice, QStringLiteral("LMT")}});
        const QPoint tag(40, yOfPrice(c, orderPrice));
        QSignalSpy moves(&c, &ChartCanvasV3::modifyOrderRequested);
        QSignalSpy cancels(&c, &ChartCanvasV3::cancelOrderRequested);
        c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(7, tag));
        QPoint at = tag;
        for (const QPoint& step : tc.moves) {
            at = tag + step;
            dragTo(at);
        }
        release(at);
        EXPECT_EQ(cancels.count(), tc.outcome == Outcome::Cancel ? 1 : 0);
        EXPECT_EQ(moves.count(), tc.outcome == Outcome::Move ? 1 : 0);
        if (tc.outcome == Outcome::Cancel) {
            EXPECT_EQ(cancels.at(0).at(0).toULongLong(), 7u);
        }
        if (tc.outcome == Outcome::Move) {
            // The expected price is the one at the last pointer position on the plot. Only the row
            // that leaves the plot has two moves and expects a move request, and there it is the
            // first of the two, 60 px down.
            const QPoint lastOnPlot = tc.moves.size() > 1 ? tag + tc.moves.front() : at;
            EXPECT_DOUBLE_EQ(moves.at(0).at(1).toDouble(), c.priceAtY(float(lastOnPlot.y())));
        }
    }
}

TEST_F(ChartCrosshairTest, AlertLineDragAsksForAMoveOnceThePriceChanged)
{
    struct Case {
        const char* name;
        std::vector<int> moves; // pointer y offsets from the press
        bool asked;
        int endOffset;
    };
    // Unlike an order tag, an alert line that was moved and brought back still asks for a move, to
    // the price it ends on. What counts is whether the price changed at some point during the
    // drag. A pointer that goes straight off the plot yields no price, so nothing changed and
    // nothing is asked.
    const std::vector<Case> cases = {
        {"pressed and released in place", {}, false, 0},
        {"moved by two ticks or so", {9, 18}, true, 18},
        {"moved away and back to the start price", {40, 0}, true, 0},
        {"only off the plot", {600}, false, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = loadedChart();
        c.setAlertLines({ChartAlertLine{QStringLiteral("a-1"), 5100.0}});
        const QPoint line(300, yOfPrice(c, 5100.0));
        QSignalSpy asks(&c, &ChartCanvasV3::alertMoveRequested);
        // An alert press takes the price under the pointer and no position. The cursor turns at
        // once, before any movement.
        c.applyTradingAsk(c.steer().tradingLines.pressAlertLine(QStringLiteral("a-1"), c.priceAtY(float(line.y()))));
        EXPECT_EQ(c.cursor().shape(), Qt::SizeVerCursor);
        QPoint at = line;
        for (const int dy : tc.moves) {
            at = line + QPoint(0, dy);
            dragTo(at);
        }
        // Worked out before the release, while the scale is still the one the drag was using.
        const double expected = c.priceAtY(float(line.y() + tc.endOffset));
        release(at);
        ASSERT_EQ(asks.count(), tc.asked ? 1 : 0);
        if (tc.asked) {
            EXPECT_EQ(asks.at(0).at(0).toString(), QStringLiteral("a-1"));
            EXPECT_DOUBLE_EQ(asks.at(0).at(1).toDouble(), expected);
        }
        EXPECT_TRUE(c.parts().overlays.trading.alertDrag().alertId.isEmpty());
        EXPECT_EQ(c.cursor().shape(), Qt::ArrowCursor);
    }
}

// Three held lines in a row lose their release in different ways, and one set of spies covers them
// all: the zero counts at the end hold only if each was dropped without acting.
TEST_F(ChartCrosshairTest, AHeldTradingLineWhoseReleaseWasLostNeverActsOnTheNextClick)
{
    ChartCanvasV3& c = loadedChart();
    c.setWorkingOrders({PaperOrder{7, QStringLiteral("ES"), true, 1, 5100.0, QStringLiteral("LMT")}});
    QSignalSpy moves(&c, &ChartCanvasV3::modifyOrderRequested);
    QSignalSpy cancels(&c, &ChartCanvasV3::cancelOrderRequested);
    QSignalSpy alerts(&c, &ChartCanvasV3::alertMoveRequested);

    c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(7, QPoint(40, yOfPrice(c, 5100.0))));
    // A new press means the earlier release was lost, so the held order has to be let go here.
    // Were it still held, the following release without movement could count as a click on the tag
    // and cancel the order.
    press(QPoint(300, 300));
    release(QPoint(300, 300));
    c.applyTradingAsk(c.steer().tradingLines.pressAlertLine(QStringLiteral("a-1"), c.priceAtY(300.0f)));
    // The alert line is moved 40 px first, so it has a changed price that would be asked for if
    // the next press and release were taken as the end of its drag.
    dragTo(QPoint(300, 340));
    press(QPoint(300, 340));
    release(QPoint(300, 340));
    c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(7, QPoint(40, 300)));
    dragTo(QPoint(40, 340));
    // Here the order is dropped on request in the middle of a drag; the release that follows must
    // find nothing held.
    c.applyTradingAsk(c.steer().tradingLines.dropOrder());
    release(QPoint(40, 340));

    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(cancels.count(), 0);
    EXPECT_EQ(alerts.count(), 0);
}

// Both lines are held when the symbol changes. They belong to the old symbol's prices, so neither
// may survive into the new one: order id 0 and an empty alert id mean nothing is held.
TEST_F(ChartCrosshairTest, ANewSymbolDropsTheHeldTradingLines)
{
    ChartCanvasV3& c = loadedChart();
    c.applyTradingAsk(c.steer().tradingLines.pressOrderTag(7, QPoint(40, 300)));
    c.applyTradingAsk(c.steer().tradingLines.pressAlertLine(QStringLiteral("a-1"), c.priceAtY(300.0f)));
    c.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(c.parts().overlays.trading.orderDrag().orderId, 0u);
    EXPECT_TRUE(c.parts().overlays.trading.alertDrag().alertId.isEmpty());
}

// ---- readouts ------------------------------------------------------------------------

TEST_F(ChartCrosshairTest, CrosshairDrawsDashedLinesAndThePriceAndTimeBoxes)
{
    ChartCanvasV3& c = loadedChart();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    const int bottom = int(plot.top + plot.height);
    struct Case {
        const char* name;
        QPoint at;
        bool lastBar;
    };
    // The vertical line goes through a bar's centre, not the pointer: in the second row the
    // pointer is at the right edge while the line stands on the last bar. The third row shows that
    // the plot's top edge still counts as inside.
    const std::vector<Case> cases = {
        {"middle of the plot", {500, 400}, false},
        {"past the last bar snaps to it", {int(plot.left + plot.width), 400}, true},
        {"on the plot's top edge", {500, int(plot.top)}, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        hover(tc.at);
        c.prepareFrame();
        const ChartViewport vp = shownViewport(c);
        const uint64_t bar
            = tc.lastBar ? uint64_t(c.parts().workspaceBuild.loadedBars() - 1) : uint64_t(barUnder(c, tc.at.x()));
        // The column comes from the bar, so it can lie a few pixels away from the pointer's x.
        const int column = int(std::lround(vp.barToX(bar)));
        const int y = tc.at.y();
        const QImage image = paintReadouts(c);
        const QRgb bg = bgOf(c);
        const QRgb box = QColor::fromRgba(c.parts().look.theme.borderStrong).rgb();

        // Dashed 4 on 4 off: about half of the column between the boxes.
        const int inked = inkedRows(image, column, y + 10, bottom, bg);
        // Counting starts 10 px below the pointer, clear of the horizontal line. The margin of 5
        // allows for a dash cut off at either end.
        EXPECT_GT(inked, (bottom - y - 10) / 2 - 5);
        EXPECT_LT(inked, (bottom - y - 10) / 2 + 5);
        // Two pixels to the side the column must be empty, so the ink counted above is a thin line
        // and not a filled area.
        EXPECT_EQ(inkedRows(image, column + 2, y + 10, bottom, bg), 0);
        int rowInked = 0;
        for (int x = 200; x < 400; ++x)
            rowInked += image.pixel(x, y) != bg ? 1 : 0;
        EXPECT_GT(rowInked, 95) << "the horizontal line, dashed";
        // Across 200 px a 4 on, 4 off pattern inks 100, give or take a cut dash; a solid line
        // would give 200.
        EXPECT_LT(rowInked, 105);

        // x = 800 - 63 = 737 is the first pixel column past the plot. The box reaches at least 6
        // px above the pointer's y and less than 8, which pins down its upper edge.
        EXPECT_EQ(image.pixel(kCrossWidth - 63, y - 6), box) << "price box";
        EXPECT_EQ(image.pixel(kCrossWidth - 63, y - 8), bg);
        // The time box starts 2 or 3 px below the plot: the row at + 1 is still background, the
        // one at + 3 is border.
        EXPECT_EQ(image.pixel(column, bottom + 3), box) << "time box";
        EXPECT_EQ(image.pixel(column, bottom + 1), bg);

        const QStringList texts = readoutTexts(c);
        const QString price = ChartCrosshairReadout::priceText(axesOf(c), vp.yToPrice(float(y)));
        EXPECT_TRUE(texts.contains(price)) << price.toStdString();
        // Checks the format apart from the formatter that supplied the expected text: four digits,
        // a point and two decimals.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d\\d$")).match(price).hasMatch());
        const int64_t timeMs = barTimeMs(c.barAt(int64_t(bar))[chart_slot::kTime]);
        EXPECT_TRUE(texts.contains(ChartCrosshairReadout::timeText(axesOf(c), timeMs)));
        // The last bar starts 14:29 UTC, 09:29 in New York.
        if (tc.lastBar) {
            EXPECT_TRUE(texts.contains(QStringLiteral("09:29 ET")));
        }
    }
}

TEST_F(ChartCrosshairTest, NoCrosshairOutsideThePlot)
{
    ChartCanvasV3& c = loadedChart();
    // One point in the left margin, one above the plot and one over the price axis.
    for (const QPoint at : {QPoint(4, 300), QPoint(500, 20), QPoint(kCrossWidth - 30, 300)}) {
        hover(at);
        c.prepareFrame();
        EXPECT_TRUE(readoutTexts(c).isEmpty()) << at.x() << "," << at.y();
    }
}

TEST_F(ChartCrosshairTest, ANarrowPlotKeepsTheLinesAndThePriceBoxButDropsTheTimeBox)
{
    ChartCanvasV3& c = loadedChart();
    // Below the chart's own minimum: the painter's rule, not the widget's.
    c.setMinimumSize(0, 0);
    c.resize(120, kCrossHeight);
    c.prepareFrame();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    // Makes sure the chart really became narrow; with the usual 72 px axis, a width of 120 leaves
    // 48. If a minimum size held it wider, the test would be checking the ordinary layout.
    ASSERT_LT(plot.width, 60.0f);
    hover(QPoint(int(plot.left + plot.width / 2), 300));
    c.prepareFrame();
    const QStringList texts = readoutTexts(c);
    // Exactly one string is left. The time text would be a second one, and the point looked for
    // below tells the price from a clock time.
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.first().contains(QLatin1Char('.'))) << "the price box";
    const QImage image = paintReadouts(c);
    // Samples 3 px under the plot, the depth at which the wider chart shows the time box's border.
    EXPECT_EQ(image.pixel(int(plot.left + 2), int(plot.top + plot.height + 3)), bgOf(c));
}

TEST_F(ChartCrosshairTest, PriceBoxFollowsThePercentAndIndexedScales)
{
    ChartCanvasV3& c = loadedChart();
    EXPECT_EQ(ChartCrosshairReadout::priceText(axesOf(c), 5100.126), QStringLiteral("5100.13"));
    c.setScaleMode(2);
    // Switching to percent does not set the base; that happens at the next layout. Until then the
    // base is 0 and the price box falls back to the plain price, as a change relative to 0 has no
    // meaning.
    ASSERT_EQ(c.parts().priceScale.percentBase(), 0.0);
    EXPECT_EQ(ChartCrosshairReadout::priceText(axesOf(c), 5100.126), QStringLiteral("5100.13")) << "percent without a base";
    c.layoutFrame();
    const double base = c.parts().priceScale.percentBase();
    ASSERT_GT(base, 0);
    // In percent mode the text is the change from the base, with a sign: 1.015 times the base
    // reads +1.50%.
    EXPECT_EQ(ChartCrosshairReadout::priceText(axesOf(c), base * 1.015), QStringLiteral("+1.50%"));
    EXPECT_EQ(ChartCrosshairReadout::priceText(axesOf(c), base * 0.99), QStringLiteral("-1.00%"));
    c.setScaleMode(3);
    c.layoutFrame();
    // In indexed mode the base counts as 100, so 1.05 times the base reads 105.0, with one decimal
    // and no sign.
    EXPECT_EQ(ChartCrosshairReadout::priceText(axesOf(c), c.parts().priceScale.percentBase() * 1.05),
              QStringLiteral("105.0"));
}

TEST_F(ChartCrosshairTest, TimeBoxReadsTheClockWithTheZoneIntradayAndTheDateForDays)
{
    ChartCanvasV3& c = loadedChart();
    // 2026-03-05 14:29 UTC.
    const int64_t ms = kChartNowMs - kMinuteMs;
    // New York is five hours behind UTC on this date, so 14:29 becomes 09:29.
    EXPECT_EQ(ChartCrosshairReadout::timeText(axesOf(c), ms), QStringLiteral("09:29 ET"));
    // The time passed in stays the same; the timeframe alone turns the clock text into a date.
    c.setTimeframe(QStringLiteral("1D"));
    EXPECT_EQ(ChartCrosshairReadout::timeText(axesOf(c), ms), QStringLiteral("Mar 05"));
}

// ---- data box ------------------------------------------------------------------------

TEST_F(ChartCrosshairTest, DataBoxShowsTheHoveredBarsValuesChangeAndDelta)
{
    // Each bar is set up for one rule, and its change is measured from the close before it. The
    // sixth is the last bar, which live prints may change, so the table below leaves it out.
    const std::vector<SplitBar> bars = {
        {5000, 100, 0, 0},
        {5010, 0, 0, 0},
        {5005, 120, 60.004, 60},
        {5005, 120, 60.006, 60},
        {5000, 105, 40, 65},
        {5001, 130, 80, 50},
    };
    ChartCanvasV3& c = splitChart(bars);
    ASSERT_EQ(c.parts().seriesPainter.candleStyle(), 1) << "plain candles";
    const uint32_t up = c.parts().look.theme.up;
    const uint32_t down = c.parts().look.theme.down;
    const uint32_t muted = c.parts().look.theme.fgMuted;
    struct Case {
        const char* name;
        int64_t index;
        const char* change;
        uint32_t closeColour;
        const char* volume;
        const char* delta;
        uint32_t deltaColour;
    };
    // Bar 0 has no earlier close and uses its own open: 5000 - 4999.50 = +0.50. Bar 2 falls from
    // 5010 to 5005, which is -0.0998% and reads -0.10%. For the delta, volume without a split
    // reads "--", while no volume at all reads 0. Bar 3 has 60.006 - 60 = 0.006, just enough to
    // round up to +0.01; bar 2 has 0.004 and reads 0.
    const std::vector<Case> cases = {
        {"the first bar changes against its own open", 0, "+0.50 (+0.01%)", up, "100", "--", muted},
        {"no volume and no split reads 0", 1, "+10.00 (+0.20%)", up, "0", "0", muted},
        {"a fractional delta under 0.005 is 0", 2, "-5.00 (-0.10%)", down, "120", "0", muted},
        {"a fractional delta of 0.006 has two decimals; an unchanged close is up", 3, "+0.00 (+0.00%)", up,
         "120", "+0.01", up},
        {"a selling bar", 4, "-5.00 (-0.10%)", down, "105", "-25", down},
    };
    const QStringList labels{"O", "H", "L", "C", "CHG", "VOL", "DLT"};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ChartCanvasV3::DataBoxContent box = ChartCrosshairReadout::dataBox(axesOf(c), tc.index);
        const double close = bars[std::size_t(tc.index)].close;
        for (std::size_t i = 0; i < box.rows.size(); ++i)
            EXPECT_EQ(box.rows[i].label, labels[qsizetype(i)]);
        EXPECT_EQ(box.rows[0].value, QString::asprintf("%.2f", close - 0.5));
        EXPECT_EQ(box.rows[1].value, QString::asprintf("%.2f", close + 0.75));
        EXPECT_EQ(box.rows[2].value, QString::asprintf("%.2f", close - 1.0));
        EXPECT_EQ(box.rows[3].value, QString::asprintf("%.2f", close));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(box.rows[i].argb, c.parts().look.theme.fg);
        EXPECT_EQ(box.rows[4].value, QLatin1String(tc.change));
        // The close and the change share one colour, chosen by the sign of the change; zero counts
        // as up.
        EXPECT_EQ(box.rows[3].argb, tc.closeColour);
        EXPECT_EQ(box.rows[4].argb, tc.closeColour);
        EXPECT_EQ(box.rows[5].value, QLatin1String(tc.volume));
        EXPECT_EQ(box.rows[5].argb, muted);
        EXPECT_EQ(box.rows[6].value, QLatin1String(tc.delta));
        EXPECT_EQ(box.rows[6].argb, tc.deltaColour);
    }
    const int64_t last = c.parts().workspaceBuild.loadedBars() - 1;
    EXPECT_EQ(ChartCrosshairReadout::dataBox(axesOf(c), last - 1).dateLine, QStringLiteral("Mar 05  09:28:00 ET"));

    // Heikin-Ashi styles read the smoothed values.
    c.setCandleStyle(0);
    // With this style barAt returns the smoothed bar, so the box is compared with the chart's own
    // values instead of a constant. The raw open of bar 3 would be 5004.50.
    const std::array<double, kChartBarSlots> smoothed = c.barAt(3);
    EXPECT_EQ(ChartCrosshairReadout::dataBox(axesOf(c), 3).rows[0].value, QString::asprintf("%.2f", smoothed[chart_slot::kOpen]));
    EXPECT_EQ(ChartCrosshairReadout::dataBox(axesOf(c), 3).rows[3].value, QString::asprintf("%.2f", smoothed[chart_slot::kClose]));

    // The last bar is the live bar while prints build it.
    c.setCandleStyle(1);
    ASSERT_TRUE(c.parts().liveFeed.liveBar.valid);
    // The delta is read before the print arrives, so the check below measures only what the print
    // adds.
    const double before = c.parts().liveFeed.liveBar.buyVolume - c.parts().liveFeed.liveBar.sellVolume;
    // A print of 3 on the buy side at 5002 moves the close to 5002.00 and raises the delta by 3.
    // The data box has to show both without new history being loaded.
    c.setLastTrade(c.symbol(), 5002.0, 3, true);
    const ChartCanvasV3::DataBoxContent live = ChartCrosshairReadout::dataBox(axesOf(c), last);
    EXPECT_EQ(live.rows[3].value, QStringLiteral("5002.00"));
    EXPECT_EQ(live.rows[6].value, QString::asprintf("%+.0f", before + 3));
}

TEST_F(ChartCrosshairTest, DataBoxDateLineForDailyBars)
{
    BarSeries days;
    days.count = 20;
    days.stepMs = 86'400'000;
    // 2026-02-23 17:00 UTC, noon in New York.
    days.lastMs = 1771866000000;
    // Built by hand because loadedChart fixes the timeframe at one minute. On daily bars the date
    // line drops the clock and the zone and gains the weekday and the year.
    ChartCanvasV3& c = makeChart();
    c.resize(kCrossWidth, kCrossHeight);
    c.setTimeframe(QStringLiteral("1D"));
    settle();
    loadBars(days);
    EXPECT_EQ(ChartCrosshairReadout::dataBox(axesOf(c), c.parts().workspaceBuild.loadedBars() - 1).dateLine,
              QStringLiteral("Mon Feb 23 2026"));
}

TEST_F(ChartCrosshairTest, DataBoxIsPaintedAtThePlotsTopLeftAndRedrawnOnlyForNewContent)
{
    ChartCanvasV3& c = loadedChart();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    hover(QPoint(500, 400));
    c.prepareFrame();
    const QImage image = paintReadouts(c);
    // The box is kept as an image by the hover state, and painting the readouts is what fills it.
    ASSERT_FALSE(c.parts().hover.dataBox().isNull());
    const int left = int(std::floor(plot.left + 4));
    const int top = int(std::floor(plot.top + 4));
    const QRgb bg = bgOf(c);
    EXPECT_EQ(image.pixel(left, top + 50), QColor::fromRgba(c.parts().look.theme.borderStrong).rgb()) << "outline";
    // The panel colour is laid over the background at alpha 0xF0, 240 of 255, so the expected
    // pixel is blended first and compared with a small tolerance.
    EXPECT_TRUE(
        nearColour(image.pixel(left + 2, top + 112), blendOver(withAlpha(c.parts().look.theme.bgPanel, 0xF0), bg)));
    EXPECT_EQ(image.pixel(left - 1, top + 50), bg);
    // A box 114 px high covers the rows from top to top + 113: the sample at + 112 above is still
    // inside it, and this one is outside.
    EXPECT_EQ(image.pixel(left + 50, top + 116), bg) << "114 px high";

    // Another y over the same bar keeps the image; another bar makes a new one.
    const qint64 first = c.parts().hover.dataBox().cacheKey();
    // Qt gives an image a new cache key when it is replaced or drawn on, so an equal key later
    // shows that the box was reused. The hover state's own key has to change along with the bar.
    const uint64_t key = c.parts().hover.dataBoxKey();
    hover(QPoint(500, 300));
    c.prepareFrame();
    paintReadouts(c);
    EXPECT_EQ(c.parts().hover.dataBox().cacheKey(), first);
    // Moves 200 px to the left onto another bar at the same height, so the change of bar alone
    // causes the new image.
    hover(QPoint(300, 300));
    c.prepareFrame();
    paintReadouts(c);
    EXPECT_NE(c.parts().hover.dataBoxKey(), key);
    EXPECT_NE(c.parts().hover.dataBox().cacheKey(), first);
}

// ---- linked crosshair ----------------------------------------------------------------

TEST_F(ChartCrosshairTest, LinkedCrosshairLineFollowsTheLinkedTimeElseTheFraction)
{
    struct Case {
        const char* name;
        double fraction;
        bool withTime;
        bool ownCrosshair;
        bool timeInside;
        bool lineAtFraction;
        bool lineAtTime;
    };
    // A linked time takes the place of the fraction's line. When the chart has its own crosshair
    // the time's line is left out as well, and the fraction does not step back in.
    const std::vector<Case> cases = {
        {"a fraction alone", 0.75, false, false, true, true, false},
        {"a time wins over the fraction", 0.75, true, false, true, false, true},
        {"no time line while the chart has its own crosshair", 0.75, true, true, true, false, false},
        {"a time outside the loaded bars draws nothing", -1, true, false, false, false, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = loadedChart();
        const ChartPlotGeometry plot = c.parts().plotGeometry;
        // 0.75 of the 728 px plot plus the left margin of 8 is column 554, well apart from the
        // time's column near x = 300, so the two lines cannot be confused.
        const int fractionColumn = int(std::lround(0.75 * plot.width + plot.left));
        const int64_t bar = barUnder(c, 300);
        const int timeColumn = int(std::lround(shownViewport(c).barToX(uint64_t(bar))));
        // 1,000,000 ms is under 17 minutes after the epoch, long before the first loaded bar.
        const qint64 linked = tc.timeInside ? BarSeries{kFiveHundredBars}.timeMsOf(int(bar)) : 1'000'000;
        if (tc.ownCrosshair)
            hover(QPoint(600, 450));
        c.setCrosshairFraction(tc.fraction);
        if (tc.withTime)
            c.setExternalCrosshairTime(linked);
        c.prepareFrame();
        const QImage image = paintReadouts(c);
        const QRgb bg = bgOf(c);
        // Below the data box and above the own crosshair's horizontal line.
        const int from = int(plot.top) + 130;
        // This leaves 250 rows to sample. A line with 3 of 8 rows inked gives about 94, above the
        // threshold of 250 / 4 = 62, while a stray horizontal line adds only a row or so.
        const int to = int(plot.top) + 380;
        // Dashed 3 on 5 off.
        const auto drawn = [&](int column) { return inkedRows(image, column, from, to, bg) > (to - from) / 4; };
        EXPECT_EQ(drawn(fractionColumn), tc.lineAtFraction);
        EXPECT_EQ(drawn(timeColumn), tc.lineAtTime);
    }
}

// ---- LIVE tag ------------------------------------------------------------------------

TEST_F(ChartCrosshairTest, LiveTagShowsOnceTheLastBarIsOutOfViewAndAClickReturnsToIt)
{
    struct Case {
        const char* name;
        int panPx; // right shows earlier bars
        bool tag;
    };
    // Dragging right brings earlier bars into view and pushes the last one out; dragging left
    // opens empty space after it, where it remains visible and no tag is needed.
    const std::vector<Case> cases = {
        {"the last bar is the last visible one", 0, false},
        {"one bar further back", 6, true},
        {"far back", 300, true},
        {"scrolled past the last bar", -30, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = loadedChart();
        press(QPoint(300, 300));
        dragTo(QPoint(300 + tc.panPx, 300));
        release(QPoint(300 + tc.panPx, 300));
        // Takes the pointer off the chart so that no crosshair or data box is painted along with
        // the tag.
        leave();
        c.prepareFrame();
        const QImage image = paintReadouts(c);
        // The rectangle is set while painting, so this has to come after paintReadouts. It is
        // empty when no tag is shown.
        ASSERT_EQ(c.steer().crosshairReadout.liveTag().isEmpty(), !tc.tag);
        EXPECT_EQ(c.liveEdgeVisible(), !tc.tag);
        if (!tc.tag)
            continue;

        const ChartPlotGeometry plot = c.parts().plotGeometry;
        const QString text = QStringLiteral("LIVE \u203A");
        const float width = c.labelBlob(ChartLabelCache::font(1), 1, text).width + 14;
        const QRectF rect = c.steer().crosshairReadout.liveTag();
        EXPECT_FLOAT_EQ(float(rect.width()), width);
        EXPECT_FLOAT_EQ(float(rect.height()), 16.0f);
        // The tag stands 8 px in from the right edge of the plot. Its top is 24 px above the
        // bottom, which at 16 px of height leaves 8 px below it as well.
        EXPECT_FLOAT_EQ(float(rect.left()), plot.left + plot.width - width - 8);
        EXPECT_FLOAT_EQ(float(rect.top()), plot.top + plot.height - 24);
        EXPECT_TRUE(readoutTexts(c).contains(text));
        const QRgb fill = blendOver(withAlpha(c.parts().look.theme.accent, 0x30), bgOf(c));
        // Samples near the corner, where the fill is free of both the text and the edge.
        EXPECT_TRUE(nearColour(image.pixel(int(rect.left()) + 3, int(rect.top()) + 2), fill));

        EXPECT_TRUE(press(rect.center().toPoint()));
        EXPECT_FALSE(c.parts().gestures.panning()) << "the tag took the press";
        release(rect.center().toPoint());
        c.prepareFrame();
        EXPECT_TRUE(c.liveEdgeVisible());
        // The view has returned, but the rectangle is only updated by painting; this call is what
        // empties it.
        paintReadouts(c);
        EXPECT_TRUE(c.steer().crosshairReadout.liveTag().isEmpty());
    }
}

TEST_F(ChartCrosshairTest, APressOnTheLiveTagWithTheLastBarInViewStartsAPan)
{
    ChartCanvasV3& c = loadedChart();
    ASSERT_TRUE(c.liveEdgeVisible());
    // Plants a tag rectangle although the last bar is in view. The press at (700, 560) falls
    // inside it and must still pan: the rectangle alone does not make the tag active.
    c.steer().crosshairReadout.setLiveTagForTest(QRectF(680, 554, 46, 16));
    press(QPoint(700, 560));
    EXPECT_TRUE(c.parts().gestures.panning());
    release(QPoint(700, 560));

    // Another tool than Select leaves the tag alone too: the press is the tool's.
    press(QPoint(300, 300));
    // Pans 100 px towards earlier bars, so a real tag appears for the second half of the test.
    dragTo(QPoint(400, 300));
    release(QPoint(400, 300));
    c.prepareFrame();
    paintReadouts(c);
    ASSERT_FALSE(c.steer().crosshairReadout.liveTag().isEmpty());
    c.setDrawTool(ChartCanvasV3::Horizontal);
    const uint64_t first = c.parts().frameLayout.firstVisibleBar;
    QSignalSpy placed(&c, &ChartCanvasV3::levelCreateRequested);
    // With the horizontal line tool active the press on the tag has to place a level. The first
    // visible bar staying the same shows that the tag did not also send the view back to the last
    // bar.
    press(c.steer().crosshairReadout.liveTag().center().toPoint());
    EXPECT_EQ(placed.count(), 1);
    release(c.steer().crosshairReadout.liveTag().center().toPoint());
    c.prepareFrame();
    EXPECT_EQ(c.parts().frameLayout.firstVisibleBar, first);
}

} // namespace
} // namespace veltrane
