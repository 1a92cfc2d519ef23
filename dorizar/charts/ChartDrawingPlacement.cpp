#include "charts/ChartDrawingPlacement.h"

namespace veltrane {

std::optional<ChartDrawingPlacement::TwoAnchors> ChartDrawingPlacement::clickTwo(Point at)
{
    if (!pending_) {
        pending_ = at;
        return std::nullopt;
    }
    const TwoAnchors anchors{*pending_, at};
    pending_.reset();
    return anchors;
}

std::optional<ChartDrawingPlacement::ThreeAnchors> ChartDrawingPlacement::clickThree(Point at)
{
    if (stage_ == 0) {
        first_ = at;
        stage_ = 1;
        return std::nullopt;
    }
    if (stage_ == 1) {
        second_ = at;
        stage_ = 2;
        return std::nullopt;
    }
    const ThreeAnchors anchors{first_, second_, at};
    stage_ = 0;
    first_ = {};
    second_ = {};
    return anchors;
}

void ChartDrawingPlacement::moveMeasure(Point to)
{
    if (!measure_.active)
        return;
    measure_.endPrice = to.price;
    measure_.endMs = to.timeMs;
}

void ChartDrawingPlacement::clear()
{
    pending_.reset();
    stage_ = 0;
    first_ = {};
    second_ = {};
    measure_ = {};
}

} // namespace veltrane
