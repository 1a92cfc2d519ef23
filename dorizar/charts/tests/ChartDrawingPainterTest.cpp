/*
 * Tests the drawing painter on a hand-built frame with round scales, so expected pixels can be
 * worked out by hand. A scene paints a list of levels into an image, and the same paint call
 * leaves the hit regions and bodies that hitTest and pointCardAtBody use afterwards. Tests
 * therefore paint first, then check the image, the answers to the pointer, or both. The info card
 * is kept apart from the drawings: it has a target of its own, is painted by its own call and is
 * dropped when its level leaves the list.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartDrawingPainter.h"

#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// A whole minute, 28,333,334 steps of 60'000 ms, so the bars start on minute boundaries.
constexpr int64_t kPainterStartMs = 1'700'000'040'000;
constexpr int64_t kPainterStepMs = 60'000;
constexpr int kPainterBars = 20;

// Twenty one-minute bars on a 400 x 300 plot from x = 8, 20 px a bar, prices 100 to 110
// from the bottom to the top: bar i's centre is at 8 + (i + 0.5) * 20, price p at
// (110 - p) * 30.
struct PainterScene {
    PainterScene()
    {
        for (int i = 0; i < kPainterBars; ++i) {
            ChartV2Bar bar{};
            bar.time = kPainterStartMs + i * kPainterStepMs;
            bar.open = bar.close = 105;
            bar.high = 106;
            bar.low = 104;
            bars.push_back(bar);
        }
        // Taken after the loop, because push_back may move the bars and leave an earlier pointer
        // dangling.
        series.bars = bars.data();
        series.bar_count = bars.size();
        ChartViewState view;
        view.barCount = kPainterBars;
        view.barSpacing = 20;
        const ChartPlotGeometry plot{8, 0, 400, 300, 0, false};
        // The price range is held twice, in the viewport and as the frame's low and high. A test
        // that changes frame.high leaves the viewport as it was.
        frame.viewport = makeViewport(view, plot, 100, 110);
        frame.plot = QRectF(8, 0, 400, 300);
        frame.low = 100;
        frame.high = 110;
        frame.decimals = 2;
        // The frame points at this scene's own series, and the series at its bars. A copied scene
        // would still point into the first one, so each test builds its scene in place.
        frame.series = &series;
        frame.viewBars = kPainterBars;
        frame.firstVisible = 0;
        frame.visibleCount = kPainterBars;
    }

    static int64_t timeOf(int bar) { return kPainterStartMs + bar * kPainterStepMs; }
    // The test's own scale, kept apart from the viewport it checks: bar 7 at price 105 is (158,
    // 150).
    static QPointF at(int bar, double price) { return {8 + (bar + 0.5) * 20, (110 - price) * 30}; }

    // The default selectedId of 0 selects nothing, as the drawings here have ids from 1 up.
    QImage paint(ChartDrawingPainter& painter, const QList<LevelObject>& levels, qint64 selectedId = 0) const
    {
        QImage image(420, 320, QImage::Format_RGB32);
        image.fill(QColor::fromRgba(frame.theme.bg));
        QPainter canvas(&image);
        painter.paint(canvas, frame, levels, [selectedId](qint64 id) { return id == selectedId; });
        return image;
    }

    std::vector<ChartV2Bar> bars;
    ChartV2Result series{};
    ChartDrawingFrame frame;
};

// Bars turn into anchor times. Callers leave out what a kind does not use, which stays at price 0
// and bar 0.
LevelObject painterDrawing(qint64 id, int32_t kind, double price1, double price2 = 0, int bar1 = 0, int bar2 = 0)
{
    LevelObject obj;
    obj.id = id;
    obj.kind = kind;
    obj.price1 = price1;
    obj.price2 = price2;
    obj.t1_ms = PainterScene::timeOf(bar1);
    obj.t2_ms = PainterScene::timeOf(bar2);
    obj.color_index = 2;
    return obj;
}

// Some pixel within a pixel of `at` is not the background.
bool painterInked(const QImage& image, const QPointF& at, const QColor& background)
{
    // Checks a 3 by 3 block, since a line on a half pixel may land in the next row or column. The
    // point must lie at least one pixel inside the image.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.pixelColor(int(at.x()) + dx, int(at.y()) + dy).rgb() != background.rgb())
                return true;
        }
    }
    return false;
}

// Fonts and the painted texts need the application.
class ChartDrawingPainterTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::chartTestApp(); }
};

TEST_F(ChartDrawingPainterTest, EachKindIsPaintedWhereItsScalesPutItAndAnswersThePointerThere)
{
    const struct {
        const char* name;
        LevelObject drawing;
        QPointF point;
        int32_t part;
    } cases[] = {
        {"level's line", painterDrawing(1, LevelObject::kPlainLevel, 105), {300, 150}, 0},
        {"zone's band", painterDrawing(2, LevelObject::kZone, 102, 104), {300, PainterScene::at(0, 103).y()}, 0},
        {"trend's middle", painterDrawing(3, LevelObject::kTrend, 101, 109, 2, 12), PainterScene::at(7, 105), 0},
        {"trend's first anchor", painterDrawing(4, LevelObject::kTrend, 101, 109, 2, 12), PainterScene::at(2, 101), 1},
        {"box's diagonal", painterDrawing(5, LevelObject::kBox, 102, 106, 4, 10), PainterScene::at(7, 104), 0},
        {"vertical's line", painterDrawing(6, LevelObject::kVertical, 0, 0, 15), {PainterScene::at(15, 0).x(), 200}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PainterScene scene;
        ChartDrawingPainter painter;
        const QImage image = scene.paint(painter, {c.drawing});
        const DrawingHit hit = painter.hitTest(c.point);
        EXPECT_EQ(hit.id, c.drawing.id);
        EXPECT_EQ(hit.part, c.part);
        EXPECT_TRUE(painterInked(image, c.point, QColor::fromRgba(scene.frame.theme.bg)));
        // (300, 5) is out of reach even of the nearest drawing, the vertical at x = 318, which is
        // 18 px away.
        EXPECT_EQ(painter.hitTest({300, 5}).id, 0) << "nothing answers far from the drawing";
    }
}

// The painter has a region from a first good paint, then paints again with nothing to draw there.
// Frames it cannot draw at all must drop the old regions too.
TEST_F(ChartDrawingPainterTest, HitRegionsAreOnlyThoseOfTheLastPaint)
{
    const LevelObject level = painterDrawing(7, LevelObject::kPlainLevel, 105);
    LevelObject unreadable = level;
    unreadable.price1 = std::numeric_limits<double>::quiet_NaN();
    LevelObject unknownKind = level;
    unknownKind.kind = 99;
    const struct {
        const char* name;
        int64_t visibleCount;
        double high;
        QList<LevelObject> levels;
    } cases[] = {
        {"no bar in view", 0, 110, {level}},
        {"no price range", kPainterBars, 100, {level}},
        {"the level left the list", kPainterBars, 110, {}},
        {"its price became unreadable", kPainterBars, 110, {unreadable}},
        {"its kind is none the chart draws", kPainterBars, 110, {unknownKind}},
        {"it moved away", kPainterBars, 110, {painterDrawing(7, LevelObject::kPlainLevel, 108)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PainterScene scene;
        ChartDrawingPainter painter;
        scene.paint(painter, {level});
        // Without this hit the final miss would prove nothing.
        ASSERT_EQ(painter.hitTest({300, 150}).id, 7);
        // frame.low stays at 100, so a high of 100 makes a price range of zero.
        scene.frame.visibleCount = c.visibleCount;
        scene.frame.high = c.high;
        scene.paint(painter, c.levels);
        EXPECT_EQ(painter.hitTest({300, 150}).id, 0);
    }
}

TEST_F(ChartDrawingPainterTest, ASelectedDrawingIsPaintedBrighter)
{
    const PainterScene scene;
    ChartDrawingPainter painter;
    const LevelObject level = painterDrawing(8, LevelObject::kPlainLevel, 105);
    // Both colours come from the same pixel on the line at y = 150, so the selection is the sole
    // difference.
    const QColor plain = scene.paint(painter, {level}).pixelColor(300, 150);
    const QColor selected = scene.paint(painter, {level}, 8).pixelColor(300, 150);
    EXPECT_GT(selected.lightness(), plain.lightness());
}

TEST_F(ChartDrawingPainterTest, LineStyleTakesTheStoredWidthAndDashes)
{
    // A width of 0 means the kind's own 1.5, which a highlight leaves alone, while a stored 2
    // grows to 2.6. QPen counts dashes in pen widths, so {3, 2} at width 2 is 6 px on and 4 px
    // off, and the dotted pattern at 1.5 is 1 px on and 3 px off.
    const struct {
        const char* name;
        int32_t width;
        int32_t style;
        bool highlighted;
        double penWidth;
        Qt::PenStyle penStyle;
        QVector<qreal> dashes;
    } cases[] = {
        {"kind's own width", 0, 0, false, 1.5, Qt::SolidLine, {}},
        {"kind's own width, highlighted", 0, 0, true, 1.5, Qt::SolidLine, {}},
        {"stored width", 2, 0, false, 2.0, Qt::SolidLine, {}},
        {"stored width, highlighted", 2, 0, true, 2.6, Qt::SolidLine, {}},
        {"dashed, in pixels", 2, 1, false, 2.0, Qt::CustomDashLine, {3, 2}},
        {"dotted, in pixels", 0, 2, false, 1.5, Qt::CustomDashLine, {1 / 1.5, 3 / 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelObject obj;
        obj.line_width = c.width;
        obj.line_style = c.style;
        // Starts from a wide dashed pen, so a width or style that is not set would show up, in the
        // solid cases as well.
        QPen pen(Qt::red, 9, Qt::DashLine);
        ChartDrawingPainter::applyLineStyle(pen, obj, c.highlighted, 1.5f);
        EXPECT_DOUBLE_EQ(pen.widthF(), c.penWidth);
        EXPECT_EQ(pen.style(), c.penStyle);
        if (!c.dashes.isEmpty()) {
            ASSERT_EQ(pen.dashPattern().size(), c.dashes.size());
            for (qsizetype i = 0; i < c.dashes.size(); ++i)
                EXPECT_NEAR(pen.dashPattern()[i], c.dashes[i], 1e-9);
        }
    }
}

TEST_F(ChartDrawingPainterTest, TheCardPointsOnlyAtAListedLevel)
{
    const PainterScene scene;
    ChartDrawingPainter painter;
    const LevelObject level = painterDrawing(9, LevelObject::kPlainLevel, 105);
    scene.paint(painter, {level});

    EXPECT_FALSE(painter.pointCardAtBody(42)) << "no body of that id was painted";
    EXPECT_EQ(painter.cardTarget().id, 0);
    ASSERT_TRUE(painter.pointCardAtBody(9));
    EXPECT_EQ(painter.cardTarget().id, 9);
    // 45 percent along the 400 px plot from x = 8 is 188. The height is allowed 1 px, as the line
    // may sit on a half pixel next to 150.
    EXPECT_NEAR(painter.cardTarget().point.x(), 8 + 0.45 * 400, 1e-6);
    EXPECT_NEAR(painter.cardTarget().point.y(), 150, 1.0);

    // The card stays while its id is listed, whatever else is in the list, and goes with the first
    // list that lacks it.
    painter.keepListed({9, 10});
    EXPECT_EQ(painter.cardTarget().id, 9);
    painter.keepListed({10});
    EXPECT_EQ(painter.cardTarget().id, 0);
}

TEST_F(ChartDrawingPainterTest, TheCardIsPaintedForItsLevelOnly)
{
    const PainterScene scene;
    const QColor bg = QColor::fromRgba(scene.frame.theme.bg);
    const LevelObject level = painterDrawing(11, LevelObject::kPlainLevel, 105);
    // Leaves the drawings unpainted, so ink at the probe can come from the card alone.
    const auto card = [&](const ChartDrawingPainter& painter, const QList<LevelObject>& levels) {
        QImage image(420, 320, QImage::Format_RGB32);
        image.fill(bg);
        QPainter canvas(&image);
        painter.paintCard(canvas, scene.frame, levels);
        return image;
    };
    ChartDrawingPainter painter;
    // The target is set directly, with no paint of the level before it. From (100, 100) the card
    // starts at (114, 108), so the probe at (120, 112) is 6 px and 4 px inside its corner.
    painter.pointCardAt(11, QPointF(100, 100));
    // The card opens 14 px right of and 8 px below the point.
    EXPECT_TRUE(painterInked(card(painter, {level}), QPointF(120, 112), bg));
    const LevelObject other = painterDrawing(12, LevelObject::kPlainLevel, 105);
    // The target still names level 11; a list without that id is enough to keep the card from
    // being painted.
    EXPECT_FALSE(painterInked(card(painter, {other}), QPointF(120, 112), bg));
    painter.hideCard();
    EXPECT_FALSE(painterInked(card(painter, {level}), QPointF(120, 112), bg));
}

} // namespace
} // namespace veltrane
