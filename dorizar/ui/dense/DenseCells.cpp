// Table rows and cells: zebra and tinted rows, the change flash, aligned numbers, bars,
// heat cells and dots.
#include "ui/dense/DenseKit.h"

#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

constexpr double kFlashFadeMs = 120.0;
constexpr double kFlashAlpha = 0.37;
constexpr double kTintAlpha = 0.32;

// NaN clamps to the low end so a bad value never reaches a pixel position.
double clampOrLow(double value, double low, double high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

QColor rowBaseColor(int rowIndex)
{
    const UiPalette& palette = uiPalette();
    if (rowIndex % 2 != 0)
        return palette.appBackground;
    return isLightTheme() ? palette.alternateRow : QColor(7, 7, 9);
}

QColor tintColor(int sign, double alpha)
{
    QColor color = sign < 0 ? uiPalette().negative : uiPalette().positive;
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

double cubicEaseOut(double x)
{
    const double rest = 1.0 - x;
    return 1.0 - rest * rest * rest;
}

// x of a value within [low, high] across the rectangle's width, truncated.
int rangeX(const QRect& rect, double low, double high, double value)
{
    const double fraction = clampOrLow((value - low) / (high - low), 0.0, 1.0);
    return rect.left() + static_cast<int>(fraction * rect.width());
}

struct HeatScale {
    QColor low;
    QColor middle;
    QColor high;
};

HeatScale heatScale()
{
    if (isLightTheme())
        return {QColor(243, 196, 190), QColor(241, 237, 231), QColor(192, 212, 239)};
    return {QColor(90, 24, 26), QColor(18, 18, 22), QColor(22, 50, 94)};
}

bool isSignChar(QChar c)
{
    return c == u'+' || c == u'-' || c == QChar(0x2212);
}

} // namespace

void paintRowBackground(QPainter& painter, const QRect& row, int rowIndex, double tintIntensity, int tintSign)
{
    painter.fillRect(row, rowBaseColor(rowIndex));
    if (!(tintIntensity > 0.02))
        return;
    painter.fillRect(row, tintColor(tintSign, std::min(kTintAlpha * tintIntensity, kTintAlpha)));
}

bool paintFlashRow(QPainter& painter, const QRect& row, int rowIndex, std::int64_t flashDeadlineMs, int sign,
                   std::int64_t nowMs)
{
    if (nowMs >= flashDeadlineMs) {
        paintRowBackground(painter, row, rowIndex, 0.0, 0);
        return false;
    }
    const double remaining = static_cast<double>(flashDeadlineMs - nowMs);
    const double x = std::clamp(remaining / kFlashFadeMs, 0.0, 1.0);
    painter.fillRect(row, rowBaseColor(rowIndex));
    painter.fillRect(row, tintColor(sign, cubicEaseOut(x) * kFlashAlpha));
    return true;
}

void drawSignedNumber(QPainter& painter, const QRect& rect, const QString& numberText, int integerWidth,
                      int fractionWidth, const QColor& color)
{
    const detail::PainterSave saved(painter);
    painter.setPen(color);
    if (integerWidth <= 0 && fractionWidth <= 0) {
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, numberText);
        return;
    }
    const bool hasSign = !numberText.isEmpty() && isSignChar(numberText.front());
    const QString number = hasSign ? numberText.mid(1) : numberText;
    const qsizetype point = number.indexOf(u'.');
    const QString integerPart = point < 0 ? number : number.left(point);
    const QFontMetrics metrics = painter.fontMetrics();
    const int integerAdvance = metrics.horizontalAdvance(integerPart);
    // Measured from the rectangle's far edge, where plain right-aligned text ends too.
    const int left = rect.x() + rect.width() - integerWidth - fractionWidth;
    const int boundary = left + integerWidth;

    if (hasSign) {
        const int signWidth = metrics.horizontalAdvance(QStringLiteral("+"));
        painter.drawText(QRect(boundary - integerAdvance - signWidth, rect.top(), signWidth, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, numberText.left(1));
    }
    const QRect integerBox(left, rect.top(), integerWidth, rect.height());
    if (point < 0) {
        painter.drawText(integerBox, Qt::AlignRight | Qt::AlignVCenter, number);
        return;
    }
    painter.drawText(integerBox, Qt::AlignRight | Qt::AlignVCenter, integerPart);
    painter.drawText(QRect(boundary, rect.top(), fractionWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     number.mid(point));
}

void drawRangeBar(QPainter& painter, const QRect& rect, double low, double high, double value, double marker,
                  const QColor& color)
{
    if (!(low < high))
        return;
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const int y = rect.top() + rect.height() / 2;
    const int valueX = rangeX(rect, low, high, value);
    painter.setPen(QPen(palette.border, 2));
    painter.drawLine(rect.left(), y, rect.left() + rect.width(), y);
    painter.setPen(QPen(color, 2));
    painter.drawLine(rect.left(), y, valueX, y);
    if (marker > 0) {
        const int markerX = rangeX(rect, low, high, marker);
        painter.setPen(QPen(palette.textDim, 1));
        painter.drawLine(markerX, y - 3, markerX, y + 3);
    }
    drawDot(painter, valueX, y, palette.textPrimary, 2.2);
}

void drawDot(QPainter& painter, double x, double y, const QColor& color, double radius)
{
    const detail::PainterSave saved(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(x, y), radius, radius);
}

void fillBarFraction(QPainter& painter, const QRect& cell, double fraction, const QColor& color)
{
    const double clamped = clampOrLow(fraction, 0.0, 1.0);
    const int width = static_cast<int>(cell.width() * clamped);
    if (width <= 0)
        return;
    painter.fillRect(QRect(cell.left(), cell.top() + 1, width, cell.height() - 2), detail::withAlpha(color, 58));
}

void fillSignedBar(QPainter& painter, const QRect& cell, double value)
{
    const detail::PainterSave saved(painter);
    const UiPalette& palette = uiPalette();
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
    const int length = std::max(0, static_cast<int>((cell.width() / 2.0 - 2.0) * std::abs(clamped)));
    const int centreX = cell.left() + cell.width() / 2;
    if (length > 0) {
        const bool up = clamped >= 0;
        const QRect bar(up ? centreX : centreX - length, cell.top() + 2, length, cell.height() - 4);
        painter.fillRect(bar, detail::withAlpha(up ? palette.positive : palette.negative, 70));
    }
    painter.setPen(QPen(palette.border, 1));
    painter.drawLine(centreX, cell.top() + 1, centreX, cell.bottom() - 1);
}

void fillHeatCell(QPainter& painter, const QRect& cell, double t)
{
    const double u = clampOrLow(t, 0.0, 1.0);
    const HeatScale scale = heatScale();
    const QColor color =
        u < 0.5 ? lerpColor(scale.low, scale.middle, 2.0 * u) : lerpColor(scale.middle, scale.high, 2.0 * (u - 0.5));
    painter.fillRect(cell, color);
}

void fillSignedHeatCell(QPainter& painter, const QRect& cell, double value, double scale)
{
    const double divisor = scale > 0 ? scale : 1.0;
    // An unreadable value shows as neutral rather than as an extreme.
    const double v = std::isnan(value) ? 0.0 : std::clamp(value / divisor, -1.0, 1.0);
    fillHeatCell(painter, cell, v * 0.5 + 0.5);
}

} // namespace veltrane::dense
