// The footer's book totals on their own: the sums and the bid's share, and the ratio bar
// split at that share.
#include "dom/DomBookTotalsLine.h"
#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Each pair is the bid peak and the ask peak of one row, in that order. The other fields keep
// their defaults.
std::vector<DomRow> domTotalsRows(std::initializer_list<std::pair<uint32_t, uint32_t>> peaks)
{
    std::vector<DomRow> rows;
    for (const auto& [bid, ask] : peaks) {
        DomRow row;
        row.bidPeak = bid;
        row.askPeak = ask;
        rows.push_back(row);
    }
    return rows;
}

TEST(DomBookTotalsLineTest, SumsThePeaksAndTheBidsShare)
{
    // The share is in percent: bids 20 + 10 + 0 = 30, asks 0 + 4 + 6 = 10, and 30 of 40 is 75. A
    // total of zero has no share to compute and reads 50, whether there are no rows or only empty
    // ones.
    struct Case {
        const char* name;
        std::vector<DomRow> rows;
        uint64_t bids;
        uint64_t asks;
        double share;
    };
    const Case cases[] = {
        {"no rows read an even split", {}, 0, 0, 50},
        {"empty rows too", domTotalsRows({{0, 0}, {0, 0}}), 0, 0, 50},
        {"three bids to one ask", domTotalsRows({{20, 0}, {10, 4}, {0, 6}}), 30, 10, 75},
        {"asks alone", domTotalsRows({{0, 7}}), 0, 7, 0},
    };
    for (const Case& c : cases) {
        const DomBookTotals totals = DomBookTotalsLine::of(c.rows);
        EXPECT_EQ(totals.bids, c.bids) << c.name;
        EXPECT_EQ(totals.asks, c.asks) << c.name;
        EXPECT_DOUBLE_EQ(totals.bidShare, c.share) << c.name;
    }
}

TEST(DomBookTotalsLineTest, TheBarSplitsAtTheBidsShare)
{
    testing_support::domTestApp();
    constexpr int kW = 900;
    constexpr int kH = 200;
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    LadderTextImages images;
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        DomBookTotalsLine::paint(painter, domTotalsRows({{30, 10}}), kW, kH, images);
    }
    // From the bar's right end leftward: the asks' part, then the bids' up to its start.
    const int y = kH - 9;
    // The walk begins 11 pixels in from the right edge and stops at the first black pixel, which
    // is the untouched background. A pixel with more green than red counts for the bids, any other
    // for the asks.
    int sell = 0;
    int buy = 0;
    for (int x = kW - 11; x >= 0; --x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel == QColor(Qt::black))
            break;
        (pixel.green() > pixel.red() ? buy : sell) += 1;
    }
    // Keeps the division below from running on an empty bar. It also makes the tolerance
    // meaningful: on 61 pixels, one pixel of rounding is about 0.016, still under 0.02.
    ASSERT_GT(buy + sell, 60);
    EXPECT_NEAR(double(buy) / double(buy + sell), 0.75, 0.02);
}

} // namespace
} // namespace veltrane
