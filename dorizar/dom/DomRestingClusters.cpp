// The brackets that mark where resting size is stacked thickest on each side of the ladder.
#include "dom/DomRestingClusters.h"

#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// densestWindow() returns the first row plus one and drawBrackets() reaches one row each way, so
// both depend on this being three.
constexpr int kRestingClusterRows = 3;
constexpr float kClusterArmThickness = 2;

} // namespace

int DomRestingClusters::densestWindow(const std::vector<DomRow>& rows, bool bid, double threshold)
{
    const int n = int(rows.size());
    int best = -1;
    uint64_t bestSum = 0;
    // With fewer than three rows the loop never runs and the result is -1.
    for (int first = 0; first + kRestingClusterRows <= n; ++first) {
        uint64_t sum = 0;
        uint32_t largest = 0;
        for (int i = first; i < first + kRestingClusterRows; ++i) {
            const uint32_t size = bid ? rows[size_t(i)].bidSize : rows[size_t(i)].askSize;
            // The sum is 64 bits wide because three 32-bit sizes can exceed 32 bits.
            sum += size;
            largest = std::max(largest, size);
        }
        // The test for 0 matters when the threshold is 0, which an empty run would otherwise pass.
        if (largest == 0 || double(largest) < threshold)
            continue;
        // Sizes 5, 9, 4, 9, 1 with threshold 8 give runs of 18, 22 and 14; the second wins and its
        // centre, row 2, is returned.
        if (best < 0 || sum > bestSum) {
            best = first;
            bestSum = sum;
        }
    }
    return best < 0 ? -1 : best + 1;
}

void DomRestingClusters::drawBrackets(QPainter& painter, int rowCount, float rowsTop, float rowHeight, float x, float w,
                                      int centre, uint32_t argb)
{
    // This takes in the -1 of densestWindow(), so paint() can pass its result on unchecked.
    if (centre < 0 || rowCount < 1)
        return;
    const float x0 = x - 1.5f;
    const float x1 = x + w + 1.5f;
    // For centre 5, rows 12 high and rowsTop 20, the frame runs from 68 to 104, the clamps keeping
    // it within the rows.
    const float top = float(std::max(centre - 1, 0)) * rowHeight + rowsTop;
    const float bottom = float(std::min(centre + 1, rowCount - 1) + 1) * rowHeight + rowsTop;
    // Arms take about a third of each side up to a cap, so opposite corners never join into a
    // closed box.
    const float across = std::min((x1 - x0) * 0.34f, 13.0f);
    const float down = std::min((bottom - top) * 0.36f, 7.0f);
    const float t = kClusterArmThickness;
    const QColor colour = argbColor(argb);
    painter.fillRect(QRectF(x0, top, across, t), colour);
    painter.fillRect(QRectF(x0, top, t, down), colour);
    painter.fillRect(QRectF(x1 - across, top, across, t), colour);
    painter.fillRect(QRectF(x1 - t, top, t, down), colour);
    painter.fillRect(QRectF(x0, bottom - t, across, t), colour);
    painter.fillRect(QRectF(x0, bottom - down, t, down), colour);
    painter.fillRect(QRectF(x1 - across, bottom - t, across, t), colour);
    painter.fillRect(QRectF(x1 - t, bottom - down, t, down), colour);
}

void DomRestingClusters::paint(QPainter& painter, const std::vector<DomRow>& rows, float rowsTop, float rowHeight,
                               const Side& bid, const Side& ask)
{
    const int n = int(rows.size());
    // A column without width is skipped before its rows are searched.
    if (bid.column.w > 0)
        drawBrackets(painter, n, rowsTop, rowHeight, bid.column.x, bid.column.w, densestWindow(rows, true, bid.threshold),
                     kBidBracket);
    if (ask.column.w > 0)
        drawBrackets(painter, n, rowsTop, rowHeight, ask.column.x, ask.column.w, densestWindow(rows, false, ask.threshold),
                     kAskBracket);
}

} // namespace veltrane
