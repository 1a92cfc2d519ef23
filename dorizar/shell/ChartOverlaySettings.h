#pragma once

// The stored overlay switches every chart dock starts with.

namespace veltrane {

class ChartCanvasV3;

// The switches the "Custom &Studies" menu toggles, with their defaults.
inline constexpr char kOverlayVolumeProfileKey[] = "overlays/vp";
inline constexpr char kOverlayBubblesKey[] = "overlays/bubbles";
inline constexpr char kOverlayHeatmapKey[] = "overlays/heatmap";
inline constexpr char kOverlayGexKey[] = "overlays/gex";
inline constexpr char kOverlaySessionVolumeProfileKey[] = "overlays/session_vp";
inline constexpr char kOverlayNakedPocKey[] = "overlays/naked_poc";
inline constexpr char kOverlayDevelopingVaKey[] = "overlays/developing_va";
inline constexpr char kOverlayGammaLadderKey[] = "overlays/gammaLadder";
inline constexpr char kOverlaySessionStatsKey[] = "overlays/sessionStats";
inline constexpr char kOverlayPriceLimitsKey[] = "overlays/priceLimits";
inline constexpr char kOverlayGammaLadderPosKey[] = "overlays/gammaLadderPos";
inline constexpr int kOverlayGammaLadderPosDefault = 2;
inline constexpr bool kOverlayVolumeProfileDefault = true;
inline constexpr bool kOverlayBubblesDefault = true;
inline constexpr bool kOverlayHeatmapDefault = true;
inline constexpr bool kOverlayGexDefault = true;

// Heatmap, volume profiles, naked POC, developing value area, bubbles, GEX and the gamma
// ladder with its position, each from its "overlays/" key or its default.
void applyChartOverlaySettings(ChartCanvasV3* chart);

} // namespace veltrane
