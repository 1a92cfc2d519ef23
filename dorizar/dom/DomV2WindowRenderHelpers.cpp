// Small pieces of the ladder frame: money texts, marker rows, and the brackets that mark where resting
// size is stacked thickest on each side.
#include "dom/DomV2Window.h"
#include "marketdata/PriceFormat.h"
#include "ui/dense/DenseFormats.h"

#include "dom/DomHeaderStrip.h"

#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kRestingClusterRows = 3;
constexpr float kClusterArmThickness = 2;

} // namespace

QString signedDollarText(double amount)
{
    return dense::moneyText(amount, {2, true});
}

QString dollarText(double amount)
{
    return dense::moneyText(std::abs(amount));
}

double positionPoints(double qty, double avg, double last, double tick)
{
    if (!(last > 0))
        return 0;
    const double raw = qty * (last - avg);
    const double scale = std::pow(10.0, priceDecimals(raw, tick));
    const double rounded = std::round(raw * scale) / scale;
    return rounded == 0 ? 0.0 : rounded;
}

QString positionPointsText(double points, double tick)
{
    return QString::asprintf("%+.*fpt", priceDecimals(points, tick), points);
}

int DomV2Window::claimMarkerRow(std::array<bool, kDomMaxRows>& taken, int row, int rows)
{
    if (row < 0 || row >= rows || row >= kDomMaxRows)
        return row;
    if (!taken[size_t(row)]) {
        taken[size_t(row)] = true;
        return row;
    }
    const int step = row < rows / 2 ? -1 : 1;
    for (int r = row + step; r >= 0 && r < rows && r < kDomMaxRows; r += step) {
        if (!taken[size_t(r)]) {
            taken[size_t(r)] = true;
            return r;
        }
    }
    return row;
}

int DomV2Window::densestRestingWindow(const std::vector<DomRow>& rows, bool bid, double threshold)
{
    const int n = int(rows.size());
    int best = -1;
    uint64_t bestSum = 0;
    for (int first = 0; first + kRestingClusterRows <= n; ++first) {
        uint64_t sum = 0;
        uint32_t largest = 0;
        for (int i = first; i < first + kRestingClusterRows; ++i) {
            const uint32_t size = bid ? rows[size_t(i)].bidSize : rows[size_t(i)].askSize;
            sum += size;
            largest = std::max(largest, size);
        }
        if (largest == 0 || double(largest) < threshold)
            continue;
        if (best < 0 || sum > bestSum) {
            best = first;
            bestSum = sum;
        }
    }
    return best < 0 ? -1 : best + 1;
}

void DomV2Window::drawClusterBrackets(QPainter& painter, float x, float w, int centre, uint32_t argb) const
{
    if (centre < 0 || grid_.visibleRows() < 1)
        return;
    const float x0 = x - 1.5f;
    const float x1 = x + w + 1.5f;
    const float top = float(std::max(centre - 1, 0)) * grid_.rowHeight() + grid_.rowsTop();
    const float bottom = float(std::min(centre + 1, grid_.visibleRows() - 1) + 1) * grid_.rowHeight() + grid_.rowsTop();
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

void DomV2Window::paintRestingClusters(QPainter& painter)
{
    // The thresholds are the frame's size percentiles at the user's emphasis setting.
    const DomColumnSpan& bid = frameLayout_.bid;
    const DomColumnSpan& ask = frameLayout_.ask;
    if (bid.w > 0)
        drawClusterBrackets(painter, bid.x, bid.w, densestRestingWindow(grid_.rows(), true, scales_.frame().bidScale),
                            kBidClusterBracket);
    if (ask.w > 0)
        drawClusterBrackets(painter, ask.x, ask.w, densestRestingWindow(grid_.rows(), false, scales_.frame().askScale),
                            kAskClusterBracket);
}

} // namespace veltrane
