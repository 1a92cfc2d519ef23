// The screenshot pin of animations, read from the environment, and the marker the animated
// panels draw while they reveal something.
#include "panels/sectors/PanelAnimationHooks.h"

#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::ScopedEnv;

// An animT of nullopt means the variable is not set at all, which is a case of its own.
struct PinCase {
    const char* name;
    std::optional<std::string> animT;
    double expected;
};

class PanelshotPinTest : public ::testing::TestWithParam<PinCase> {};

TEST_P(PanelshotPinTest, PinnedProgressIsTheClampedNumberOrOne)
{
    const PinCase& c = GetParam();
    // All four variables are set or cleared here, so nothing inherited from the surrounding
    // environment can change the result.
    ScopedEnv shot("VELTRANE_PANELSHOT", "1");
    ScopedEnv preset("VELTRANE_PRESETWS", std::nullopt);
    ScopedEnv live("VELTRANE_PANELSHOT_ANIM_LIVE", std::nullopt);
    ScopedEnv animT("VELTRANE_PANELSHOT_ANIM_T", c.animT);
    // The start value lies outside 0 to 1, so a target that was never written would fail the next
    // check.
    double progress = -5.0;
    EXPECT_TRUE(panelshotAnimT(&progress));
    EXPECT_DOUBLE_EQ(progress, c.expected);
}

// Numbers are clamped, 1.7 to 1 and -2 to 0, while text that is no number and an unset variable
// both give the finished state, 1. The names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AnimT, PanelshotPinTest,
                         ::testing::Values(PinCase{"fraction", "0.35", 0.35}, PinCase{"above_one", "1.7", 1.0},
                                           PinCase{"negative", "-2", 0.0}, PinCase{"not_a_number", "x", 1.0},
                                           PinCase{"unset", std::nullopt, 1.0}, PinCase{"infinite", "inf", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PanelshotPin, LiveSwitchOrNoScreenshotModeLeavesTheTargetUntouched)
{
    // Holds for all three blocks, which shows that a pinned value alone does nothing.
    ScopedEnv animT("VELTRANE_PANELSHOT_ANIM_T", "0.35");
    {
        ScopedEnv shot("VELTRANE_PANELSHOT", "1");
        ScopedEnv preset("VELTRANE_PRESETWS", std::nullopt);
        // The live switch wins over screenshot mode and the pinned value: the call returns false
        // and 0.8 stays.
        ScopedEnv live("VELTRANE_PANELSHOT_ANIM_LIVE", "");
        double progress = 0.8;
        EXPECT_FALSE(panelshotAnimT(&progress));
        EXPECT_DOUBLE_EQ(progress, 0.8);
    }
    {
        // With neither mode variable set there is no pin, although the value 0.35 is present.
        ScopedEnv shot("VELTRANE_PANELSHOT", std::nullopt);
        ScopedEnv preset("VELTRANE_PRESETWS", std::nullopt);
        ScopedEnv live("VELTRANE_PANELSHOT_ANIM_LIVE", std::nullopt);
        double progress = 0.8;
        EXPECT_FALSE(panelshotAnimT(&progress));
        EXPECT_DOUBLE_EQ(progress, 0.8);
    }
    {
        ScopedEnv shot("VELTRANE_PANELSHOT", std::nullopt);
        // This variable turns the pin on without the screenshot one. The null target shows that a
        // caller may ask only whether a pin is in force.
        ScopedEnv preset("VELTRANE_PRESETWS", "");
        ScopedEnv live("VELTRANE_PANELSHOT_ANIM_LIVE", std::nullopt);
        EXPECT_TRUE(panelshotAnimT(nullptr));
    }
}

// The line is 100 long and starts at x = 0, so progress t puts the head at x = 100 * t, and
// expected positions can be read straight from t.
PaintRecord markerAt(double t, const QColor& colour)
{
    testing_support::panelTestApp();
    return testing_support::recordPaint(QSize(200, 40), [&](QPainter& painter, const QRect&) {
        drawAnimatedMarker(painter, QPointF(0, 20), QPointF(100, 20), t, colour, 1.0);
    });
}

TEST(AnimatedMarker, NothingBeforeTheStartAndOnlyTheLineWhenFinished)
{
    const QColor lineColour(10, 200, 30);
    const PaintRecord none = markerAt(0.0, lineColour);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.ellipses.empty());

    const PaintRecord done = markerAt(1.0, lineColour);
    // The trail and the head belong to the way there; at t = 1 one line over the full length is
    // left.
    ASSERT_EQ(done.lines.size(), 1u);
    EXPECT_EQ(done.lines[0].pen, lineColour);
    EXPECT_EQ(done.lines[0].line, QLineF(0, 20, 100, 20));
    EXPECT_TRUE(done.ellipses.empty());
}

