// The colour roles of the bar-analysis panels, read from the theme-following palette at
// paint time, so every panel switches with the theme.
#pragma once

#include <QColor>

namespace veltrane {

enum class AnalysisRole {
    Window,
    Surface,
    Inset,
    StatsBand,
    Border,
    Faint,
    Text,
    Soft,
    Muted,
    Dim,
    Accent,
    Blue,
    Red,
    Magenta,
    Green,
    Lime,
    Amber,
};

// The role's colour in the current theme.
QColor analysisColour(AnalysisRole role);

// The plot fill that does not follow the theme.
inline const QColor kFixedPlotFill{5, 5, 8};

} // namespace veltrane
