/*
 * Turns one press on a badge into a cancel, a price change or nothing: press picks the order,
 * moveTo decides whether it is a drag and follows the row's price, and release or drop ends it.
 * The order id doubles as the active flag, so both endings zero it.
 */
#include "dom/DomOrderDrag.h"

#include <cmath>

namespace veltrane {

namespace {

constexpr double kPriceEpsilon = 1e-9;

} // namespace

bool DomOrderDrag::press(const QPointF& pos, const QList<PaperOrder>& orders)
{
    for (auto it = markers_.rbegin(); it != markers_.rend(); ++it) {
        if (!it->rect.contains(pos))
            continue;
        orderId_ = it->orderId;
        moved_ = false;
        startPos_ = pos;
        origPrice_ = 0;
        price_ = 0;
        for (const PaperOrder& order : orders) {
            if (order.id == orderId_) {
                origPrice_ = price_ = order.price;
                isBuy_ = order.buy;
                break;
            }
        }
        return true;
    }
    return false;
}

bool DomOrderDrag::moveTo(const QPointF& pos, double rowPrice)
{
    if (!moved_) {
        const QPointF d = pos - startPos_;
        if (std::abs(d.x()) + std::abs(d.y()) < kThresholdPx)
            return false;
        moved_ = true;
    }
    // Written as a negation so that a NaN row price is refused along with 0. Off the rows the last
    // good price stays, and release would still use it.
    if (!(rowPrice > 0) || rowPrice == price_)
        return false;
    price_ = rowPrice;
    return true;
}

DomOrderDragEnd DomOrderDrag::release()
{
    DomOrderDragEnd end;
    end.orderId = orderId_;
    if (!moved_) {
        end.kind = DomOrderDragEnd::Cancel;
    } else if (price_ > 0 && std::abs(price_ - origPrice_) > kPriceEpsilon) {
        end.kind = DomOrderDragEnd::Modify;
        end.price = price_;
    }
    orderId_ = 0;
    moved_ = false;
    return end;
}

bool DomOrderDrag::drop()
{
    if (orderId_ == 0)
        return false;
    orderId_ = 0;
    moved_ = false;
    return true;
}

} // namespace veltrane
