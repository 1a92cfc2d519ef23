#include "charts/ChartHoverState.h"

#include "ChartOwnerFixture.h"
#include "charts/ChartDataBox.h"
#include "charts/ChartLook.h"

#include <QPainter>

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

#include <vector>

namespace veltrane {
namespace {

TEST(ChartHoverStateTest, TheCrosshairHidesAsAWholeAndEveryChangeAsksForARepaint)
{
    ChartHoverState h;
    EXPECT_FALSE(h.shown());
    EXPECT_FALSE(h.takeRepaint());
    h.moveTo(120, 80);
    EXPECT_TRUE(h.shown());
    EXPECT_TRUE(h.takeRepaint());
    EXPECT_FALSE(h.takeRepaint()) << "taken once";
    h.moveTo(-3, 80);
    EXPECT_FALSE(h.shown()) << "a pointer left of the widget shows none";
    h.moveTo(120, 80);
    h.takeRepaint();
    h.hide();
    EXPECT_EQ(h.x(), -1);
    EXPECT_EQ(h.y(), -1);
    EXPECT_TRUE(h.repaintPending());
}

TEST(ChartHoverStateTest, TheDamageCoversTheCrosshairAndWhereTheLastRepaintLeftIt)
{
    ChartHoverState h;
    h.moveTo(10, 20);
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(10, 20), QPoint(-1, -1)));
    h.moveTo(30, 40);
    h.moveTo(50, 60);
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(50, 60), QPoint(10, 20))) << "moves between repaints are not kept";
    h.hide();
    EXPECT_EQ(h.takeDamage(), std::pair(QPoint(-1, -1), QPoint(50, 60)));
}

TEST(ChartHoverStateTest, AHoveredDrawingChangesOnAnotherIdOrAMoveOverHalfAPixel)
{
    struct Case {
        const char* name;
        qint64 id;
        QPointF at;
        bool changed;
    };
    // Each step follows the one before; the hover starts on drawing 7 at (100, 100).
    const std::vector<Case> steps = {
        {"the same drawing half a pixel on", 7, {100.5, 100}, false},
        {"the same drawing a pixel on", 7, {101, 100}, true},
        {"another drawing", 9, {101, 100}, true},
        {"off every drawing", 0, {140, 100}, true},
        {"still off, moved far", 0, {300, 300}, false},
    };
    ChartHoverState h;
    ASSERT_TRUE(h.hoverDrawing(7, {100, 100}));
    uint64_t generation = h.generation();
    for (const Case& k : steps) {
        EXPECT_EQ(h.hoverDrawing(k.id, k.at), k.changed) << k.name;
        EXPECT_EQ(h.drawingId(), k.id) << k.name;
        if (k.changed)
            ++generation;
        EXPECT_EQ(h.generation(), generation) << k.name;
    }
}

TEST(ChartHoverStateTest, DroppingTheHoveredDrawingCountsOnceAndForgettingItNever)
{
    ChartHoverState h;
    EXPECT_FALSE(h.dropDrawing()) << "none hovered";
    h.hoverDrawing(4, {10, 10});
    const uint64_t hovered = h.generation();
    EXPECT_TRUE(h.dropDrawing());
    EXPECT_FALSE(h.dropDrawing());
    EXPECT_EQ(h.generation(), hovered + 1);
    EXPECT_EQ(h.drawingId(), 0);

    h.hoverDrawing(5, {10, 10});
    const uint64_t before = h.generation();
    h.forgetDrawing();
    EXPECT_EQ(h.drawingId(), 0);
    EXPECT_EQ(h.generation(), before);
    h.touch();
    EXPECT_EQ(h.generation(), before + 1);
}

