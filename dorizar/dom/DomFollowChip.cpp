/*
 * Folds the two follow settings into one of three modes; stepping leaves the chip as it is and
 * returns a new one.
 */
#include "dom/DomFollowChip.h"

namespace veltrane {

DomFollowChip::DomFollowChip(bool followPrice, bool keepCentered)
    : mode_(!followPrice ? Lock : (keepCentered ? Center : Follow))
{
}

DomFollowChip DomFollowChip::next() const
{
    switch (mode_) {
    case Lock:
        return DomFollowChip(Follow);
    case Follow:
        return DomFollowChip(Center);
    case Center:
        break;
    }
    return DomFollowChip(Lock);
}

} // namespace veltrane
