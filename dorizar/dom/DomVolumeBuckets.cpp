// The fixed-volume delta buckets beside the ladder.
#include "dom/DomVolumeBuckets.h"

#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"
#include "dom/LadderPriceKey.h"
#include "ui/ArgbColor.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace veltrane {

namespace {

// A column steps by 44 and its cell is 42 wide: with the separator centred on cx, the cell runs
// from cx + 1 to cx + 43 and the next separator starts at cx + 43.5.
constexpr float kBucketPitch = 44;
constexpr float kBucketCell = 42;
constexpr uint32_t kBucketNumberColor = 0xffffd9fbu;
constexpr double kStripCaptionPt = 8.5;

QColor withAlphaOf(uint32_t argb, int alpha)
{
    QColor color = argbColor(argb);
    color.setAlpha(alpha);
    return color;
}

} // namespace

void DomVolumeBuckets::paint(QPainter& painter, const DomRowGrid& grid, const DomColumnSpan& column,
                             const DomPaintSnapshot& snapshot)
{
    const DomColumnSpan& area = column;
    const float top = grid.rowsTop();
    const float ladderH = float(grid.visibleRows()) * grid.rowHeight();
    if (area.w <= 0 || grid.visibleRows() <= 0)
        return;
    // Pointers into the snapshot, not copies, used only within this call.
    QList<const QHash<int64_t, int>*> buckets;
    for (const DomVolumeBucket& bucket : snapshot.volumeBuckets)
        buckets.append(&bucket.byPrice);
    // The open bucket goes last as the newest, and not before it holds some volume.
    if (snapshot.openBucketVolume >= 1)
        buckets.append(&snapshot.openBucket);
    // Dropping from the front gives up the oldest buckets.
    while (buckets.size() > kColumns)
        buckets.removeFirst();

    const QFont font = makeMonoFont(std::min(10.0, double(grid.rowHeight()) - 1.5), false);
    const qsizetype k = buckets.size();
    for (qsizetype j = 0; j < k; ++j) {
        // Columns fill from the right: with two buckets the first stands at area.x + 88 and the
        // second at area.x + 132, leaving the two left slots blank.
        const float cx = area.x + kBucketPitch * float(kColumns - k + j);
        painter.fillRect(QRectF(cx - 0.5, top, 1, ladderH), argbColor(DomPalette::separator));
        std::vector<int64_t> sums(size_t(grid.visibleRows()), 0);
        // Several prices can share a row, and their signed volumes net out: +30 and -30 leave a
        // zero, which is not drawn. Prices off the visible rows are skipped.
        for (auto it = buckets[j]->cbegin(); it != buckets[j]->cend(); ++it) {
            const int row = grid.rowForPrice(ladderKeyPrice(it.key()));
            if (row >= 0)
                sums[size_t(row)] += it.value();
        }
        // Starting at 1 keeps the division below off zero. Only visible rows count, so a bucket's
        // tints can shift as the ladder scrolls.
        int64_t largest = 1;
        for (const int64_t sum : sums)
            largest = std::max(largest, std::abs(sum));
        for (int row = 0; row < grid.visibleRows(); ++row) {
            const int64_t sum = sums[size_t(row)];
            if (sum == 0)
                continue;
            // The share ignores the sign: with a largest of 200, a sum of -50 gives 0.25 and the
            // low tint, 100 gives 0.5 and the middle one, 140 gives 0.7 and the high one.
            const double t = std::min(1.0, double(std::abs(sum)) / double(largest));
            const QColor color = t < 0.33   ? withAlphaOf(DomPalette::bucketHeatLow, 150)
                                 : t < 0.66 ? withAlphaOf(DomPalette::bucketHeatMid, 195)
                                            : withAlphaOf(DomPalette::bucketHeatHigh, 230);
            const float y = top + float(row) * grid.rowHeight();
            painter.fillRect(QRectF(cx + 1, y + 0.5, kBucketCell, grid.rowHeight() - 1), color);
            if (grid.rowHeight() >= kDomTextRowHeight) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                drawText(painter, QString::number(sum), cx + 4, y + 0.7 * grid.rowHeight(), font, kBucketNumberColor);
            }
        }
    }
    drawText(painter, translate(QStringLiteral("Δ Vol Buckets")), area.x + 2, top - 2,
             makeMonoFont(kStripCaptionPt, false), DomPalette::caption);
}

} // namespace veltrane
