// The delta buckets on their own, painted on an image: the newest four buckets in their
// columns, each cell tinted by its share of its bucket's largest sum.
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "dom/DomVolumeBuckets.h"
#include "dom/LadderPriceKey.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

namespace veltrane {
namespace {

constexpr float kBucketsPitch = 44;
const DomColumnSpan kBucketsColumn{20, 4 * kBucketsPitch};

// The colour a tint over the black test image comes out as.
QRgb bucketsTintOverBlack(uint32_t argb, int alpha)
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::black);
    QPainter painter(&pixel);
    QColor colour = QColor::fromRgba(argb);
    colour.setAlpha(alpha);
    painter.fillRect(QRect(0, 0, 1, 1), colour);
    painter.end();
    return pixel.pixel(0, 0);
}

DomVolumeBucket bucketOf(std::initializer_list<std::pair<double, int>> sums)
{
    DomVolumeBucket bucket;
    for (const auto& [price, sum] : sums) {
        bucket.byPrice.insert(ladderPriceKey(price), sum);
        bucket.volume += std::abs(sum);
    }
    return bucket;
}

TEST(DomVolumeBucketsTest, TheNewestFourBucketsTintTheirCellsByShare)
{
    testing_support::domTestApp();
    DomRowGrid grid = esRowGrid();
    grid.setRowGeometry(30, 12);
    DomPaintSnapshot snapshot;
    snapshot.volumeBuckets = {bucketOf({{4505.0, 50}}), bucketOf({{4500.0, 10}}), bucketOf({{4500.0, 20}}),
                              bucketOf({{4500.0, 30}})};
    // The open bucket is the newest: heaviest at 4500, a fifth of that a row down, half two rows down.
    snapshot.openBucket = bucketOf({{4500.0, -100}, {4499.75, 20}, {4499.5, 50}}).byPrice;
    snapshot.openBucketVolume = 170;

    QImage image(400, 900, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        DomVolumeBuckets::paint(painter, grid, kBucketsColumn, snapshot);
    }
    // Right of a cell's number, inside its tint.
    const auto cellPixel = [&](int column, double price) {
        const int row = grid.rowForPrice(price);
        EXPECT_GE(row, 0) << price;
        const float x = kBucketsColumn.x + kBucketsPitch * float(column) + 40;
        return image.pixel(int(x), int(grid.rowsTop() + float(row) * grid.rowHeight() + 3));
    };
    const QRgb high = bucketsTintOverBlack(DomPalette::bucketHeatHigh, 230);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(cellPixel(column, 4500.0), high) << "closed bucket in column " << column;
    EXPECT_EQ(cellPixel(3, 4500.0), high) << "the open bucket, by the size of its sum";
    EXPECT_EQ(cellPixel(3, 4499.75), bucketsTintOverBlack(DomPalette::bucketHeatLow, 150));
    EXPECT_EQ(cellPixel(3, 4499.5), bucketsTintOverBlack(DomPalette::bucketHeatMid, 195));
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(cellPixel(column, 4505.0), qRgb(0, 0, 0)) << "the oldest bucket gave way, column " << column;
}

} // namespace
} // namespace veltrane
