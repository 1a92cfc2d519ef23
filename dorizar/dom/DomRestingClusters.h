// The brackets that mark where resting size is stacked thickest on each side of the ladder.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomRow.h"

#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class DomRestingClusters {
public:
    static constexpr uint32_t kBidBracket = 0xff5a9be8u;
    static constexpr uint32_t kAskBracket = 0xffe05545u;
    // One side's size column and the size its stack's largest row must reach.
    struct Side {
        DomColumnSpan column;
        double threshold = 0;
    };

    // Centre row of the three-row run with the most resting size on one side, counting only
    // runs whose largest size is positive and reaches the threshold; the first of equal runs
    // wins; -1 when none counts. A centre always has a row above and below it.
    static int densestWindow(const std::vector<DomRow>& rows, bool bid, double threshold);
    // Brackets each side's densest run in its column, the rows `rowHeight` tall from `rowsTop`.
    static void paint(QPainter& painter, const std::vector<DomRow>& rows, float rowsTop, float rowHeight,
                      const Side& bid, const Side& ask);

private:
    // Corner brackets round the three rows centred on `centre` in a column at x, w wide.
    static void drawBrackets(QPainter& painter, int rowCount, float rowsTop, float rowHeight, float x, float w,
                             int centre, uint32_t argb);
};

} // namespace veltrane
