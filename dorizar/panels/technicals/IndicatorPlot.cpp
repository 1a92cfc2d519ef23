/*
 * Shared painting helpers that turn values into pixel heights through the given PlotFrame, along
 * with one that blanks the start of a series before it is drawn.
 */
#include "panels/technicals/IndicatorPlot.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <limits>

namespace veltrane {

void drawLevelBand(QPainter& painter, const PlotFrame& frame, double top, double bottom, AnalysisRole role,
                   int alpha)
{
    QColor colour = analysisColour(role);
    colour.setAlpha(alpha);
    painter.fillRect(QRectF(QPointF(frame.rect.left(), frame.yFor(top)), QPointF(frame.rect.right(), frame.yFor(bottom))),
                     colour);
}

void drawDashedLevels(QPainter& painter, const PlotFrame& frame, const std::vector<double>& levels)
{
    painter.save();
    painter.setPen(QPen(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine));
    for (const double level : levels)
        painter.drawLine(QPointF(frame.rect.left(), frame.yFor(level)), QPointF(frame.rect.right(), frame.yFor(level)));
    painter.restore();
}

std::vector<double> withLeadHidden(std::vector<double> values, int count)
{
    // The count is clamped to the series length, so a negative count hides nothing and a count of
    // 14 on 10 values hides all 10 without running past the end.
    std::fill(values.begin(), values.begin() + std::clamp<std::ptrdiff_t>(count, 0, static_cast<std::ptrdiff_t>(values.size())),
              std::numeric_limits<double>::quiet_NaN());
    return values;
}

} // namespace veltrane
