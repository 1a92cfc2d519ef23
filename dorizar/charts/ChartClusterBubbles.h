// The chart's cluster bubbles: each large-trade cluster of the bars in view drawn at its bar
// and price, sized by its volume among the clusters in view, with the volume as its label.
#pragma once

#include "ui/ChartTheme.h"

#include <QByteArray>

#include <cstdint>

#include <veltrane/chart_v2.h>

class QPainter;

namespace veltrane {

struct ChartViewport;

// What the bubbles read of the chart: its bars, the bars in view and the plot's height.
struct ChartClusterBubbleView {
    const ChartV2Result* bars = nullptr;
    int64_t loadedBars = 0;
    int64_t firstBar = 0;
    int64_t visibleBars = 0;
    float plotTop = 0;
    float plotBottom = 0;
};

// 5 to 13 px by where the volume lies between the smallest and largest in view.
float clusterBubbleRadius(double volume, double low, double high);
// "12", "999", "1.0k".
QByteArray clusterBubbleLabel(double volume);
float clusterBubbleFontSize(const QByteArray& label, float radius);
// The clusters of the bars in view but the forming one, which would move with every print.
void paintClusterBubbles(QPainter& painter, const ChartViewport& viewport, const ChartClusterBubbleView& view,
                         const ChartTheme& theme);

} // namespace veltrane
