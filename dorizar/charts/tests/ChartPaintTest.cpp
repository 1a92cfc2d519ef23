/*
 * Checks the chart's drawing helpers by what they return or paint: dash patterns, packed colours,
 * axis lines, gradients, off-screen level markers, text and the snapshot caption. Plain values are
 * compared in tables of cases. Painted results go into a QImage whose pixels are read back by
 * small helpers that find the marker's line, the extent of the ink or the ink in the footer. Where
 * the exact text, pen or line matters, a recording device takes the place of the image. The theme
 * mode is shared by the whole program, so tests that change it use the fixture, which puts it
 * back.
 */
#include "charts/ChartPaint.h"

#include "ui/UiPalette.h"
#include "ui/tests/StyleTestSupport.h"

#include "PaintRecording.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// For tests that need the styled application, because they draw text or read theme colours. Mode
// 0, the dark theme, is restored after each of them, so a test that switches to light does not
// colour the next one.
class ChartPaintTest : public testing::Test {
protected:
    void SetUp() override { test::styleTestApp(); }
    void TearDown() override { setThemeMode(0); }
};

// -- dash patterns --

TEST(DashEffects, OnOffPairsInPixels)
{
    const struct {
        const char* name;
        // A pointer to the function and not its result, so the pattern is fetched inside the loop,
        // under the trace that names the case.
        const QVector<qreal>& (*effect)();
        QVector<qreal> expected;
    } cases[] = {
        {"1x3", dashEffect1x3, {1, 3}}, {"2x3", dashEffect2x3, {2, 3}}, {"2x4", dashEffect2x4, {2, 4}},
        {"3x3", dashEffect3x3, {3, 3}}, {"3x4", dashEffect3x4, {3, 4}}, {"3x5", dashEffect3x5, {3, 5}},
        {"4x4", dashEffect4x4, {4, 4}}, {"6x4", dashEffect6x4, {6, 4}}, {"8x4", dashEffect8x4, {8, 4}},
        {"8x3", dashEffect8x3, {8, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.effect(), c.expected);
    }
}

TEST(DashEffects, OneSharedInstanceAcrossThreads)
{
    // Each thread writes its own slot and both are joined before the slots are read, so the test
    // has no data race of its own.
    const QVector<qreal>* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &dashEffect6x4(); });
    std::thread second([&] { seen[1] = &dashEffect6x4(); });
    first.join();
    second.join();
    // Compares addresses: two separate vectors with the same dashes would be equal by value and
    // still not be one shared instance.
    EXPECT_EQ(seen[0], &dashEffect6x4());
    EXPECT_EQ(seen[1], &dashEffect6x4());
}

// -- colours --

