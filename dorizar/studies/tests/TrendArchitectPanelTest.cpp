// The Redav Uravizara side panel: its rows from a read-out, and offscreen renders of the
// panel inside plot areas of several sizes.
#include "studies/TrendArchitectPanel.h"

#include "ui/SkiaText.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace veltrane {
namespace {

using studies::PanelRow;
using studies::TrendPanelState;

void trendPanelApp()
{
    // Qt allows one application object per process, and fonts need it. Helpers and tests can call
    // this as often as they like; the first call creates the object.
    if (QCoreApplication::instance() != nullptr)
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so they must be
    // static and not locals of this call.
    static int argc = 1;
    static char name[] = "dorizar_studies_tests";
    static char* argv[] = {name, nullptr};
    // The platform plugin is picked when the application is constructed, so the variable has to be
    // set before that. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// An opaque grey in ARGB order, the form in which QImage::pixel returns colours, so untouched
// pixels can be counted by equality.
constexpr uint32_t kPanelTestGround = 0xFF202020;

TrendPanelState readyPanelState()
{
    TrendPanelState state;
    state.ready = true;
    // The lengths agree with what they are measured against: lookback with base, fast rail with
    // reference, chosen length with base. A case can then show an adjustment by changing a single
    // field.
    state.baseLength = 40;
    state.effectiveLookback = 40;
    state.fastRailLength = 10;
    state.slowRailLength = 20;
    state.railReference = 10;
    state.testLengthLow = 20;
    state.scaledBase = 40;
    state.testLengthHigh = 60;
    state.chosenLength = 40;
    // 50 after 40 reads as rising and far from both extremes, so a case that sets just stochK to
    // 85 gets "Rising & OB".
    state.stochK = 50;
    state.stochKPrev = 40;
    state.momentum = 50;
    state.efficiency = 0.5;
    return state;
}

// The drawn pixels together with the rectangle that the draw call reported, so that a test can
// check one against the other.
struct PanelRender {
    QImage image;
    QRectF rect;
};

// The image can be larger than the plot, which leaves room to notice pixels drawn outside it. The
// plot rectangle is given in image coordinates.
PanelRender renderTrendPanel(const TrendPanelState& state, QRectF plot, QSize size = QSize(500, 700))
{
    trendPanelApp();
    PanelRender render{QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
    render.image.fill(QColor::fromRgba(kPanelTestGround));
    QPainter painter(&render.image);
    render.rect = studies::drawTrendArchitectPanel(&painter, defaultChartTheme(), monoTypeface(), float(plot.left()),
                                                   float(plot.top()), float(plot.width()), float(plot.height()), state);
    return render;
}

int countPanelPixels(const QImage& image, uint32_t argb, QRect area)
{
    int count = 0;
    // Clipping keeps pixel() within the image. An area that misses the image becomes empty, with
    // its bottom above its top, and counts 0.
    area = area.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == argb ? 1 : 0;
    }
    return count;
}

// The row height the panel lays out with: its font's line spacing + 3, at least 15.
float panelRowHeight()
{
    // Font metrics need the application object, and a test may ask for the row height before it
    // has rendered anything.
    trendPanelApp();
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 11.0f;
    return std::max(float(QFontMetricsF(toQFont(font)).lineSpacing()) + 3.0f, 15.0f);
}

// Finds the first row whose text equals the label, or null if there is none. The pointer refers
// into the given vector, so it is valid just while that vector lives unchanged.
const PanelRow* findPanelRow(const std::vector<PanelRow>& rows, const std::string& label)
{
    for (const PanelRow& row : rows) {
        if (row.text == label)
            return &row;
    }
    return nullptr;
}

TEST(TrendArchitectPanelTest, RowsTurnTheReadOutIntoWordsAndColours)
{
    const ChartTheme& theme = defaultChartTheme();
    // The softer colours are the theme's up and down colours blended into the panel background.
    // Deriving them here ties the expectations to the theme and not to fixed numbers.
    const uint32_t mutedBullish = blendThemeColors(theme.up, theme.bgPanel);
    const uint32_t mutedBearish = blendThemeColors(theme.down, theme.bgPanel);
    // A row names one change to the ready state and the label, value and colour that must follow.
    // The 79.6 case separates display from decision: the text is rounded to 80%, while the colour
    // is chosen from the unrounded figure, which is still below 80.
    const struct {
        const char* name;
        std::function<void(TrendPanelState&)> change;
        const char* label;
        const char* value;
        uint32_t color;
    } cases[] = {
        {"bullish bias", [](TrendPanelState& s) { s.immediateBull = true; }, "Immediate Bias", "Bullish", theme.up},
        {"bearish long term", [](TrendPanelState&) {}, "Long Term", "Bearish", theme.down},
        {"79.6 reads 80 but is coloured below 80", [](TrendPanelState& s) { s.deltaStrength = 79.6; },
         "Delta Strength", "80%", theme.up},
        {"80 is emphasised", [](TrendPanelState& s) { s.deltaStrength = 80; }, "Delta Strength", "80%", theme.fg},
        {"weak delta", [](TrendPanelState& s) { s.deltaStrength = 12; }, "Delta Strength", "12%", mutedBearish},
        {"overbought and rising", [](TrendPanelState& s) { s.stochK = 85; }, "Momentum State", "Rising & OB",
         theme.down},
        {"oversold and falling",
         [](TrendPanelState& s) {
             s.stochK = 15;
             // An oscillator equal to its previous value counts as falling, not as rising.
             s.stochKPrev = 15;
         },
         "Momentum State", "Falling & OS", theme.up},
        {"near oversold", [](TrendPanelState& s) { s.momentum = 30; }, "Volatility Range", "Near Oversold",
         mutedBullish},
        {"very noisy", [](TrendPanelState& s) { s.efficiency = 0.1; }, "Trend Efficiency", "Very Noisy", theme.down},
        {"both regimes: bull first",
         [](TrendPanelState& s) {
             s.bullRegime = true;
             s.bearRegime = true;
         },
         "Regime State", "Bull Regime", theme.up},
        {"strong alignment", [](TrendPanelState& s) { s.bearAlignment = 0.8; }, "Trend Alignment", "Strong",
         theme.fg},
        {"moderate alignment under the threshold", [](TrendPanelState& s) { s.bullAlignment = 0.6; },
         "Trend Alignment", "Moderate", theme.fgMuted},
        {"mean reverting", [](TrendPanelState& s) { s.hurst = 0.4; }, "Market Character", "Mean Reverting",
         theme.down},
        {"decelerating while rising",
         [](TrendPanelState& s) {
             s.trendAcceleration = -0.01;
             s.longRising = true;
         },
         "Trend Momentum", "Decelerating", mutedBearish},
        {"fixed mode", [](TrendPanelState& s) { s.adaptive = false; }, "Mode", "Fixed", theme.fgMuted},
        {"longer lookback", [](TrendPanelState& s) { s.effectiveLookback = 55; }, "Eff. Lookback", "55", theme.fg},
        {"scaled rails", [](TrendPanelState& s) { s.fastRailLength = 15; }, "Eff. Rails (a/s)", "15 / 20", theme.fg},
        {"disabled optimizer", [](TrendPanelState& s) { s.autoOptimize = false; }, "Status", "Disabled",
         theme.fgMuted},
        {"still shows the candidates", [](TrendPanelState& s) { s.autoOptimize = false; }, "Test Lengths",
         "20 / 40 / 60", theme.fgMuted},
        {"warming up", [](TrendPanelState&) {}, "Status", "Warming Up", mutedBullish},
        {"scores with the short one leading",
         [](TrendPanelState& s) {
             // The score is what gets printed, with two decimals; the weight set next to it does
             // not appear in the text.
             s.scoreShort = 2.5;
             s.weightShort = 3;
         },
         "Scores (S/M/L)", "2.50 / 0.00 / 0.00", mutedBullish},
        {"a longer pick", [](TrendPanelState& s) { s.chosenLength = 45; }, "Length Adjustment", "+5", theme.fg},
        {"the base kept", [](TrendPanelState&) {}, "Length Adjustment", "0", theme.fgMuted},
        {"a shorter pick", [](TrendPanelState& s) { s.chosenLength = 35; }, "Length Adjustment", "-5", mutedBullish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state per case keeps the change of one row out of the next.
        TrendPanelState state = readyPanelState();
        c.change(state);
        const std::vector<PanelRow> rows = studies::trendPanelRows(state, theme);
        // Five titles and nineteen value rows, whatever the state: a disabled or warming-up
        // optimizer changes words and colours but removes no row. The layout test further down
        // counts on the same 24.
        ASSERT_EQ(rows.size(), 24u);
        const PanelRow* row = findPanelRow(rows, c.label);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value, c.value);
        EXPECT_EQ(row->color, c.color);
    }

    const std::vector<PanelRow> rows = studies::trendPanelRows(readyPanelState(), theme);
    std::vector<std::string> titles;
    for (const PanelRow& row : rows) {
        if (row.isHeader)
            titles.push_back(row.text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"TREND STATE", "MOMENTUM & QUALITY", "TREND REGIME", "PRISM ADAPTIVE",
                                                "AUTO-OPTIMIZER"}));
}

TEST(TrendArchitectPanelTest, NothingIsDrawnBeforeTheStateIsReady)
{
    TrendPanelState state = readyPanelState();
    // Everything else stays filled in, so this flag alone must be what stops the drawing.
    state.ready = false;
    const PanelRender render = renderTrendPanel(state, QRectF(0, 30, 400, 600));
    EXPECT_TRUE(render.rect.isNull());
    EXPECT_EQ(countPanelPixels(render.image, kPanelTestGround, render.image.rect()), 500 * 700) << "the image is untouched";

    // A missing painter gives an empty rectangle even though the state is ready.
    EXPECT_TRUE(studies::drawTrendArchitectPanel(nullptr, defaultChartTheme(), monoTypeface(), 0, 0, 400, 600,
                                                 readyPanelState())
                    .isNull());
}

TEST(TrendArchitectPanelTest, TheRenderShowsTheTitlesAndTheRightAlignedValues)
{
    const ChartTheme& theme = defaultChartTheme();
    TrendPanelState bull = readyPanelState();
    bull.immediateBull = true;
    const PanelRender shown = renderTrendPanel(bull, QRectF(10, 30, 480, 660));
    ASSERT_FALSE(shown.rect.isNull());
    // The panel sits 6 px inside the plot's top left corner: 10 + 6 and 30 + 6.
    EXPECT_EQ(shown.rect.topLeft(), QPointF(16, 36));
    const QRect inside = shown.rect.toRect();
    // Pixels read back from an opaque area have full alpha, so the theme colour gets it too before
    // the comparison.
    EXPECT_GT(countPanelPixels(shown.image, 0xFF000000u | theme.bgPanel, inside), inside.width() * inside.height() / 2)
        << "an opaque panel";
    EXPECT_EQ(countPanelPixels(shown.image, 0xFF000000u | theme.bgPanel, shown.image.rect()),
              countPanelPixels(shown.image, 0xFF000000u | theme.bgPanel, inside))
        << "nothing outside its rectangle";

    // "TREND STATE" in the first band, in the accent colour.
    const float rowHeight = panelRowHeight();
    // The first row starts 6 px below the panel's top edge, after the inner margin.
    const QRect firstBand(inside.left(), inside.top() + 6, inside.width(), int(rowHeight));
    // Smoothed glyph edges blend with the background and do not match exactly, so a modest minimum
    // of pure accent pixels is asked for and not a precise count.
    EXPECT_GT(countPanelPixels(shown.image, theme.accent, firstBand), 10);

    // Only the "Bullish"/"Bearish" text of the second row changes with the bias.
    TrendPanelState bear = bull;
    bear.immediateBull = false;
    const PanelRender other = renderTrendPanel(bear, QRectF(10, 30, 480, 660));
    // Starts as a null rectangle; uniting it with each differing pixel grows it into the bounding
    // box of all that changed between the two renders.
    QRect changed;
    for (int y = 0; y < shown.image.height(); ++y) {
        for (int x = 0; x < shown.image.width(); ++x) {
            if (shown.image.pixel(x, y) != other.image.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(changed.isEmpty());
    const float secondRowTop = float(inside.top()) + 6 + rowHeight;
    // One pixel of slack above and below allows for the rounding of fractional row positions.
    EXPECT_GE(changed.top(), int(secondRowTop) - 1);
    EXPECT_LE(changed.bottom(), int(secondRowTop + rowHeight) + 1);
    const int valueEnd = int(std::lround(shown.rect.right() - 8));
    // QRect::right() is the last changed column, while the end of the value is an edge, so 1 is
    // added before comparing. The slack of 2 covers the space that the last glyph may leave at its
    // side.
    EXPECT_LE(std::abs(changed.right() + 1 - valueEnd), 2) << "the value ends 8 px inside the right edge";
    EXPECT_GT(countPanelPixels(shown.image, theme.up, changed), 0);
    EXPECT_GT(countPanelPixels(other.image, theme.down, changed), 0);
}

TEST(TrendArchitectPanelTest, AShortPlotKeepsWholeSectionsOnly)
{
    const float y = panelRowHeight();
    // 12 is the 6 px margin at top and bottom, followed by 24 rows and a gap of 4 between
    // neighbouring sections: five sections have four gaps.
    const float fullHeight = 12 + 24 * y + 4 * 4;
    // The rows fit while the height without the bottom margin stays within plot - 12.
    const float firstSection = 12 + 5 * y;
    // Room for the gap and the title of the second section but for no row below it. The title is
    // then given up together with its gap, and the panel falls back to the first section.
    const float withLoneTitle = firstSection + y + 4;
    const struct {
        const char* name;
        float plotHeight;
        float expected;
    } cases[] = {
        {"everything fits", fullHeight + 6, fullHeight},
        {"one pixel short drops the last row", fullHeight + 5, fullHeight - y},
        {"a title is never the last row", withLoneTitle + 6, firstSection},
        {"the first section exactly", firstSection + 6, firstSection},
        {"a tiny plot still allows 60", 20, 12 + std::floor((60 - 6) / y) * y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelRender render = renderTrendPanel(readyPanelState(), QRectF(0, 0, 400, c.plotHeight), QSize(500, 900));
        EXPECT_FLOAT_EQ(float(render.rect.height()), c.expected);
    }
}

TEST(TrendArchitectPanelTest, TheWidthIsTheContentsAtMostAndNeverBelow120)
{
    // The minimum wins over the plot: a panel in a plot 50 wide is still 120 wide and reaches past
    // it.
    const PanelRender narrow = renderTrendPanel(readyPanelState(), QRectF(0, 0, 50, 600));
    EXPECT_FLOAT_EQ(float(narrow.rect.width()), 120.0f);
    const PanelRender wide = renderTrendPanel(readyPanelState(), QRectF(0, 0, 1000, 600), QSize(1100, 700));
    const PanelRender wider = renderTrendPanel(readyPanelState(), QRectF(0, 0, 3000, 600), QSize(3100, 700));
    EXPECT_FLOAT_EQ(float(wide.rect.width()), float(wider.rect.width())) << "it does not grow past its content";
    // The contents take at least 190, with 8 px of padding on either side. The upper limit in the
    // next line is the plot width of 1000 less a 6 px margin on both sides, so the contents and
    // not the plot decide.
    EXPECT_GE(wide.rect.width(), 190 + 16);
    EXPECT_LT(wide.rect.width(), 988);
}

// A chart keeps the panel as an image of the panel's own size, laid out before it is drawn:
// the rectangle known beforehand is the one the draw covers, and the panel drawn into that
// rectangle alone is, pixel for pixel, the panel drawn over the whole plot.
TEST(TrendArchitectPanelTest, ItsRectangleIsKnownBeforeTheDrawAndHoldsAllOfIt)
{
    // The rectangle is measured from the font before any painter exists, so the application has to
    // be there first.
    trendPanelApp();
    const struct {
        const char* name;
        QSizeF plot;
        qreal dpr;
    } cases[] = {
        {"a tall plot", {400, 700}, 1.0},
        {"a short plot drops sections", {400, 140}, 1.0},
        {"narrower than the panel", {50, 600}, 1.0},
        {"at twice the pixels", {400, 700}, 2.0},
        {"at one and a half", {333, 401}, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float width = float(c.plot.width());
        const float height = float(c.plot.height());
        const QRectF known = studies::trendArchitectPanelRect(defaultChartTheme(), monoTypeface(), 0, 0, width, height,
                                                              readyPanelState());

        // Rounded up, so that a plot ending in part of a device pixel keeps that pixel: 333 x 1.5
        // = 499.5 needs 500 columns.
        const QRect plotDevice(0, 0, int(std::ceil(width * c.dpr)), int(std::ceil(height * c.dpr)));
        QImage whole(plotDevice.size(), QImage::Format_ARGB32_Premultiplied);
        // From here on the painter takes logical units and scales them itself, so the draw call
        // gets the same width and height at any ratio.
        whole.setDevicePixelRatio(c.dpr);
        whole.fill(Qt::transparent);
        QPainter wholePainter(&whole);
        const QRectF drawn = studies::drawTrendArchitectPanel(&wholePainter, defaultChartTheme(), monoTypeface(), 0, 0,
                                                              width, height, readyPanelState());
        // Painting has to be finished before the image is read.
        wholePainter.end();
        EXPECT_EQ(known, drawn);

        // The logical rectangle is widened outwards to whole device pixels, down at the left and
        // top and up at the right and bottom. The second corner is inclusive, hence the -1.
        // Clipping to the plot matters for the 50 px case, where the panel is wider than its plot.
        const QRect device = QRect(QPoint(int(std::floor(drawn.left() * c.dpr)), int(std::floor(drawn.top() * c.dpr))),
                                   QPoint(int(std::ceil(drawn.right() * c.dpr)) - 1,
                                          int(std::ceil(drawn.bottom() * c.dpr)) - 1))
                                 .intersected(plotDevice);
        ASSERT_FALSE(device.isEmpty());
        QImage panel(device.size(), QImage::Format_ARGB32_Premultiplied);
        panel.setDevicePixelRatio(c.dpr);
        panel.fill(Qt::transparent);
        QPainter panelPainter(&panel);
        // The shift is a whole number of device pixels, expressed in logical units: at a ratio of
        // 1.5 a left edge of 9 moves by 6. A fractional device shift would smooth glyph edges
        // differently, and the images would no longer match pixel for pixel.
        panelPainter.translate(-device.left() / c.dpr, -device.top() / c.dpr);
        studies::drawTrendArchitectPanel(&panelPainter, defaultChartTheme(), monoTypeface(), 0, 0, width, height,
                                         readyPanelState());
        panelPainter.end();
        // copy() works in device pixels, as does the rectangle computed above.
        const QImage cut = whole.copy(device);
        EXPECT_EQ(panel.size(), cut.size());
        // Both sides are converted from premultiplied to plain ARGB, so the comparison is made on
        // the same unpremultiplied colours.
        EXPECT_TRUE(panel.convertToFormat(QImage::Format_ARGB32) == cut.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(TrendArchitectPanelTest, ItsRectangleIsEmptyBeforeTheStateIsReady)
{
    // A default-constructed state is not ready. The measuring function must then agree with the
    // draw call, which returns an empty rectangle for such a state too.
    trendPanelApp();
    EXPECT_TRUE(studies::trendArchitectPanelRect(defaultChartTheme(), monoTypeface(), 0, 0, 400, 600, TrendPanelState{})
                    .isNull());
}

} // namespace
} // namespace veltrane