TEST(ChartHoverStateTest, ACursorFlagReportsOnlyItsChanges)
{
    ChartHoverState h;
    EXPECT_FALSE(h.clearCursors()) << "nothing held";
    EXPECT_TRUE(h.setChipHovered(true));
    EXPECT_FALSE(h.setChipHovered(true));
    EXPECT_TRUE(h.setGrabShown(true));
    EXPECT_FALSE(h.setDividerHovered(false));
    EXPECT_TRUE(h.clearCursors());
    EXPECT_FALSE(h.chipHovered());
    EXPECT_FALSE(h.grabShown());
    EXPECT_FALSE(h.clearCursors());
    EXPECT_TRUE(h.setDividerHovered(true));
    EXPECT_TRUE(h.dividerHovered());
}

TEST(ChartHoverStateTest, ALinkedCrosshairShowsWhileEitherOfItsValuesIsSet)
{
    ChartHoverState h;
    EXPECT_FALSE(h.linkedShown());
    EXPECT_TRUE(h.setExternalFraction(0.25));
    EXPECT_FALSE(h.setExternalFraction(0.25)) << "a repeat is no change";
    EXPECT_TRUE(h.linkedShown());
    EXPECT_TRUE(h.setExternalFraction(-1.0));
    EXPECT_FALSE(h.linkedShown());
    EXPECT_TRUE(h.setExternalTime(1'700'000'000'000));
    EXPECT_TRUE(h.linkedShown());
    EXPECT_TRUE(h.setExternalTime(ChartHoverState::kNoCrosshair));
    EXPECT_FALSE(h.linkedShown());
}

TEST(ChartHoverStateTest, TheDataBoxIsCurrentOnlyForTheKeyItWasDrawnFor)
{
    ChartHoverState h;
    EXPECT_FALSE(h.dataBoxCurrent(0)) << "nothing drawn yet, even for key 0";
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    h.storeDataBox(image, 42);
    EXPECT_TRUE(h.dataBoxCurrent(42));
    EXPECT_FALSE(h.dataBoxCurrent(43));
    EXPECT_EQ(h.dataBox().size(), QSize(4, 4));
}

