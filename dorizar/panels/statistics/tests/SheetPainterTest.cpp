/*
 * Tests the painter of a table sheet by drawing into an image and then checking row rectangles and
 * counting pixels of exact palette colours. A canvas owns the image and passes a spec, a hero band
 * and rows to drawSheet, which fills the rectangles and returns the bottom of the last row.
 * Progress and duration together give the elapsed time of the reveal, so a test picks a moment
 * without waiting. Positions are worked out from the top y of 22 that the canvas passes.
 */
#include "panels/statistics/SheetPainter.h"

#include "StatisticsTestSupport.h"
#include "ui/UiPalette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::statisticsTestApp;

SheetSpec networkSpec()
{
    SheetSpec spec;
    // The widths add up to 106 px. Each row from sheetRows brings three cells in this same order,
    // so a column added here needs a cell there.
    spec.extraColumns = {{QStringLiteral("BETA"), 42}, {QStringLiteral("R2"), 38}, {QStringLiteral("N"), 26}};
    return spec;
}

std::vector<SheetRow> sheetRows(int count)
{
    std::vector<SheetRow> rows;
    for (int i = 0; i < count; ++i) {
        SheetRow row;
        row.symbol = QStringLiteral("S%1").arg(i);
        row.group = QStringLiteral("Index");
        // Even rows are positive and odd rows negative. A sheet of one row therefore shows only
        // the positive sign, which the colour counts below rely on.
        row.value = i % 2 ? -0.07 : 0.53;
        row.valueText = i % 2 ? QStringLiteral("-0.07") : QStringLiteral("+0.53");
        row.barValue = row.value;
        row.history = {0.1, 0.3, 0.2, 0.5};
        row.cells = {QStringLiteral("+0.90"), QStringLiteral("0.28"), QStringLiteral("21")};
        row.key = i;
        rows.push_back(row);
    }
    return rows;
}

struct Canvas {
    // The application is declared before the image, so it is ready before anything is drawn;
    // painting text needs it.
    explicit Canvas(int width = 560, int height = 340) : image(width, height, QImage::Format_ARGB32)
    {
        image.fill(Qt::black);
    }
    int draw(const SheetHero& hero, const std::vector<SheetRow>& rows, double progress, double duration,
             std::vector<QRectF>* rects, const SheetSpec& spec = networkSpec())
    {
        // The painter is local, so it has finished with the image before a test reads pixels.
        QPainter painter(&image);
        return drawSheet(painter, image.rect(), 22, spec, hero, rows, progress, duration, -1, rects);
    }
    int coloured(const QRect& area, const QColor& color) const
    {
        int count = 0;
        // QRect's right and bottom are the last pixels inside, hence the inclusive bounds. Only
        // exact matches count, so blended edge pixels are left out.
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                count += image.pixelColor(x, y).rgb() == color.rgb();
        return count;
    }
    QApplication* app = statisticsTestApp();
    QImage image;
};

TEST(SheetPainterTest, ColumnsShareTheFlexibleWidth)
{
    const SheetColumns columns = sheetColumns(networkSpec(), 560);
    // Bar and history take 105 + 173 = 278 px, which leaves 282 for the other columns.
    EXPECT_EQ(columns.bar, 105);
    EXPECT_EQ(columns.history, 173);
    // That is more than this whole sheet has, yet both columns keep a usable width instead of
    // shrinking to zero or below.
    const SheetColumns narrow = sheetColumns(networkSpec(), 200);
    EXPECT_EQ(narrow.bar, 52);
    EXPECT_EQ(narrow.history, 70);
}

