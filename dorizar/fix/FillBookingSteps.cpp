/*
 * Hands each step a fill's booking reaches to one process-wide watcher, kept in a function-local
 * static; without a watcher, passing a step does nothing.
 */
#include "fix/FillBookingSteps.h"

#include <utility>

namespace veltrane {

namespace {

std::function<void(FillBookingStep)>& observer()
{
    static std::function<void(FillBookingStep)> watching;
    return watching;
}

} // namespace

void setFillBookingObserver(std::function<void(FillBookingStep)> watcher)
{
    observer() = std::move(watcher);
}

void passFillBookingStep(FillBookingStep step)
{
    if (observer())
        observer()(step);
}

} // namespace veltrane
