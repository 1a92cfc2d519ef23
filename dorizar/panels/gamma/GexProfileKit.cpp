#include "panels/gamma/GexProfileKit.h"

#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

GexLegs gexLegsFor(const GexStrike& row, int viewMode)
{
    switch (viewMode) {
    case kGexViewDelta:
        return {row.callDex, row.putDex, row.netDex, row.callDexVol, row.putDexVol, row.netDexVol};
    case kGexViewOpenInterest: return {row.callOi, -row.putOi, row.callOi - row.putOi, 0, 0, 0};
    case kGexViewVanna:
        return {row.vanna > 0 ? row.vanna : 0.0, row.vanna < 0 ? row.vanna : 0.0, row.vanna, 0, 0, 0};
    case kGexViewCharm:
        return {row.charm > 0 ? row.charm : 0.0, row.charm < 0 ? row.charm : 0.0, row.charm, 0, 0, 0};
    default:
        return {row.callGex, row.putGex, row.netGex, row.callGexVol, row.putGexVol, row.netGexVol};
    }
}

double priceToY(const GexPlotFrame& frame, double price)
{
    return frame.plot.top() + (frame.high - price) / (frame.high - frame.low) * frame.plot.height();
}

double valueToX(const GexPlotFrame& frame, double value)
{
    return frame.centreX() + value / frame.scale * (frame.plot.width() * 0.46);
}

double timeToX(const GexPlotFrame& frame, double timeMs)
{
    if (!frame.sessionValid)
        return frame.rightEdge();
    return frame.plot.left() +
           (timeMs - frame.sessionStartMs) / (frame.sessionEndMs - frame.sessionStartMs) * frame.plot.width();
}

double barLength(const GexPlotFrame& frame, double value)
{
    if (value == 0.0)
        return 0.0;
    return std::max(1.2, std::abs(value) / frame.scale * frame.plot.width() * 0.92);
}

double divergingBarLength(const GexPlotFrame& frame, double value)
{
    if (value == 0.0)
        return 0.0;
    return std::max(1.2, std::abs(value) / frame.scale * frame.plot.width() * 0.46);
}

void drawDivergingBar(QPainter& painter, const GexPlotFrame& frame, double value, double y, double thickness,
                      QColor colour, double alpha)
{
    const double length = divergingBarLength(frame, value);
    if (length <= 0.0)
        return;
    colour.setAlphaF(float(alpha));
    const double x = value >= 0.0 ? frame.centreX() : frame.centreX() - length;
    painter.fillRect(QRectF(x, y - thickness / 2.0, length, thickness), colour);
}

void orderLegPair(double& first, double& second)
{
    if (std::abs(second) > std::abs(first))
        std::swap(first, second);
}

bool axisLabelFits(const GexPlotFrame& frame, double x, double textWidth, double captionWidth)
{
    if (!(captionWidth > 0.0))
        return true;
    const double limit = frame.rightEdge() - 4.0 - captionWidth - 2.0;
    return x + textWidth / 2.0 <= limit;
}

QString gexFixedText(double value, int decimals)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals);
}

QString gexCompactText(double value)
{
    return dense::formatCount(value);
}

QString gexAxisTickText(double value)
{
    const QString magnitude = dense::formatCount(std::abs(value));
    return value < 0.0 ? QStringLiteral("\u2212") + magnitude : magnitude;
}

QColor priorAgeColour(int minutes)
{
    struct Step {
        int upTo;
        QColor light;
        QColor dark;
    };
    static const Step steps[] = {
        {1, QColor(29, 78, 216), QColor(242, 247, 255)},
        {5, QColor(59, 111, 214), QColor(201, 220, 245)},
        {10, QColor(107, 146, 224), QColor(156, 188, 233)},
        {15, QColor(157, 184, 234), QColor(112, 153, 217)},
    };
    const bool light = isLightTheme();
    for (const Step& step : steps) {
        if (minutes <= step.upTo)
            return light ? step.light : step.dark;
    }
    return light ? QColor(195, 211, 242) : QColor(74, 120, 196);
}

std::pair<double, double> projectionRowBand(const GexPlotFrame& frame, const QList<double>& spots, int i)
{
    const qsizetype n = spots.size();
    if (n < 2 || i < 0 || i >= n)
        return {0.0, 0.0};
    const double below = i > 0 ? spots[i - 1] : spots[0] - (spots[1] - spots[0]);
    const double above = i + 1 < n ? spots[i + 1] : spots[n - 1] + (spots[n - 1] - spots[n - 2]);
    return {priceToY(frame, (spots[i] + above) / 2.0), priceToY(frame, (spots[i] + below) / 2.0)};
}

QList<GexStrike> sortedStrikeRows(QList<GexStrike> rows)
{
    std::sort(rows.begin(), rows.end(), [](const GexStrike& a, const GexStrike& b) { return a.strike < b.strike; });
    return rows;
}

} // namespace veltrane
