// The orders the ladder shows on its rows: the working orders and the position as the
// shell hands them over, the moves and flashes of orders, fills and cancels, and the
// flash of the last click.
#pragma once

#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>

#include <cstdint>
#include <deque>

namespace veltrane {

struct DomOrderMove {
    double fromPrice = 0;
    double toPrice = 0;
    bool buy = false;
    int64_t startMs = 0;
};

// A paper fill (strong) or a ladder cancel, flashed on its row.
struct DomRowFlash {
    double price = 0;
    bool buy = false;
    bool strong = true;
    int64_t timeMs = 0;
};

struct DomOrderMarks {
    double clickFlashPrice = 0;
    bool clickFlashBuy = true;
    int clickFlashQty = 0;
    int64_t clickFlashMs = 0;
    QList<PaperOrder> workingOrders;
    std::deque<DomOrderMove> orderMoves;
    PaperPosition position;
    std::deque<DomRowFlash> rowFlashes;
};

} // namespace veltrane