TEST(ChartColours, PackAndReplaceAlpha)
{
    // Colours are packed as 0xAARRGGBB. QColor(0x12, 0x34, 0x56) with alpha 0x80 becomes
    // 0x80123456, and an alpha outside 0 to 255 is clamped, so 300 gives 0xFF and -5 gives 0x00,
    // without spilling into the red byte.
    const struct {
        const char* name;
        uint32_t actual;
        uint32_t expected;
    } cases[] = {
        {"pack", toSkColor(QColor(0x12, 0x34, 0x56), 0x80), 0x80123456u},
        {"source alpha ignored", toSkColor(QColor(0x12, 0x34, 0x56, 0x10), 0xFF), 0xFF123456u},
        {"alpha above 255 clamps", toSkColor(QColor(0x12, 0x34, 0x56), 300), 0xFF123456u},
        {"negative alpha clamps", toSkColor(QColor(0x12, 0x34, 0x56), -5), 0x00123456u},
        {"replace alpha", withAlpha(0xFFABCDEFu, 0x40), 0x40ABCDEFu},
        {"clear alpha", withAlpha(0x80ABCDEFu, 0), 0x00ABCDEFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(ChartColours, GexLevelColourByType)
{
    // Types 0 to 8 have set colours, with 5 and 6 sharing one. The last row holds values just past
    // either end and one far outside, which must give the grey fall-back and not read past a
    // table.
    const struct {
        int type;
        uint32_t expected;
    } cases[] = {
        {0, 0xFF4090E0u}, {1, 0xFFE04060u}, {2, 0xFFE08820u}, {3, 0xFFA0A0A0u}, {4, 0xFFE0C040u},
        {5, 0xFF6FBFB8u}, {6, 0xFF6FBFB8u}, {7, 0xFFB08AE0u}, {8, 0xFFD9B36Bu},
        {9, 0xFF9AA0AAu}, {-1, 0xFF9AA0AAu}, {1000, 0xFF9AA0AAu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(gexLevelColor(c.type), c.expected);
    }
}

TEST_F(ChartPaintTest, PositiveAndNegativeFollowTheTheme)
{
    const struct {
        const char* name;
        int mode;
        uint32_t positive;
        uint32_t negative;
    } cases[] = {
        {"light", 1, 0x801D4ED8u, 0x80B91C1Cu},
        {"dark", 0, 0x803B82F6u, 0x80EF4444u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the colours are asked for, since they follow the mode in force at the call.
        // The alpha handed in, 0x80, comes back as the top byte in both themes.
        setThemeMode(c.mode);
        EXPECT_EQ(skPositiveColor(0x80), c.positive);
        EXPECT_EQ(skNegativeColor(0x80), c.negative);
    }
}

// -- gradient --

// -- axis lines --

// Every case drawn with drawLine and with drawAxisLine must give the same image: the fast
// forms (fills for solid rules, short pieces for dashed ones) must not move a pixel.
TEST_F(ChartPaintTest, AxisLinesDrawTheSamePixelsAsPlainLines)
{
    // dashes points at one of the shared dash patterns and owns nothing; null means a solid line.
    struct Case {
        const char* name;
        QPointF from, to;
        qreal dpr;
        Qt::PenCapStyle cap;
        const QVector<qreal>* dashes;
    };
    // A 1 px line at 20.5 covers pixel row 20 exactly. Many end points are fractional, such as 0.3
    // and 1846.4, because the ends are where a fill could round differently from a line. The last
    // three rows are a square cap, a line off the pixel centre and one drawn backwards, which have
    // to match as well.
    const std::vector<Case> cases = {
        {"rule on a pixel centre", {0.3, 20.5}, {1846.4, 20.5}, 1, Qt::FlatCap, nullptr},
        {"rule from a half pixel", {10.5, 41.5}, {373.5, 41.5}, 1, Qt::FlatCap, nullptr},
        {"rule at ratio 2", {12.25, 20.5}, {900.75, 20.5}, 2, Qt::FlatCap, nullptr},
        {"tall column", {300.5, 3.0}, {300.5, 1070.6}, 1, Qt::FlatCap, nullptr},
        {"tall column at ratio 2", {300.5, 3.3}, {300.5, 530.5}, 2, Qt::FlatCap, nullptr},
        {"dashed rule", {57.7, 500.5}, {1846.0, 500.5}, 1, Qt::FlatCap, &dashEffect3x3()},
        {"dashed rule at ratio 2", {10.3, 200.5}, {950.4, 200.5}, 2, Qt::FlatCap, &dashEffect2x4()},
        {"square cap left to drawLine", {4.0, 30.5}, {600.0, 30.5}, 1, Qt::SquareCap, nullptr},
        {"off a pixel centre", {4.0, 30.3}, {600.0, 30.3}, 1, Qt::FlatCap, nullptr},
        {"right to left", {600.0, 30.5}, {4.2, 30.5}, 1, Qt::FlatCap, nullptr},
    };
    for (const Case& c : cases) {
        // Half transparent on purpose: a pixel painted twice, say where two short pieces overlap,
        // would come out stronger than in the plain line and fail the comparison.
        QPen pen(QColor(200, 120, 40, 0x80), 1);
        // A cosmetic pen stays one device pixel wide, also at ratio 2, where a plain pen of width
        // 1 would cover two.
        pen.setCosmetic(true);
        pen.setCapStyle(c.cap);
        if (c.dashes != nullptr)
            pen.setDashPattern(*c.dashes);
        // The size is in device pixels, so the drawing area stays 1900 x 1080 at either ratio; at
        // 2 the image is 3800 x 2160.
        QImage expected(int(1900 * c.dpr), int(1080 * c.dpr), QImage::Format_RGB32);
        expected.setDevicePixelRatio(c.dpr);
        expected.fill(QColor(10, 20, 30));
        // Copied after the ratio and the fill are set, so both images start out the same.
        QImage actual = expected.copy();
        {
            // The painter ends with its block, so the drawing is finished before the images are
            // compared.
            QPainter painter(&expected);
            painter.setPen(pen);
            painter.drawLine(c.from, c.to);
        }
        {
            QPainter painter(&actual);
            drawAxisLine(painter, c.from, c.to, pen);
        }
        EXPECT_TRUE(actual == expected) << c.name;
    }
}

TEST(VerticalGradient, FadesToTransparentDownwards)
{
    const std::optional<QLinearGradient> gradient = makeVerticalGradient(12, 10, 90, 0xC0336699u);
    // An assertion that stops the test, because the lines below dereference the optional.
    ASSERT_TRUE(gradient.has_value());
    // Both ends share x = 12, which makes the gradient run straight down.
    EXPECT_EQ(gradient->start(), QPointF(12, 10));
    EXPECT_EQ(gradient->finalStop(), QPointF(12, 90));
    EXPECT_EQ(gradient->spread(), QGradient::PadSpread);
    const QGradientStops stops = gradient->stops();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].first, 0.0);
    EXPECT_EQ(stops[0].second.rgba(), 0xC0336699u);
    EXPECT_EQ(stops[1].first, 1.0);
    EXPECT_EQ(stops[1].second.alpha(), 0);
    // The lower stop keeps the colour and loses just its alpha: 0xC0336699 fades to 0x00336699,
    // not to transparent black.
    EXPECT_EQ(stops[1].second.rgb() & 0xFFFFFFu, 0x336699u);
}

TEST(VerticalGradient, NoneUnlessTopAboveBottom)
{
    // Equal edges leave no height to fade over and reversed ones a negative height; both give no
    // gradient.
    EXPECT_FALSE(makeVerticalGradient(0, 50, 50, 0xFFFFFFFFu).has_value());
    EXPECT_FALSE(makeVerticalGradient(0, 60, 50, 0xFFFFFFFFu).has_value());
}

// -- off-screen level marker --

constexpr uint32_t kMarkerColour = 0xFF00C000u;
// Opaque white. The ink helpers take any pixel that differs from it as drawn.
constexpr QRgb kPaper = 0xFFFFFFFFu;

// Leaves a margin inside the 400 x 300 image, 20 px at the sides and 40 px above and below, so
// that something drawn outside the plot still lands on the image and can be seen.
struct MarkerPlot {
    float left = 20, right = 380, top = 40, bottom = 260;
};

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be filled before pixels are compared with
    // the paper.
    image.fill(kPaper);
    return image;
}

QImage drawMarker(const QFont& font, const QString& label, bool above, int stackIndex, const MarkerPlot& plot,
                  int imageWidth = 400)
{
    QImage image = blankImage(imageWidth, 300);
    QPainter painter(&image);
    drawOffscreenLevelMarker(&painter, font, label, 4321.5, kMarkerColour, above, stackIndex, plot.left,
                             plot.right, plot.top, plot.bottom, 2);
    return image;
}

// The dashed line is the row holding most pixels of exactly the marker's colour.
int lineRow(const QImage& image)
{
    // Stays -1 when no pixel has exactly the marker's colour. Blended glyph edges do not match it,
    // and a dashed line across the whole plot outnumbers the solid pixels of a short text in one
    // row. On a tie the upper row wins, as the comparison is strict.
    int bestRow = -1;
    int bestCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == kMarkerColour;
        if (count > bestCount) {
            bestCount = count;
            bestRow = y;
        }
    }
    return bestRow;
}

// Inked columns and rows outside the line row: the text and the arrow.
struct InkExtent {
    // Starts inside out, so the first inked pixel sets all four sides. A right of -1 afterwards
    // means that nothing was drawn, which the tests check before they use the other sides.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
};

// A skipRow of -1 matches no row, so the whole image is searched.
InkExtent inkOutsideRow(const QImage& image, int skipRow)
{
    InkExtent ink;
    for (int y = 0; y < image.height(); ++y) {
        if (y == skipRow)
            continue;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kPaper)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

QFont pointFont(qreal points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

TEST_F(ChartPaintTest, OffscreenMarkerStacksOneTextRowPerIndex)
{
    const MarkerPlot plot;
    const struct {
        const char* name;
        QFont font;
        bool above;
        // The line lies 2 px inside the plot: 40 + 2 = 42 at the top and 260 - 2 = 258 at the
        // bottom.
        int row0;
        // Two steps of 15 px make 30 for a size of 10, and two of 19 make 38 for 14. Markers below
        // the plot stack upwards, hence the minus signs.
        int shift; // further in per two stack steps
    } cases[] = {
        {"above, 10 pt", pointFont(10), true, 42, 30},
        {"below, 10 pt", pointFont(10), false, 258, -30},
        {"above, 10 px", pixelFont(10), true, 42, 30},
        {"below, 14 pt", pointFont(14), false, 258, -38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = lineRow(drawMarker(c.font, QStringLiteral("CW"), c.above, 0, plot));
        const int third = lineRow(drawMarker(c.font, QStringLiteral("CW"), c.above, 2, plot));
        // The first row may be a pixel off through rounding. The distance between two markers is
        // checked exactly.
        EXPECT_NEAR(first, c.row0, 1);
        EXPECT_EQ(third - first, c.shift);
    }
}

TEST_F(ChartPaintTest, OffscreenMarkerTextSitsInsideThePlotLeftOfTheRightEdge)
{
    const MarkerPlot plot;
    for (const bool above : {true, false}) {
        SCOPED_TRACE(above ? "above" : "below");
        const QImage image = drawMarker(pointFont(10), QStringLiteral("Put wall"), above, 1, plot);
        const int row = lineRow(image);
        const InkExtent ink = inkOutsideRow(image, row);
        ASSERT_GE(ink.right, 0) << "no text drawn";
        // Text below the line when the level is above the plot, above it otherwise.
        if (above)
            EXPECT_GT(ink.top, row);
        else
            EXPECT_LT(ink.bottom, row);
        // The text ends 3 px inside the right edge, at 377, and one more pixel is allowed for a
        // smoothed glyph edge.
        EXPECT_LE(ink.right, int(plot.right) - 3 + 1);
        EXPECT_GT(ink.left, int(plot.left));
    }
}

TEST_F(ChartPaintTest, OffscreenMarkerTextStopsAt95Characters)
{
    MarkerPlot plot;
    // The plot and the image are widened so that 95 wide letters fit and the cut comes from the
    // limit, not from the edge.
    plot.right = 1900;
    const QFont font = pointFont(10);
    const QImage image = drawMarker(font, QString(300, QLatin1Char('W')), true, 0, plot, 2000);
    const InkExtent ink = inkOutsideRow(image, lineRow(image));
    // The arrow's left corner is 10 px left of where the kept text starts.
    const qreal kept = QFontMetricsF(font, &image).horizontalAdvance(QString(95, QLatin1Char('W')));
    // The label alone is longer than the limit, so what is kept is 95 letters W and no price. The
    // text ends at 1897, and the ink begins 10 px before its start, with the arrow.
    EXPECT_NEAR(ink.left, plot.right - 3 - kept - 10, 2);
}

TEST_F(ChartPaintTest, OffscreenMarkerDrawsItsTextAndDashedLineInItsColourAtTheRightEdge)
{
    const MarkerPlot plot;
    const QFont font = pointFont(10);
    // Records the text, pens and lines as they are issued. Pixels could show that something was
    // drawn, but not which string or whether the line was one dashed stroke.
    testing_support::RecordingDevice device(QSize(400, 300));
    testing_support::recordPaint(device, [&](QPainter& painter) {
        drawOffscreenLevelMarker(&painter, font, QStringLiteral("CW"), 4321.5, kMarkerColour, true, 0, plot.left,
                                 plot.right, plot.top, plot.bottom, 2);
    });
    // Without a canvas the call returns before touching one.
    drawOffscreenLevelMarker(nullptr, font, QStringLiteral("CW"), 4321.5, kMarkerColour, true, 0, plot.left,
                             plot.right, plot.top, plot.bottom, 2);

    const QColor colour = QColor::fromRgba(kMarkerColour);
    ASSERT_EQ(device.texts().size(), 1u);
    const testing_support::PaintedText& text = device.texts().front();
    EXPECT_EQ(text.text, QStringLiteral("CW 4321.50"));
    EXPECT_EQ(text.pen, colour);
    EXPECT_NEAR(text.right, plot.right - 3, 1) << "right-aligned inside the plot";
    // 40 + 2 + 10 + 1 puts the baseline at 53, give or take a pixel.
    EXPECT_NEAR(text.at.y(), plot.top + 2 + 10 + 1, 1) << "one text row below the line";

    ASSERT_EQ(device.lines().size(), 1u);
    const testing_support::PaintedLine& line = device.lines().front();
    EXPECT_EQ(line.pen, colour);
    EXPECT_TRUE(line.dashed);
    EXPECT_EQ(line.line, QLineF(plot.left, plot.top + 2, plot.right, plot.top + 2));
}

// -- kit text --

TEST_F(ChartPaintTest, QStringTextDrawsAboveItsBaseline)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 14;
    QImage image = blankImage(200, 80);
    {
        QPainter painter(&image);
        drawQStringSk(&painter, QStringLiteral("HH"), 20, 40, font, QColor(Qt::black));
    }
    const InkExtent ink = inkOutsideRow(image, -1);
    ASSERT_GE(ink.right, 0) << "no text drawn";
    // The letter H has no part below the baseline, so with y = 40 the ink may reach row 41 at
    // most, one pixel being left for smoothing.
    EXPECT_LE(ink.bottom, 41);
    // Ink must also reach well above the baseline. Had y been taken as the top of the text, both
    // this and the check before it would fail.
    EXPECT_LT(ink.top, 36);
    EXPECT_GE(ink.left, 19);
}

TEST_F(ChartPaintTest, QStringTextGoesThroughUtf8)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 14;
    // The euro sign takes three bytes in UTF-8 and the accented e two, so a conversion that
    // assumed one byte per character would draw something else.
    const QString text = QStringLiteral("\u20ac 5 \u00e9");
    const QByteArray utf8 = text.toUtf8();
    QImage viaQString = blankImage(200, 60);
    QImage viaUtf8 = blankImage(200, 60);
    {
        QPainter painter(&viaQString);
        drawQStringSk(&painter, text, 10, 30, font, QColor(Qt::black));
    }
    {
        QPainter painter(&viaUtf8);
        drawSkText(&painter, utf8.constData(), 10, 30, font, QColor(Qt::black));
    }
    EXPECT_EQ(viaQString, viaUtf8);
    // Two empty pictures would be equal as well, so this makes sure that text was drawn.
    EXPECT_NE(viaQString, blankImage(200, 60));
}

TEST_F(ChartPaintTest, MeasureTextWidths)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 14;
    // Null and empty text both measure 0, so a caller need not check for them first.
    EXPECT_EQ(measureTextSk(font, nullptr), 0.0f);
    EXPECT_EQ(measureTextSk(font, ""), 0.0f);
    const float one = measureTextSk(font, "W");
    EXPECT_GT(one, 0.0f);
    EXPECT_GT(measureTextSk(font, "WW"), one);
    // The escapes are the three UTF-8 bytes of one euro sign, once and twice. Two signs must be
    // wider than one.
    EXPECT_GT(measureTextSk(font, "\xe2\x82\xac\xe2\x82\xac"), measureTextSk(font, "\xe2\x82\xac"));
}

// -- snapshot caption --

QImage sourceImage(int width, int height, qreal ratio)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(Qt::red));
    image.setDevicePixelRatio(ratio);
    return image;
}