TEST(SheetPainterTest, RowHeightsAreBoundedAndRowsThatDoNotFitAreLeftOut)
{
    struct Case {
        const char* name;
        int rows;
        int drawn;
        double height;
    };
    // Without hero or title the captions sit at the top y (22) and the rows at 36.
    const Case cases[] = {
        {"few rows are 34 px at most", 3, 3, 34},
        {"many rows are 15 px at least", 40, 19, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        // Starts with a stale rectangle: the size check below fails if drawSheet appends to the
        // list instead of replacing it.
        std::vector<QRectF> rects{QRectF(1, 1, 1, 1)};
        const int bottom = canvas.draw({}, sheetRows(c.rows), 1.0, 1000, &rects);
        ASSERT_EQ(static_cast<int>(rects.size()), c.drawn);
        EXPECT_EQ(rects.front().top(), 36);
        EXPECT_EQ(rects.front().height(), c.height);
        // Rows may use 36 to 321, which is 285 px. Forty rows would get 7 px each, so they are
        // held at 15 and 285 / 15 = 19 fit. Three rows would get 95 each and are held at 34.
        EXPECT_LE(rects.back().bottom(), 340 - 19);
        EXPECT_EQ(bottom, static_cast<int>(rects.back().top() + c.height));
    }
}

TEST(SheetPainterTest, HeroAndTitleBandsPushTheRowsDown)
{
    Canvas canvas;
    SheetHero hero;
    hero.title = QStringLiteral("MARKET COUPLING");
    hero.valueText = QStringLiteral("0.41");
    hero.series = {0.3, 0.35, 0.41};
    SheetSpec spec = networkSpec();
    spec.title = QStringLiteral("VS ES");
    std::vector<QRectF> rects;
    canvas.draw(hero, sheetRows(2), 1.0, 1000, &rects, spec);
    // front() on an empty list is undefined, so the test stops here if no row was placed.
    ASSERT_FALSE(rects.empty());
    // 22 + hero 15 + 34 + 4, title 15, captions 14.
    EXPECT_EQ(rects.front().top(), 22 + 53 + 15 + 14);
    // The hero's sparkline is drawn in the accent colour.
    EXPECT_GT(canvas.coloured(QRect(340, 37, 200, 34), uiPalette().accent), 0);
}

TEST(SheetPainterTest, ARowStaysBlankUntilItsRevealStartsButKeepsItsPlace)
{
    const QColor blue = uiPalette().positive;
    const auto valueAndBarPixels = [&](double progress) {
        Canvas canvas;
        std::vector<QRectF> rects;
        // 200 ms of 1000: row 0 starts only at 253 ms.
        canvas.draw({}, sheetRows(1), progress, 1000, &rects);
        // The rectangle is reported even while the row is blank, so the layout does not jump as
        // rows appear.
        EXPECT_EQ(rects.size(), 1u);
        return canvas.coloured(rects.front().toRect(), blue);
    };
    // At 600 ms the row, which takes 300 ms from its start at 253, is complete.
    EXPECT_EQ(valueAndBarPixels(0.2), 0);
    EXPECT_GT(valueAndBarPixels(0.6), 0) << "complete 553 ms after the start";
}

TEST(SheetPainterTest, MutedRowsDrawNoSignedBarAndGreyValues)
{
    Canvas plain;
    Canvas muted;
    std::vector<SheetRow> rows = sheetRows(1);
    std::vector<QRectF> rects;
    plain.draw({}, rows, 1.0, 1000, &rects);
    rows.front().muted = true;
    // Both canvases have the same size and row count, so the rectangle from this draw also fits
    // the plain one.
    muted.draw({}, rows, 1.0, 1000, &rects);
    // Symbol to bar columns; the history's end dot keeps its colour.
    const QRect row = rects.front().toRect().adjusted(0, 0, -(560 - 265), 0);
    EXPECT_GT(plain.coloured(row, uiPalette().positive), 0);
    EXPECT_EQ(muted.coloured(row, uiPalette().positive), 0);
}

TEST(SheetPainterTest, SparklineNeedsTwoPointsAWidthAndASpan)
{
    struct Case {
        const char* name;
        std::vector<double> series;
        QRectF rect;
        double low;
        double high;
        bool drawn;
    };
    // The span comes from low and high, not from the series. Equal bounds would mean dividing by
    // zero, while a constant 0.5 between 0.3 and 0.7 is a valid line at half height.
    const Case cases[] = {
        {"one value", {0.5}, QRectF(10, 10, 100, 30), 0, 1, false},
        {"too narrow", {0.2, 0.5}, QRectF(10, 10, 5, 30), 0, 1, false},
        {"no span", {0.2, 0.5}, QRectF(10, 10, 100, 30), 1, 1, false},
        {"a flat line in a span", {0.5, 0.5, 0.5}, QRectF(10, 10, 100, 30), 0.3, 0.7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(140, 60);
        {
            // The inner block ends the painter before the pixels are counted.
            QPainter painter(&canvas.image);
            drawRevealSparkline(painter, c.rect, c.series, c.low, c.high, 1.0, Qt::white, Qt::green, Qt::red, true);
        }
        // The canvas has 8400 pixels, all black at first; fewer black ones mean that something was
        // drawn.
        EXPECT_EQ(canvas.coloured(canvas.image.rect(), Qt::black) < 140 * 60, c.drawn);
    }
}

} // namespace
} // namespace veltrane