TEST(AnimatedMarker, HalfWayDrawsABrighteningTrailAndAnAccentHead)
{
    const QColor lineColour(10, 200, 30);
    const PaintRecord half = markerAt(0.5, lineColour);
    // One line from the start to the head, then seven trail segments. The order matters, as the
    // trail has to lie on top of the line.
    ASSERT_EQ(half.lines.size(), 8u);
    EXPECT_EQ(half.lines[0].pen, lineColour);
    EXPECT_EQ(half.lines[0].line, QLineF(0, 20, 50, 20));

    const QColor accent = uiPalette().accent;
    // Segment i has alpha 220 * (i + 1) / 7, rounded down: 220 / 7 = 31.4 gives 31, 440 / 7 = 62.9
    // gives 62, and the last one reaches 220.
    const int alphas[] = {31, 62, 94, 125, 157, 188, 220};
    for (int i = 0; i < 7; ++i) {
        // Index 0 is the plain line, so the trail starts at 1.
        const auto& segment = half.lines[static_cast<std::size_t>(i + 1)];
        EXPECT_EQ(segment.pen.rgb(), accent.rgb()) << i;
        EXPECT_EQ(segment.pen.alpha(), alphas[i]) << i;
        EXPECT_EQ(segment.cap, Qt::RoundCap) << i;
        EXPECT_NEAR(segment.width, 2.2, 1e-9) << i;
    }
    // The trail covers the last 0.22 of the way into the head.
    EXPECT_NEAR(half.lines[1].line.x1(), 28.0, 1e-9);
    // With the head at 50 the trail runs from 50 - 22 = 28 up to the head itself, leaving no gap.
    EXPECT_NEAR(half.lines[7].line.x2(), 50.0, 1e-9);

    // The faint wide disc is painted first and the small, nearly opaque one after it, so the small
    // one stays visible on top.
    ASSERT_EQ(half.ellipses.size(), 2u);
    EXPECT_NEAR(half.ellipses[0].rect.width() / 2, 4.5, 1e-9);
    EXPECT_EQ(half.ellipses[0].brush.rgb(), accent.rgb());
    EXPECT_EQ(half.ellipses[0].brush.alpha(), 70);
    EXPECT_NEAR(half.ellipses[1].rect.width() / 2, 2.0, 1e-9);
    EXPECT_EQ(half.ellipses[1].brush.alpha(), 235);
    EXPECT_EQ(half.ellipses[1].rect.center(), QPointF(50, 20));

    // Early on the trail starts at the line's start.
    const PaintRecord early = markerAt(0.1, lineColour);
    // The start would be 0.1 - 0.22 = -0.12 and is held at 0. The trail gets shorter but keeps its
    // seven segments.
    ASSERT_EQ(early.lines.size(), 8u);
    EXPECT_NEAR(early.lines[1].line.x1(), 0.0, 1e-9);
}

// On a raster image the finished marker is the same pixels as one stroked line.
TEST(AnimatedMarker, FinishedLineOnAnImageMatchesTheStrokedLine)
{
    testing_support::panelTestApp();
    // The rows vary what could make a horizontal line come out differently: fractional ends,
    // direction, length, alpha, offset and clip. The last two are a line between pixel rows and a
    // sloped one.
    const struct {
        const char* name;
        QPointF from;
        QPointF to;
        QColor colour;
        QPoint offset;
        bool clipped;
    } cases[] = {
        {"long row at a pixel centre", {10, 19.5}, {640, 19.5}, QColor(199, 83, 41), {0, 0}, false},
        {"quarter-pixel ends", {10.25, 8.5}, {110.75, 8.5}, QColor(199, 83, 41), {0, 0}, false},
        {"half-pixel ends, drawn leftwards", {300.5, 30.5}, {3.5, 30.5}, QColor(10, 200, 30), {0, 0}, false},
        {"short run", {20.3, 12.5}, {25.5, 12.5}, QColor(10, 200, 30), {0, 0}, false},
        {"too short for a run", {20.3, 12.5}, {22.3, 12.5}, QColor(10, 200, 30), {0, 0}, false},
        {"translucent colour", {5, 0.5}, {600, 0.5}, QColor(199, 83, 41, 120), {0, 0}, false},
        {"moved painter", {12.1, 20.5}, {500.9, 20.5}, QColor(199, 83, 41), {3, -2}, false},
        {"clipped painter", {12, 20.5}, {640, 20.5}, QColor(199, 83, 41), {0, 0}, true},
        {"between pixel rows", {10, 20}, {640, 20}, QColor(199, 83, 41), {0, 0}, false},
        {"sloped", {10, 5}, {640, 35}, QColor(199, 83, 41), {0, 0}, false},
    };
    for (const auto& c : cases) {
        // Both images get the same background, offset and clip, so the drawing call is the only
        // difference between them.
        const auto paint = [&](bool marker) {
            QImage image(700, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(20, 30, 40));
            QPainter painter(&image);
            // With antialiasing, fractional ends give partly covered pixels, so a small error in
            // position shows up in the colours.
            painter.setRenderHint(QPainter::Antialiasing);
            // The offset is in whole pixels: 20.5 - 2 = 18.5 is still a pixel centre.
            painter.translate(c.offset);
            if (c.clipped)
                painter.setClipRect(QRect(100, 0, 300, 40));
            if (marker) {
                drawAnimatedMarker(painter, c.from, c.to, 1.0, c.colour, 1.0);
                EXPECT_EQ(painter.pen().color(), c.colour) << c.name << ": the line's pen is left set";
            } else {
                // The square cap extends the line by half its width, 0.5 pixel, beyond each end,
                // and the marker has to cover those parts too.
                painter.setPen(QPen(c.colour, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter.drawLine(c.from, c.to);
            }
            // The painter must let go of the image before it is returned.
            painter.end();
            return image;
        };
        // Compares whole images without tolerance, so one pixel that is one step off fails the
        // case.
        EXPECT_EQ(paint(true), paint(false)) << c.name;
    }
}

} // namespace
} // namespace veltrane
