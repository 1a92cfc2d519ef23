#include "shell/ChartOverlaySettings.h"

#include "charts/ChartCanvasV3.h"

#include <QSettings>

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
    {"overlays/session_vp", false, &ChartCanvasV3::setSessionVolumeProfileEnabled},
    {"overlays/naked_poc", false, &ChartCanvasV3::setNakedPocEnabled},
    {"overlays/developing_va", false, &ChartCanvasV3::setDevelopingVaEnabled},
    {kOverlayBubblesKey, kOverlayBubblesDefault, &ChartCanvasV3::setClusterBubblesEnabled},
    {kOverlayGexKey, kOverlayGexDefault, &ChartCanvasV3::setGexEnabled},
    {"overlays/gammaLadder", true, &ChartCanvasV3::setGammaLadderEnabled},
};
constexpr char kGammaLadderPosKey[] = "overlays/gammaLadderPos";
constexpr int kDefaultGammaLadderPos = 2;

} // namespace

void applyChartOverlaySettings(const QSettings& settings, ChartCanvasV3* chart)
{
    for (const OverlaySwitch& overlay : kOverlaySwitches)
        (chart->*overlay.apply)(settings.value(QLatin1String(overlay.key), overlay.fallback).toBool());
    chart->setGammaLadderPos(settings.value(QLatin1String(kGammaLadderPosKey), kDefaultGammaLadderPos).toInt());
}

} // namespace veltrane
