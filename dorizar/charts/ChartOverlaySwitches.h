// Where the chart's overlay switches stand, read off its layer switches and the gamma feed's
// switches: what the shell's overlay menu checks its entries against, by member pointer.
#pragma once

namespace veltrane {

struct ChartLayerSwitches;
class ChartMarketLevels;

// Guarantees: each switch reads the one it is named for; the ladder's position is 0..2.
// A view of the chart's switches: it lives no longer than the chart it was taken from.
class ChartOverlaySwitches {
public:
    ChartOverlaySwitches(const ChartLayerSwitches& layers, const ChartMarketLevels& market);

    bool isHeatmapEnabled() const;
    bool isVolumeProfileEnabled() const;
    bool isSessionVolumeProfileEnabled() const;
    bool isNakedPocEnabled() const;
    bool isDevelopingVaEnabled() const;
    bool isClusterBubblesEnabled() const;
    bool isSessionStatsEnabled() const;
    bool isPriceLimitsEnabled() const;
    bool isGexEnabled() const;
    bool isGammaLadderEnabled() const;
    // 0 right gutter, 1 centre, 2 left edge.
    int gammaLadderPos() const;

private:
    const ChartLayerSwitches& layers_;
    const ChartMarketLevels& market_;
};

} // namespace veltrane
