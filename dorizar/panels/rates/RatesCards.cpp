#include "panels/rates/RatesCards.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kCardBandHeight = 15;
constexpr int kCardFooterRoom = 17;

} // namespace

double readNumber(const QJsonValue& value, bool* present)
{
    const bool ok = value.isDouble() && std::isfinite(value.toDouble());
    if (present)
        *present = ok;
    return ok ? value.toDouble() : 0.0;
}

double readNumberOrNaN(const QJsonValue& value)
{
    bool present = false;
    const double number = readNumber(value, &present);
    return present ? number : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> readNumberArray(const QJsonValue& value)
{
    std::vector<double> numbers;
    const QJsonArray array = value.toArray();
    numbers.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array)
        numbers.push_back(readNumber(element));
    return numbers;
}

QString formatBillionsMoney(double billions)
{
    if (std::fabs(billions) < 1000.0)
        return QString::asprintf("$%.0fB", billions);
    return QString::asprintf("$%.2fT", billions / 1000.0);
}

QString shortDayText(const QString& date)
{
    return date.size() >= 10 ? date.right(5) : date;
}

QColor riseIsBadColor(double value, double deadband)
{
    const UiPalette& palette = uiPalette();
    if (value > deadband)
        return palette.negative;
    if (value < -deadband)
        return palette.positive;
    return palette.textMuted;
}

QColor demandRatioColor(double ratio, double strong, double soft)
{
    const UiPalette& palette = uiPalette();
    if (ratio >= strong)
        return palette.positive;
    if (ratio < soft)
        return palette.negative;
    return palette.textPrimary;
}

QFont cardFont(const QPainter& painter, double points, int weight)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

void drawCardText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QColor& color,
                  double points, int weight)
{
    painter.setFont(cardFont(painter, points, weight));
    painter.setPen(color);
    drawText(painter, rect, flags, text);
}

dense::ColoredText cardHeaderStatus(bool live, qint64 lastOkMs, const QString& errorText, const QString& status)
{
    if (live)
        return panelStatusPill(lastOkMs, true, errorText, QDateTime::currentMSecsSinceEpoch());
    return {status, uiPalette().textMuted};
}

int drawCardHeader(QPainter& painter, const QRect& rect, const QColor& fill, const QString& title,
                   const dense::ColoredText& status)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, fill);
    return dense::drawPanelHeader(painter, rect.width(), title, status.text, status.color);
}

void drawCardNotice(QPainter& painter, const QRect& rect, int headerBottom, const QString& notice)
{
    dense::drawEmptyState(painter, rect.adjusted(16, headerBottom, -16, 0), notice);
}

QString asOfCaption(const QString& captionTemplate, const QString& asOf)
{
    const QString dated = asOf.isEmpty() ? QString() : QStringLiteral(" · ") + translate(QStringLiteral("as of %1")).arg(asOf);
    return translate(captionTemplate).arg(dated);
}

void drawCardHeadline(QPainter& painter, int y, int width, const CardHeadline& headline)
{
    const UiPalette& palette = uiPalette();
    drawCardText(painter, QRect(10, y, width, 32), Qt::AlignLeft | Qt::AlignVCenter, headline.value,
                 palette.textPrimary, 12, 700);
    if (!headline.change.isEmpty())
        drawCardText(painter, QRect(10, y + headline.changeTop, width, 22), Qt::AlignRight | Qt::AlignTop,
                     headline.change, headline.changeColor, headline.changePoints, 700);
    drawCardText(painter, QRect(10, y + 32, width, 12), Qt::AlignLeft | Qt::AlignVCenter, headline.caption,
                 palette.textDim, 8, 400);
}

QRect drawCardTrend(QPainter& painter, const QRect& rect, int y, const CardTrend& trend)
{
    const int width = rect.width() - 20;
    const int bandBottom = dense::drawTranslatedSectionHeader(painter, 10, y, width, trend.band, kCardBandHeight);
    const int top = bandBottom + 2;
    const QRect chartRect(10, top, width, rect.height() - top - kCardFooterRoom);
    dense::ProChartOpts opts;
    opts.lineColor = trend.lineColor;
    opts.formatter = trend.formatter;
    opts.refValue = trend.refValue;
    opts.hoverIndex = trend.hoverIndex;
    dense::proChart(painter, chartRect, *trend.values, opts);
    return chartRect;
}

int ChartHover::indexAt(const QPoint& pos, int points) const
{
    if (points <= 0 || !chartRect.isValid() || !chartRect.adjusted(0, -2, 0, 2).contains(pos))
        return -1;
    const int plotWidth = std::max(chartRect.width() >= 150 ? chartRect.width() - 51 : chartRect.width() - 9, 1);
    const double at = double(pos.x() - chartRect.left() - 3) / plotWidth * (points - 1);
    return std::clamp(static_cast<int>(std::lround(at)), 0, points - 1);
}

bool ChartHover::move(const QPoint& pos, int points)
{
    const int index = indexAt(pos, points);
    if (index == hoverIndex)
        return false;
    hoverIndex = index;
    return true;
}

bool ChartHover::leave()
{
    if (hoverIndex == -1)
        return false;
    hoverIndex = -1;
    return true;
}

} // namespace veltrane
