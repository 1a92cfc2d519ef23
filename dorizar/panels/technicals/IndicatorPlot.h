// Painting pieces of the indicator panels' fixed-scale oscillator plots and level lines.
#pragma once

#include "panels/statistics/AnalysisColours.h"
#include "ui/PlotFrame.h"

#include <vector>

class QPainter;

namespace veltrane {

// The band between two values across the plot, in the role's colour at `alpha`.
void drawLevelBand(QPainter& painter, const PlotFrame& frame, double top, double bottom, AnalysisRole role,
                   int alpha = 30);
// Dashed 1-px lines in the dim colour across the plot at each value.
void drawDashedLevels(QPainter& painter, const PlotFrame& frame, const std::vector<double>& levels);
// A copy whose first `count` values are NaN, so the series line starts after its warm-up.
std::vector<double> withLeadHidden(std::vector<double> values, int count);

} // namespace veltrane
