// The orders the ladder shows on its rows: the working orders and the position as the
// shell hands them over, the moves and flashes of orders, fills and cancels, and the
// flash of the last click.
#pragma once

#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>

#include <cstddef>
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

// The echo of the last order a click asked for, and when the marks last asked for quick
// frames (a click, a flash or a move).
struct DomClickFlash {
    double price = 0;
    bool buy = true;
    int qty = 0;
    int64_t ms = 0;
};

// At most kMaxMoves moves and kMaxRowFlashes flashes, the newest kept; a move is recorded
// only for an order the ladder already held at another price.
class DomOrderMarks {
public:
    static constexpr std::size_t kMaxMoves = 16;
    static constexpr std::size_t kMaxRowFlashes = 16;

    const QList<PaperOrder>& workingOrders() const { return workingOrders_; }
    const PaperPosition& position() const { return position_; }
    const std::deque<DomOrderMove>& moves() const { return moves_; }
    const std::deque<DomRowFlash>& rowFlashes() const { return rowFlashes_; }
    const DomClickFlash& clickFlash() const { return click_; }

    void recordClick(bool buy, int qty, double price, int64_t nowMs);
    void addRowFlash(double price, bool buy, bool strong, int64_t nowMs);
    // Takes the shell's list; an order it held at another price animates to the new one.
    void setWorkingOrders(const QList<PaperOrder>& orders, int64_t nowMs);
    void setPosition(const PaperPosition& position) { position_ = position; }
    // The newest order a cancel-last takes: bracket children are left to their parent.
    const PaperOrder* newestCancellable() const;
    const PaperOrder* find(uint64_t id) const;
    // Moves and flashes that started more than spanMs before nowMs are over.
    void dropFinished(int64_t nowMs, int64_t spanMs);
    // Another symbol: its click echo, orders and position are not this one's.
    void clearForNewSymbol();

private:
    QList<PaperOrder> workingOrders_;
    PaperPosition position_;
    std::deque<DomOrderMove> moves_;
    std::deque<DomRowFlash> rowFlashes_;
    DomClickFlash click_;
};

} // namespace veltrane
