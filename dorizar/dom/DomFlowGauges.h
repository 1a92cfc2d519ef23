// The flow column's gauges: seven thin bars hinged on the price line, the book's balance,
// liquidity added or pulled near the market and the signed volume of the recent prints.
#pragma once

#include "dom/DomPrintMemory.h"
#include "dom/DomRow.h"

#include <QRectF>

#include <array>
#include <deque>
#include <vector>

class QPainter;

namespace veltrane {

class DomBookMemory;

// Holds: every gauge is within -1..1, a flow that is not finite reading 0; the print
// normaliser never falls below 1 and decays by 0.1 % a step.
class DomFlowGauges {
public:
    static constexpr int kCount = 7;
    using Values = std::array<double, kCount>;
    // The book's liquidity added (positive) or pulled near the market, and their scale.
    struct LiquidityFlows {
        double near15 = 0;
        double near20 = 0;
        double near100 = 0;
        double scale = 1;
    };

    // Book balance of the rows, the three liquidity flows, the signed size of the newest 50,
    // 200 and all of the prints; advances the decaying print normaliser.
    Values step(const std::vector<DomRow>& rows, const LiquidityFlows& flows, const std::deque<DomPrintSize>& prints);
    // The same, with the liquidity flows the book memory keeps.
    Values stepFrom(const std::vector<DomRow>& rows, const DomBookMemory& book, const std::deque<DomPrintSize>& prints);
    double printPeak() const { return printPeak_; }
    void reset() { printPeak_ = 1; }

    // The gauges as bars in the column `area`, rising from the price line at y for positive
    // values and falling below it for negative ones; nothing with the line out of the column.
    static void paint(QPainter& painter, const QRectF& area, float y, float rowHeight, const Values& gauges);

private:
    double printPeak_ = 1;
};

} // namespace veltrane
