// The rows' backdrop on its own: the rules written straight into the frame's pixels match
// the painter's, the spread lines show only with a spread, and the background leaves the
// layer's copied band alone.
#include "dom/DomHeaderStrip.h"
#include "dom/DomRowsBackdrop.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// Paints the rows' rules and background onto images whose pixels are known beforehand, then
// compares pixels. The rules are drawn once through the painter and once with direct access to the
// image, from the same underlay, so any difference comes from the drawing path. The spread test
// finds the lines by looking for changed pixels along one column. The background test fills over a
// marker colour and probes both sides of each edge.
constexpr int kBackdropW = 640;
constexpr int kBackdropH = 520;

// Every column a colour of its own under the rules, so each rule blends over another pixel.
QImage domBackdropUnderlay()
{
    QImage image(kBackdropW, kBackdropH, QImage::Format_ARGB32_Premultiplied);
    // The colour changes with y as well as x, so a rule one pixel off in either direction blends
    // to a different result. Red wraps, for example: x = 37 gives 259 % 256 = 3.
    for (int y = 0; y < kBackdropH; ++y)
        for (int x = 0; x < kBackdropW; ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 3) % 256, (x + y) % 256, 255));
    return image;
}

QImage domBackdropRules(const DomFrameLayout& layout, const DomFrameScales& scales, bool direct)
{
    QImage image = domBackdropUnderlay();
    QPainter painter(&image);
    // The clip is set on the painter for both paths, so rules written straight into the pixels
    // have to stop at the same edges.
    painter.setClipRect(QRectF(0, layout.rowsTop, kBackdropW, float(layout.rows) * layout.rowH));
    // With a null image the rules go through the painter. Otherwise the pointer names the very
    // image the painter is open on.
    DomRowsBackdrop::paintRules(painter, layout, scales, kBackdropW, direct ? &image : nullptr);
    // Drawing has to be finished before the image is handed back.
    painter.end();
    return image;
}

DomFrameLayout domBackdropLayout()
{
    DomLayoutFlags flags;
    flags.reconTapeOn = true;
    return computeDomFrameLayout(kBackdropW, kBackdropH, flags);
}

TEST(DomRowsBackdropTest, RulesWrittenIntoThePixelsMatchThePaintersRules)
{
    const DomFrameLayout layout = domBackdropLayout();
    // More than two rows keep rows / 2 - 1 from going negative: 3 rows give ask row 0 and bid row
    // 1.
    ASSERT_GT(layout.rows, 2);
    DomFrameScales scales;
    scales.spreadShown = true;
    scales.lastAskRow = layout.rows / 2 - 1;
    scales.firstBidRow = layout.rows / 2;
    const QImage painted = domBackdropRules(layout, scales, false);
    const QImage direct = domBackdropRules(layout, scales, true);
    // Two untouched underlays would match as well, so the comparison below means something only if
    // this holds.
    ASSERT_NE(painted, domBackdropUnderlay()) << "the rules drew something";
    // The assertion ends the test at the first differing pixel, where a plain expectation could
    // report up to 640 * 520 = 332,800 of them.
    for (int y = 0; y < kBackdropH; ++y)
        for (int x = 0; x < kBackdropW; ++x)
            ASSERT_EQ(direct.pixel(x, y), painted.pixel(x, y)) << "at " << x << "," << y;
}

TEST(DomRowsBackdropTest, TheSpreadLinesShowOnlyWithASpread)
{
    const DomFrameLayout layout = domBackdropLayout();
    // spreadShown is left unset while both row numbers are filled in, so the first check shows
    // that the flag decides and not the rows.
    DomFrameScales scales;
    scales.lastAskRow = layout.rows / 2 - 1;
    scales.firstBidRow = layout.rows / 2;
    // Inside the bid column, where no row rule is drawn: the rows the lines changed.
    const int x = int(layout.bid.x + layout.bid.w / 2);
    const QImage under = domBackdropUnderlay();
    const auto changedRows = [&](const QImage& image) {
        std::vector<int> rows;
        for (int y = 0; y < kBackdropH; ++y)
            if (image.pixel(x, y) != under.pixel(x, y))
                rows.push_back(y);
        return rows;
    };
    EXPECT_TRUE(changedRows(domBackdropRules(layout, scales, false)).empty());
    scales.spreadShown = true;
    // The lines enclose both rows: one at the top of the last ask row, the other at the bottom of
    // the first bid row, hence the + 1. With rowsTop 60, 20 px rows and rows 9 and 10, they lie at
    // 240 and 280.
    const int askLine = int(std::floor(float(scales.lastAskRow) * layout.rowH + layout.rowsTop));
    const int bidLine = int(std::floor(float(scales.firstBidRow + 1) * layout.rowH + layout.rowsTop));
    const std::vector<int> changed = changedRows(domBackdropRules(layout, scales, false));
    // An assertion, because the two entries are indexed next. A line that touched two pixel rows
    // would also fail here.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_NEAR(changed[0], askLine, 1);
    EXPECT_NEAR(changed[1], bidLine, 1);
}

TEST(DomRowsBackdropTest, TheBackgroundLeavesTheCopiedBandAndTheStripsAlone)
{
    QImage image(kBackdropW, kBackdropH, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the marker colour has to be filled in before
    // untouched pixels can be recognised.
    image.fill(Qt::magenta);
    const QRect band(100, 200, 300, 50);
    {
        // The inner block ends the painter before any pixel is read.
        QPainter painter(&image);
        DomRowsBackdrop::fillBackground(painter, kBackdropW, kBackdropH, band);
    }
    const QRgb magenta = QColor(Qt::magenta).rgba();
    const QRgb background = QColor::fromRgba(DomPalette::frameBg).rgba();
    EXPECT_EQ(image.pixel(band.center()), magenta);
    EXPECT_EQ(image.pixel(band.topLeft()), magenta);
    // QRect's right() and bottom() are the last pixels inside, here 399 and 249, so the first
    // pixels outside are at 400 and 250.
    EXPECT_EQ(image.pixel(band.bottomRight()), magenta);
    EXPECT_EQ(image.pixel(band.left() - 1, band.top()), background);
    EXPECT_EQ(image.pixel(band.right() + 1, band.bottom()), background);
    EXPECT_EQ(image.pixel(band.left(), band.top() - 1), background);
    EXPECT_EQ(image.pixel(band.left(), band.bottom() + 1), background);
    EXPECT_EQ(image.pixel(5, int(kHeaderStripHeight) - 1), magenta) << "the header strip is drawn whole";
    EXPECT_EQ(image.pixel(5, kBackdropH - 1), magenta) << "so are the tape strip and footer";
    EXPECT_EQ(image.pixel(5, int(kHeaderStripHeight)), background);
}

} // namespace
} // namespace veltrane
