// The flow column's gauges: seven thin bars hinged on the price line, the book's balance,
// liquidity added or pulled near the market and the signed volume of the recent prints.
#include "dom/DomV2Window.h"

#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Turns the book's resting sizes, the liquidity flows and the recent prints into seven values
// between -1 and 1, then paints each as a bar rising or falling from the price line. A paint steps
// the values first and draws them after. The only state carried from one paint to the next is the
// peak the print volumes are scaled by, so stepping twice in a frame would age that peak twice.
struct FlowGaugeTint {
    double weight;
    uint32_t up;
    uint32_t down;
};

constexpr uint32_t kGaugeBookUp = 0xff2d5fa8u;
constexpr uint32_t kGaugeBookDown = 0xffb03060u;
constexpr uint32_t kGaugePrintsUp = 0xff3f8c5cu;
constexpr uint32_t kGaugePrintsDown = 0xffc06868u;
constexpr FlowGaugeTint kFlowGaugeTints[7] = {
    {1.0, kGaugeBookUp, kGaugeBookDown},     {0.55, kGaugeBookUp, kGaugeBookDown},
    {0.78, kGaugeBookUp, kGaugeBookDown},    {1.0, kGaugeBookUp, kGaugeBookDown},
    {0.55, kGaugePrintsUp, kGaugePrintsDown}, {0.78, kGaugePrintsUp, kGaugePrintsDown},
    {1.0, kGaugePrintsUp, kGaugePrintsDown},
};
constexpr int kFlowGaugeAlpha = 153;
constexpr uint32_t kFlowGaugeOverLine = 0x7040c060u;
constexpr float kFlowGaugeViewSlack = 6;
// Applied once a step, not by the clock: with quiet prints the peak halves after about 693 steps,
// sooner at a higher frame rate.
constexpr double kPrintPeakDecay = 0.999;

} // namespace

std::array<double, 7> DomV2Window::stepFlowGauges()
{
    std::array<double, 7> gauges{};
    double bids = 0;
    double asks = 0;
    for (const DomRow& row : grid_.rows()) {
        bids += row.bidSize;
        asks += row.askSize;
    }
    // Bids of 300 against asks of 100 give 200 / 400 = 0.5; an empty book gives 0 instead of a
    // division by zero.
    gauges[0] = bids + asks > 0 ? (bids - asks) / (bids + asks) : 0;
    const double scale = bookMemory_.liquidityFlowScale();
    // No scale yet, or a flow that is not finite, reads as a flat gauge.
    const auto flow = [scale](double value) {
        return scale > 0 && std::isfinite(value) ? std::clamp(value / scale, -1.0, 1.0) : 0.0;
    };
    gauges[1] = flow(bookMemory_.liquidityFlow15());
    gauges[2] = flow(bookMemory_.liquidityFlow20());
    gauges[3] = flow(bookMemory_.liquidityFlow100());

    double s50 = 0;
    double s200 = 0;
    double all = 0;
    int walked = 0;
    // Walks backwards from the end of the list, so the 50 and 200 counted first are the last
    // entries; a shorter list makes the sums equal.
    for (auto it = prints_.recentPrintSizes().crbegin(); it != prints_.recentPrintSizes().crend(); ++it, ++walked) {
        const double signedSize = it->isBuy ? it->size : -it->size;
        if (walked < 50)
            s50 += signedSize;
        if (walked < 200)
            s200 += signedSize;
        all += signedSize;
    }
    // The peak jumps up at once and sinks slowly; the floor of 1.0 keeps the divisions below
    // defined. With an old peak of 100 and sums of 40, -120 and -60 it becomes 120, and the gauges
    // read 0.33, -1 and -0.5.
    printFlowPeak_ = std::max({kPrintPeakDecay * printFlowPeak_, std::abs(s50), std::abs(s200), std::abs(all), 1.0});
    gauges[4] = std::clamp(s50 / printFlowPeak_, -1.0, 1.0);
    gauges[5] = std::clamp(s200 / printFlowPeak_, -1.0, 1.0);
    gauges[6] = std::clamp(all / printFlowPeak_, -1.0, 1.0);
    return gauges;
}

void DomV2Window::paintFlowGauges(QPainter& painter, const QRectF& area)
{
    // Stepped before the visibility test, so the peak goes on decaying while the price line is
    // scrolled out of view.
    const std::array<double, 7> gauges = stepFlowGauges();
    const float y = basketPriceLineY();
    const double top = area.top();
    if (y < top - kFlowGaugeViewSlack || y > top + area.height() + kFlowGaugeViewSlack)
        return;
    const QRectF priceLine(area.x(), y - 0.5, area.width(), 1);
    painter.fillRect(priceLine, argbColor(DomPalette::midLine));
    const double longest = std::min(10.0 * grid_.rowHeight(), 0.42 * area.height());
    const double slot = std::max((area.width() - 2) / 7, 2.0);
    for (int k = 0; k < 7; ++k) {
        const double v = gauges[size_t(k)];
        const double length = std::abs(v) * longest;
        if (length < 1)
            continue;
        const FlowGaugeTint& tint = kFlowGaugeTints[k];
        QColor color = argbColor(lerpColor(DomPalette::ladderBg, v >= 0 ? tint.up : tint.down, tint.weight));
        color.setAlpha(kFlowGaugeAlpha);
        const double left = area.x() + 1 + k * slot;
        const double width = std::max(slot - 0.5, 1.0);
        // Heights must stay positive, so a rising bar starts at y - length; a falling one starts a
        // pixel lower.
        painter.fillRect(v >= 0 ? QRectF(left, y - length, width, length) : QRectF(left, y + 1, width, length), color);
    }
    painter.fillRect(priceLine, argbColor(kFlowGaugeOverLine));
}

} // namespace veltrane
