/*
 * Stores the shared fraction and announces it only when it differs, so echoing a received position
 * back ends here.
 */
#include "marketdata/CrosshairBus.h"

namespace veltrane {

CrosshairBus::CrosshairBus(QObject* parent) : QObject(parent) {}

void CrosshairBus::setPosition(double fraction)
{
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    emit positionChanged(fraction_);
}

void CrosshairBus::clear()
{
    setPosition(kNoCrosshair);
}

} // namespace veltrane
