#pragma once

#include <QString>

namespace veltrane {

// Settings keys of the interface preferences (default QSettings store).
inline constexpr auto kMinimalModeKey = "ui/minimal_mode";
inline constexpr auto kHideTradeModeLabelsKey = "ui/hide_trade_mode_labels";
inline constexpr auto kStreamLiveLabelKey = "ui/stream_live_label";
inline constexpr auto kTextScaleKey = "ui/text_scale";

// Each accessor reads its key afresh: nothing is cached.
bool minimalModeEnabled();
bool hideTradeModeLabels();
void setHideTradeModeLabels(bool hide);
bool streamLiveLabelEnabled();
void setStreamLiveLabelEnabled(bool enabled);

// "––" while trade-mode labels are hidden, otherwise the text unchanged.
QString tradeModeLabel(const QString& text);

// The applied state of ui/stream_live_label (painters read this, not the setting).
bool streamLiveLabelActive();
void setStreamLiveLabelActive(bool active);

// ui/text_scale clamped to [0.85, 1.6]; 1.0 when unset.
double uiTextScale();

} // namespace veltrane
