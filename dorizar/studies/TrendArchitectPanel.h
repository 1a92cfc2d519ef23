// The side panel of the Redav Uravizara study: five titled sections in the top-left
// corner of the chart's plot area, turning the study's read-out into words and colours.
#pragma once

#include "studies/PanelRow.h"
#include "studies/TrendPanelState.h"
#include "ui/ChartTheme.h"
#include "ui/Typefaces.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace veltrane::studies {

// The rows in display order, texts translated, coloured from the theme.
std::vector<PanelRow> trendPanelRows(const TrendPanelState& state, const ChartTheme& theme);

// The rectangle the panel covers inside the plot area, as drawTrendArchitectPanel draws it;
// empty before the state is ready.
QRectF trendArchitectPanelRect(const ChartTheme& theme, const TypefaceRef& typeface, float plotLeft, float plotTop,
                               float plotWidth, float plotHeight, const TrendPanelState& state);

// Draws the panel inside the plot area and returns the rectangle it covers; draws nothing
// and returns an empty rectangle without a canvas or before the state is ready.
QRectF drawTrendArchitectPanel(QPainter* canvas, const ChartTheme& theme, const TypefaceRef& typeface, float plotLeft,
                               float plotTop, float plotWidth, float plotHeight, const TrendPanelState& state);

} // namespace veltrane::studies
