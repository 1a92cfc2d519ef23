#include "charts/ChartLayerRaster.h"

#include "charts/ChartPerfCounters.h"

#include <QtGlobal>

#include <utility>

namespace veltrane {

bool ChartLayerRaster::synchronousForced()
{
    static const bool on = qEnvironmentVariableIsSet("VELTRANE_SYNC_LAYER_RASTER")
        || qEnvironmentVariableIsSet("VELTRANE_CHARTV3SHOT") || ChartPerfCounters::scenarioRequested()
        || qEnvironmentVariableIsSet("VELTRANE_FLEETTEST");
    return on;
}

bool ChartLayerRaster::want(std::shared_ptr<const QPicture> picture)
{
    if (!inFlight_) {
        pending_ = std::move(picture);
        return true;
    }
    if (pending_ != picture) {
        pending_ = std::move(picture);
        again_ = true;
    }
    return false;
}

bool ChartLayerRaster::wantRecorded(std::shared_ptr<const QPicture> picture)
{
    pending_ = std::move(picture);
    if (inFlight_)
        again_ = true;
    return !inFlight_;
}

uint64_t ChartLayerRaster::begin()
{
    inFlight_ = true;
    return ++generation_;
}

void ChartLayerRaster::madeHere()
{
    if (!inFlight_)
        return;
    ++generation_;
    again_ = false;
    pending_.reset();
}

ChartLayerRaster::Landing ChartLayerRaster::land(uint64_t generation, bool keyHolds, bool imageShown, bool empty)
{
    inFlight_ = false;
    // Made for a picture rasterised here since; one asked for after that still gets its job.
    if (generation != generation_) {
        const bool again = std::exchange(again_, false);
        return again ? Landing::Again : Landing::Outdated;
    }
    if (std::exchange(again_, false)) {
        // A newer picture came while this one was made: its image is made for the view now,
        // and a frame waiting for it keeps waiting.
        if (keyHolds || !imageShown)
            return Landing::Again;
        return Landing::Drop;
    }
    if (!keyHolds)
        return Landing::Drop;
    return empty ? Landing::Keep : Landing::Install;
}

void ChartLayerRaster::await(std::function<void()> ready)
{
    waiting_.push_back(std::move(ready));
}

std::vector<std::function<void()>> ChartLayerRaster::takeReady()
{
    if (inFlight_)
        return {};
    return std::exchange(waiting_, {});
}

void ChartLayerRaster::runReady()
{
    for (const std::function<void()>& ready : takeReady())
        ready();
}

} // namespace veltrane