// Ignores alpha, since the source is RGB32 and the stamped picture has an alpha channel.
bool isColour(QRgb pixel, const QColor& colour) { return (pixel & 0xFFFFFFu) == (colour.rgb() & 0xFFFFFFu); }

// Pixels in the footer's column range that are not the background.
int footerInk(const QImage& out, int sourceHeight, int fromX, int toX, const QColor& background)
{
    int count = 0;
    // Starts three rows below the source to pass over the rule, which is at most two rows high in
    // these cases. Otherwise its border colour would count as ink.
    for (int y = sourceHeight + 3; y < out.height(); ++y) {
        for (int x = fromX; x < toX; ++x)
            count += !isColour(out.pixel(x, y), background);
    }
    return count;
}

TEST_F(ChartPaintTest, CaptionAddsFooterScaledByRatio)
{
    const struct {
        const char* name;
        int width, height;
        qreal ratio;
        // Both grow with the ratio from 22 and 1 px: 44 and 2 at ratio 2, 33 and 1 at 1.5, where
        // the rule's 1.5 px come out as one row.
        int footer, rule;
    } cases[] = {
        {"ratio 2", 1000, 600, 2.0, 44, 2},
        {"ratio 1", 300, 200, 1.0, 22, 1},
        {"ratio 1.5", 400, 300, 1.5, 33, 1},
        {"no ratio counts as 1", 300, 200, 0.0, 22, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage source = sourceImage(c.width, c.height, 1.0);
        // With 0 the source keeps the ratio of 1 that sourceImage() gave it, so the last row
        // checks the plain footer once more.
        if (c.ratio > 0)
            source.setDevicePixelRatio(c.ratio);
        const QImage out = stampSnapshotCaption(source, QStringLiteral("AAPL 5m"));
        const qreal expectedRatio = c.ratio > 0 ? c.ratio : 1.0;
        EXPECT_EQ(out.size(), QSize(c.width, c.height + c.footer));
        EXPECT_EQ(out.devicePixelRatio(), expectedRatio);
        EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        // The source keeps its full pixel size at the top.
        EXPECT_TRUE(isColour(out.pixel(0, 0), Qt::red));
        // The last source pixel is still red at its old place, so the picture was neither scaled
        // nor covered by the footer.
        EXPECT_TRUE(isColour(out.pixel(c.width - 1, c.height - 1), Qt::red));
        const UiPalette& palette = uiPalette();
        // The middle column lies between the word on the left and the caption on the right, so the
        // rule and the background can be read there without hitting text.
        const int middle = c.width / 2;
        for (int y = c.height; y < c.height + c.rule; ++y)
            EXPECT_TRUE(isColour(out.pixel(middle, y), palette.border)) << "rule row " << y;
        EXPECT_TRUE(isColour(out.pixel(middle, c.height + c.rule), palette.appBackground));
        EXPECT_TRUE(isColour(out.pixel(middle, out.height() - 1), palette.appBackground));
    }
}

TEST_F(ChartPaintTest, CaptionWordLeftAndCaptionRight)
{
    const struct {
        const char* name;
        QString caption;
        bool rightInk;
    } cases[] = {
        {"with caption", QStringLiteral("AAPL 5m 2026-12-17"), true},
        {"empty caption", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = stampSnapshotCaption(sourceImage(600, 100, 1.0), c.caption);
        const QColor background = uiPalette().appBackground;
        EXPECT_GT(footerInk(out, 100, 0, 150, background), 0) << "product word";
        // Insets of 9 px, less a pixel of antialiased glyph edge.
        EXPECT_EQ(footerInk(out, 100, 0, 8, background), 0) << "left inset";
        // The picture is 600 px wide, so the 9 px inset begins at 591; from 592 on nothing may be
        // drawn.
        EXPECT_EQ(footerInk(out, 100, 592, 600, background), 0) << "right inset";
        // Column ranges split the footer: the word is looked for in 0 to 149 and the caption in
        // 450 to 590. An empty caption must leave the right range blank while the word stays.
        EXPECT_EQ(footerInk(out, 100, 450, 591, background) > 0, c.rightInk) << "caption";
    }
}

TEST_F(ChartPaintTest, CaptionFollowsTheTheme)
{
    setThemeMode(1);
    const QImage out = stampSnapshotCaption(sourceImage(300, 100, 1.0), QString());
    // Fixed values instead of uiPalette(), so the test would notice if palette and footer both
    // stayed dark. At ratio 1 the rule is row 100, right under the source, and the last row is
    // plain background.
    EXPECT_TRUE(isColour(out.pixel(150, out.height() - 1), QColor(0xfa, 0xf8, 0xf5)));
    EXPECT_TRUE(isColour(out.pixel(150, 100), QColor(0xd6, 0xce, 0xc3)));
}

TEST_F(ChartPaintTest, CaptionOfNullImageIsNull)
{
    // There is nothing to stamp, so no picture with just a footer comes back either.
    EXPECT_TRUE(stampSnapshotCaption(QImage(), QStringLiteral("AAPL")).isNull());
}

} // namespace
} // namespace veltrane
