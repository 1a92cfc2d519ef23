// The resting-size brackets on their own, painted on an image: round the three rows of each
// side's densest stack, in that side's colour, and only for a stack that reaches its size.
#include "dom/DomRestingClusters.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace veltrane {
namespace {

// The painter and the corner check share this geometry: row r starts at 30 + 12 * r.
constexpr float kClustersRowsTop = 30;
constexpr float kClustersRowHeight = 12;
const DomColumnSpan kClustersBidColumn{100, 60};
const DomColumnSpan kClustersAskColumn{200, 60};

// Whether all four corners of the bracket round rows centre - 1 .. centre + 1 of the column
// hold the colour.
bool clustersBracketAt(const QImage& image, const DomColumnSpan& column, int centre, uint32_t argb)
{
    // For centre 7 the bracket runs from y 102, where row 6 starts, to 137, the last pixel of row
    // 8: row 9 starts at 138. At the sides the corners are looked for just inside the column's
    // edges.
    const int top = int(kClustersRowsTop + (centre - 1) * kClustersRowHeight);
    const int bottom = int(kClustersRowsTop + (centre + 2) * kClustersRowHeight) - 1;
    const int left = int(column.x) + 1;
    const int right = int(column.right()) - 2;
    for (const QPoint& corner : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)})
        if (image.pixel(corner) != argb)
            return false;
    return true;
}

// Searches the whole image, so a bracket drawn in the wrong place is found too.
int clustersPixelsOf(const QImage& image, uint32_t argb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == argb ? 1 : 0;
    return n;
}

TEST(DomRestingClustersPaintTest, BracketsEachSidesDensestStackThatReachesItsSize)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bids;
        std::vector<uint32_t> asks;
        double bidThreshold;
        double askThreshold;
        int bidCentre; // -1: no bracket of the side
        int askCentre;
    };
    // Both lists of a case must be equally long, since the rows are sized by the bids and read the
    // asks at the same index. Asks of 30 total 90, the most on their side, but stay below the
    // threshold of 50 and get no bracket. The last case puts the stack at centre 8, the lowest a
    // window of three fits in ten rows.
    const Case cases[] = {
        {"a stack on each side", {5, 5, 5, 5, 5, 5, 400, 400, 400, 5}, {300, 300, 300, 5, 5, 5, 5, 5, 5, 5}, 50, 50, 7, 1},
        {"the asks below their size", {5, 5, 5, 5, 5, 5, 400, 400, 400, 5}, {30, 30, 30, 5, 5, 5, 5, 5, 5, 5}, 50, 50, 7,
         -1},
        {"an empty book", std::vector<uint32_t>(10, 0), std::vector<uint32_t>(10, 0), 0, 0, -1, -1},
        {"a stack on the last rows", {0, 0, 0, 0, 0, 0, 0, 9, 9, 9}, std::vector<uint32_t>(10, 0), 1, 1, 8, -1},
    };
    testing_support::domTestApp();
    for (const Case& c : cases) {
        std::vector<DomRow> rows(c.bids.size());
        // The prices are left unset: the brackets are placed by row index alone.
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].bidSize = c.bids[i];
            rows[i].askSize = c.asks[i];
        }
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            DomRestingClusters::paint(painter, rows, kClustersRowsTop, kClustersRowHeight,
                                      {kClustersBidColumn, c.bidThreshold}, {kClustersAskColumn, c.askThreshold});
        }
        // The search is checked apart from the painting, so a failure tells a wrong row from a
        // wrongly drawn bracket.
        EXPECT_EQ(DomRestingClusters::densestWindow(rows, true, c.bidThreshold), c.bidCentre) << c.name;
        EXPECT_EQ(DomRestingClusters::densestWindow(rows, false, c.askThreshold), c.askCentre) << c.name;
        if (c.bidCentre >= 0)
            EXPECT_TRUE(clustersBracketAt(image, kClustersBidColumn, c.bidCentre, DomRestingClusters::kBidBracket)) << c.name;
        else
            EXPECT_EQ(clustersPixelsOf(image, DomRestingClusters::kBidBracket), 0) << c.name;
        if (c.askCentre >= 0)
            EXPECT_TRUE(clustersBracketAt(image, kClustersAskColumn, c.askCentre, DomRestingClusters::kAskBracket)) << c.name;
        else
            EXPECT_EQ(clustersPixelsOf(image, DomRestingClusters::kAskBracket), 0) << c.name;
    }
}

} // namespace
} // namespace veltrane
