// The flow column's gauges: seven thin bars hinged on the price line, the book's balance,
// liquidity added or pulled near the market and the signed volume of the recent prints.
#include "dom/DomFlowGauges.h"

#include "dom/DomBookMemory.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct FlowGaugeTint {
    double weight;
    uint32_t up;
    uint32_t down;
};

constexpr uint32_t kGaugeBookUp = 0xff2d5fa8u;
constexpr uint32_t kGaugeBookDown = 0xffb03060u;
constexpr uint32_t kGaugePrintsUp = 0xff3f8c5cu;
constexpr uint32_t kGaugePrintsDown = 0xffc06868u;
// Indexed in the order step fills the gauges: balance, three liquidity flows, three print sums.
// Within each group of three the weight grows from 0.55 to 1.0, so neighbours that share a colour
// can be told apart.
constexpr FlowGaugeTint kFlowGaugeTints[DomFlowGauges::kCount] = {
    {1.0, kGaugeBookUp, kGaugeBookDown},     {0.55, kGaugeBookUp, kGaugeBookDown},
    {0.78, kGaugeBookUp, kGaugeBookDown},    {1.0, kGaugeBookUp, kGaugeBookDown},
    {0.55, kGaugePrintsUp, kGaugePrintsDown}, {0.78, kGaugePrintsUp, kGaugePrintsDown},
    {1.0, kGaugePrintsUp, kGaugePrintsDown},
};
constexpr int kFlowGaugeAlpha = 153;
constexpr uint32_t kFlowGaugeOverLine = 0x7040c060u;
constexpr float kFlowGaugeViewSlack = 6;
constexpr double kPrintPeakDecay = 0.999;

} // namespace

DomFlowGauges::Values DomFlowGauges::stepFrom(const std::vector<DomRow>& rows, const DomBookMemory& book,
                                               const std::deque<DomPrintSize>& prints)
{
    return step(rows,
                LiquidityFlows{book.liquidityFlow15(), book.liquidityFlow20(), book.liquidityFlow100(),
                               book.liquidityFlowScale()},
                prints);
}

// Each call ages printPeak_, so an extra call within a paint would speed up the decay.
DomFlowGauges::Values DomFlowGauges::step(const std::vector<DomRow>& rows, const LiquidityFlows& flows,
                                           const std::deque<DomPrintSize>& prints)
{
    Values gauges{};
    double bids = 0;
    double asks = 0;
    for (const DomRow& row : rows) {
        bids += row.bidSize;
        asks += row.askSize;
    }
    // Bids of 300 against asks of 100 give 0.5; a ladder without size reads 0 instead of dividing
    // by zero.
    gauges[0] = bids + asks > 0 ? (bids - asks) / (bids + asks) : 0;
    const double scale = flows.scale;
    // The finite test comes first because std::clamp would pass a NaN on. A value of 30 on a scale
    // of 20 is held at 1.
    const auto flow = [scale](double value) {
        return scale > 0 && std::isfinite(value) ? std::clamp(value / scale, -1.0, 1.0) : 0.0;
    };
    gauges[1] = flow(flows.near15);
    gauges[2] = flow(flows.near20);
    gauges[3] = flow(flows.near100);

    double s50 = 0;
    double s200 = 0;
    double all = 0;
    int walked = 0;
    // Walks back from the newest print, so one pass fills all three sums. With fewer than 50
    // prints the three are equal.
    for (auto it = prints.crbegin(); it != prints.crend(); ++it, ++walked) {
        const double signedSize = it->isBuy ? it->size : -it->size;
        if (walked < 50)
            s50 += signedSize;
        if (walked < 200)
            s200 += signedSize;
        all += signedSize;
    }
    // One normaliser serves all three sums, which keeps their bars comparable. After a burst it
    // takes about 693 steps to fall by half, and the floor of 1 keeps the divisions below valid
    // when there are no prints.
    printPeak_ = std::max({kPrintPeakDecay * printPeak_, std::abs(s50), std::abs(s200), std::abs(all), 1.0});
    gauges[4] = std::clamp(s50 / printPeak_, -1.0, 1.0);
    gauges[5] = std::clamp(s200 / printPeak_, -1.0, 1.0);
    gauges[6] = std::clamp(all / printPeak_, -1.0, 1.0);
    return gauges;
}

void DomFlowGauges::paint(QPainter& painter, const QRectF& area, float y, float rowHeight, const Values& gauges)
{
    const double top = area.top();
    // A line up to 6 outside the column still draws, as its bars may reach in. Nothing is clipped
    // here, so the caller sets the clip, as DomFlowColumn does.
    if (y < top - kFlowGaugeViewSlack || y > top + area.height() + kFlowGaugeViewSlack)
        return;
    const QRectF priceLine(area.x(), y - 0.5, area.width(), 1);
    painter.fillRect(priceLine, argbColor(DomPalette::midLine));
    // Whichever is shorter wins: rows of 20 in a column 400 high allow 200 and 168, so a full
    // gauge is 168 long.
    const double longest = std::min(10.0 * rowHeight, 0.42 * area.height());
    // A column 30 wide gives slots of 4 and bars of 3.5. Under 16 wide the slots stay at 2 and the
    // last bars can run past the edge.
    const double slot = std::max((area.width() - 2) / kCount, 2.0);
    for (int k = 0; k < kCount; ++k) {
        const double v = gauges[size_t(k)];
        const double length = std::abs(v) * longest;
        if (length < 1)
            continue;
        const FlowGaugeTint& tint = kFlowGaugeTints[k];
        QColor color = argbColor(lerpColor(DomPalette::ladderBg, v >= 0 ? tint.up : tint.down, tint.weight));
        color.setAlpha(kFlowGaugeAlpha);
        const double left = area.x() + 1 + k * slot;
        const double width = std::max(slot - 0.5, 1.0);
        painter.fillRect(v >= 0 ? QRectF(left, y - length, width, length) : QRectF(left, y + 1, width, length), color);
    }
    // The line is laid again, half transparent, because rising bars end at y and cover its upper
    // half.
    painter.fillRect(priceLine, argbColor(kFlowGaugeOverLine));
}

} // namespace veltrane
