/*
 * Keeps what the ladder draws for orders between frames: the working list and position are
 * replaced whole, while moves and flashes queue in bounded deques that dropFinished trims by age.
 * Incoming orders are compared by id with the list they replace, which is where moves come from.
 */
#include "dom/DomOrderMarks.h"

#include <cmath>

namespace veltrane {

namespace {

constexpr double kOrderMoveEpsilon = 1e-9;

template <typename T>
void pushBounded(std::deque<T>& queue, const T& item, std::size_t limit)
{
    queue.push_back(item);
    while (queue.size() > limit)
        queue.pop_front();
}

template <typename T>
void dropOlderThan(std::deque<T>& queue, int64_t now, int64_t span, int64_t T::*start)
{
    // Stops at the first item still running, which is enough while items are queued in time order.
    // With a span of 700, an item aged exactly 700 stays and one aged 701 goes.
    while (!queue.empty() && now - queue.front().*start > span)
        queue.pop_front();
}

} // namespace

void DomOrderMarks::recordClick(bool buy, int qty, double price, int64_t nowMs)
{
    click_ = DomClickFlash{price, buy, qty, nowMs};
}

void DomOrderMarks::addRowFlash(double price, bool buy, bool strong, int64_t nowMs)
{
    pushBounded(rowFlashes_, DomRowFlash{price, buy, strong, nowMs}, kMaxRowFlashes);
    click_.ms = nowMs;
}

void DomOrderMarks::setWorkingOrders(const QList<PaperOrder>& orders, int64_t nowMs)
{
    for (const PaperOrder& incoming : orders) {
        const PaperOrder* current = find(incoming.id);
        if (!current || std::abs(current->price - incoming.price) <= kOrderMoveEpsilon)
            continue;
        pushBounded(moves_, DomOrderMove{current->price, incoming.price, incoming.buy, nowMs}, kMaxMoves);
        // Keeps the frame pacing fast while the move animates.
        click_.ms = nowMs;
    }
    // Assigned only after the loop, since find must still see the old prices. Pointers from find
    // or newestCancellable must not be kept across this.
    workingOrders_ = orders;
}

const PaperOrder* DomOrderMarks::newestCancellable() const
{
    const PaperOrder* newest = nullptr;
    for (const PaperOrder& order : workingOrders_) {
        if (!order.child && (!newest || order.id > newest->id))
            newest = &order;
    }
    return newest;
}

const PaperOrder* DomOrderMarks::find(uint64_t id) const
{
    for (const PaperOrder& order : workingOrders_) {
        if (order.id == id)
            return &order;
    }
    return nullptr;
}

void DomOrderMarks::dropFinished(int64_t nowMs, int64_t spanMs)
{
    dropOlderThan(moves_, nowMs, spanMs, &DomOrderMove::startMs);
    dropOlderThan(rowFlashes_, nowMs, spanMs, &DomRowFlash::timeMs);
}

void DomOrderMarks::clearForNewSymbol()
{
    click_.price = 0;
    click_.qty = 0;
    click_.ms = 0;
    workingOrders_.clear();
    position_ = PaperPosition{};
}

} // namespace veltrane
