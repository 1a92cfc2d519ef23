#include "shell/ChartOverlaySettings.h"

#include "charts/ChartCanvasV3.h"
#include "services/SettingsBehind.h"


namespace veltrane {
namespace {

// The overlay switches in the order they are applied, each with its default.
struct OverlaySwitch {
    const char* key;
    bool fallback;
    void (ChartCanvasV3::*apply)(bool);
};

constexpr OverlaySwitch kOverlaySwitches[] = {
    {kOverlayHeatmapKey, kOverlayHeatmapDefault, &ChartCanvasV3::setHeatmapEnabled},
    {kOverlayVolumeProfileKey, kOverlayVolumeProfileDefault, &ChartCanvasV3::setVolumeProfileEnabled},
    {kOverlaySessionVolumeProfileKey, false, &ChartCanvasV3::setSessionVolumeProfileEnabled},
    {kOverlayNakedPocKey, false, &ChartCanvasV3::setNakedPocEnabled},
    {kOverlayDevelopingVaKey, false, &ChartCanvasV3::setDevelopingVaEnabled},
    {kOverlayBubblesKey, kOverlayBubblesDefault, &ChartCanvasV3::setClusterBubblesEnabled},
    {kOverlayGexKey, kOverlayGexDefault, &ChartCanvasV3::setGexEnabled},
    {kOverlayGammaLadderKey, true, &ChartCanvasV3::setGammaLadderEnabled},
    {kOverlaySessionStatsKey, true, &ChartCanvasV3::setSessionStatsEnabled},
    {kOverlayPriceLimitsKey, false, &ChartCanvasV3::setPriceLimitsEnabled},
};

} // namespace

void applyChartOverlaySettings(ChartCanvasV3* chart)
{
    // The switches are written by the settings writer: read as last set.
    for (const OverlaySwitch& overlay : kOverlaySwitches)
        (chart->*overlay.apply)(settingValue(QLatin1String(overlay.key), overlay.fallback).toBool());
    chart->setGammaLadderPos(settingValue(QLatin1String(kOverlayGammaLadderPosKey), kOverlayGammaLadderPosDefault).toInt());
}

} // namespace veltrane
