/*
 * Answers whether an overlay is on by asking the object that holds the switch: ChartMarketLevels
 * for the gamma overlays and the ladder's position, ChartLayerSwitches for the rest. Nothing is
 * copied or cached, so an answer is the state at the moment of the call.
 */
#include "charts/ChartOverlaySwitches.h"

#include "charts/ChartLayerSwitches.h"
#include "charts/ChartMarketLevels.h"

namespace veltrane {

// Both arguments are kept as references and must outlive this object.
ChartOverlaySwitches::ChartOverlaySwitches(const ChartLayerSwitches& layers, const ChartMarketLevels& market)
    : layers_(layers)
    , market_(market)
{
}

bool ChartOverlaySwitches::isHeatmapEnabled() const
{
    return layers_.heatmap;
}

bool ChartOverlaySwitches::isVolumeProfileEnabled() const
{
    return layers_.volumeProfile;
}

bool ChartOverlaySwitches::isSessionVolumeProfileEnabled() const
{
    return layers_.sessionVolumeProfile;
}

bool ChartOverlaySwitches::isNakedPocEnabled() const
{
    return layers_.nakedPoc;
}

bool ChartOverlaySwitches::isDevelopingVaEnabled() const
{
    return layers_.developingVa;
}

bool ChartOverlaySwitches::isClusterBubblesEnabled() const
{
    return layers_.clusterBubbles;
}

bool ChartOverlaySwitches::isSessionStatsEnabled() const
{
    return layers_.sessionStats;
}

bool ChartOverlaySwitches::isPriceLimitsEnabled() const
{
    return layers_.priceLimits;
}

bool ChartOverlaySwitches::isGexEnabled() const
{
    return market_.gexOn();
}

bool ChartOverlaySwitches::isGammaLadderEnabled() const
{
    return market_.ladderOn();
}

int ChartOverlaySwitches::gammaLadderPos() const
{
    // Passed on unclamped: the range 0..2 rests on ChartMarketLevels.
    return market_.ladderPos();
}

} // namespace veltrane
