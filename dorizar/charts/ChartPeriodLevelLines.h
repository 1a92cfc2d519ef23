// The week's period levels drawn over the plot: a dashed line across it in the level's
// colour, its label at the right end above the line.
#pragma once

#include "charts/ChartMarketLevels.h"
#include "charts/ChartViewport.h"

#include <QList>
#include <QRgb>
#include <QString>

class QPainter;

namespace veltrane {

// Guarantees: a level outside the displayed range (its edges too) or unreadable is not
// drawn; an unknown kind takes last week's colour.
class ChartPeriodLevelLines {
public:
    // The line colour of a kind: 0 last week, 1 this week, 2 the week's open.
    static QRgb colour(int32_t kind);
    static void paint(QPainter& painter, const ChartViewport& viewport, const ChartPlotGeometry& plot, double low,
                      double high, const QList<ChartPeriodLevel>& levels);

private:
    static void paintLine(QPainter& painter, const ChartViewport& viewport, const ChartPlotGeometry& plot,
                          double low, double high, double price, QRgb colour, const QString& label);
};

} // namespace veltrane