ChartDataBoxContent hoverStateBoxContent(double close)
{
    ChartDataBoxBar bar;
    bar.shown = {5000, 5010, 4990, close, 1200};
    bar.previousClose = 5000;
    bar.buyVolume = 700;
    bar.sellVolume = 500;
    bar.timeSec = 1'772'700'000;
    return ChartDataBox::content(bar, 2, 60'000, ChartTheme{});
}

// Paints the box onto a black image at `ratio` with the plot's corner at (10.6, 20.3); the
// image's top-left pixel the box covers comes back in `corner`.
QImage hoverStatePaintBox(ChartHoverState& h, const ChartDataBoxContent& content, const ChartLook& look,
                          qreal ratio, QPoint* corner = nullptr)
{
    testing_support::chartTestApp();
    QImage target(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    QPainter painter(&target);
    h.paintDataBox(painter, content, look, QPointF(10.6, 20.3));
    painter.end();
    if (corner != nullptr) {
        *corner = QPoint(-1, -1);
        for (int y = 0; y < target.height() && corner->x() < 0; ++y) {
            for (int x = 0; x < target.width(); ++x) {
                if (target.pixel(x, y) != qRgb(0, 0, 0)) {
                    *corner = QPoint(x, y);
                    break;
                }
            }
        }
    }
    return target;
}

TEST(ChartHoverStateTest, TheDataBoxIsRenderedAgainOnlyWhenWhatItShowsChanges)
{
    ChartHoverState h;
    ChartLook look;
    const ChartDataBoxContent base = hoverStateBoxContent(5005);
    hoverStatePaintBox(h, base, look, 1.0);
    ASSERT_FALSE(h.dataBox().isNull());
    const qint64 image = h.dataBox().cacheKey();
    const uint64_t key = h.dataBoxKey();
    hoverStatePaintBox(h, base, look, 1.0);
    EXPECT_EQ(h.dataBox().cacheKey(), image) << "the same box is drawn from what was rendered";

    ChartLook otherLook = look;
    otherLook.fingerprint = look.fingerprint + 1;
    ChartDataBoxContent recoloured = base;
    recoloured.rows[3].argb ^= 0x00FFFFFFu;
    ChartDataBoxContent relabelled = base;
    relabelled.dateLine += QLatin1Char('!');
    const struct {
        const char* name;
        ChartDataBoxContent content;
        const ChartLook* look;
        qreal ratio;
    } cases[] = {
        {"another close", hoverStateBoxContent(4995), &look, 1.0},
        {"the close's colour", recoloured, &look, 1.0},
        {"the date line", relabelled, &look, 1.0},
        {"another theme", base, &otherLook, 1.0},
        {"another pixel ratio", base, &look, 2.0},
    };
    for (const auto& k : cases) {
        ChartHoverState fresh;
        hoverStatePaintBox(fresh, base, look, 1.0);
        hoverStatePaintBox(fresh, k.content, *k.look, k.ratio);
        EXPECT_NE(fresh.dataBoxKey(), key) << k.name;
        EXPECT_EQ(fresh.dataBox().devicePixelRatio(), k.ratio) << k.name;
    }
}

TEST(ChartHoverStateTest, TheDataBoxStandsOnWholeDevicePixelsInsetFromThePlot)
{
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        ChartHoverState h;
        QPoint corner;
        hoverStatePaintBox(h, hoverStateBoxContent(5005), ChartLook{}, ratio, &corner);
        // floor(10.6 + 4) and floor(20.3 + 4) logical pixels, floored again on the device.
        EXPECT_EQ(corner, QPoint(int(std::floor(14 * ratio)), int(std::floor(24 * ratio)))) << ratio;
    }
}

TEST(ChartHoverStateTest, TheFractionIsReadAcrossThePlotAndNoneOffIt)
{
    struct Case {
        const char* name;
        int x;
        int width;
        double fraction;
    };
    const std::vector<Case> cases = {
        {"left edge", 8, 400, 0.0},
        {"a quarter", 108, 400, 0.25},
        {"right edge", 408, 400, 1.0},
        {"left of the plot", 7, 400, -1.0},
        {"right of the plot", 409, 400, -1.0},
        {"no plot", 8, 1, -1.0},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(crosshairFractionAt(k.x, 8, k.width), k.fraction) << k.name;
}

TEST(ChartHoverStateTest, TheBarUnderThePointerStaysWithinTheVisibleAndLoadedBars)
{
    struct Case {
        const char* name;
        double x;
        double spacing;
        double position;
        int64_t lastVisible;
        int64_t bars;
        int64_t index;
    };
    // Plot from x 8.
    const std::vector<Case> cases = {
        {"third bar", 8 + 25, 10, 0, 99, 100, 2},
        {"from a scrolled view", 8 + 25, 10, 40.5, 99, 100, 43},
        {"left of the plot", 0, 10, 0, 99, 100, 0},
        {"past the last visible", 8 + 2000, 10, 0, 60, 100, 60},
        {"past the loaded bars", 8 + 2000, 10, 0, 500, 100, 99},
        {"a zero spacing reads as the smallest", 9, 0, 0, 99, 100, 99},
    };
    for (const Case& k : cases)
        EXPECT_EQ(crosshairBarAt(k.x, 8, k.spacing, k.position, k.lastVisible, k.bars), k.index) << k.name;
}

TEST(ChartHoverStateTest, BarTimesInSecondsBecomeMilliseconds)
{
    EXPECT_EQ(crosshairTimeMs(1'700'000'000), 1'700'000'000'000);
    EXPECT_EQ(crosshairTimeMs(1'700'000'000'000), 1'700'000'000'000);
    EXPECT_EQ(crosshairTimeMs(1'000'000'000'000), 1'000'000'000'000'000) << "the limit itself is seconds";
}

} // namespace
} // namespace veltrane
