#include "panels/economy/EconomyCards.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kCardBandHeight = 15;
constexpr int kCardFooterRoom = 17;

} // namespace

EconomyCardWindow::EconomyCardWindow(EngineHandle* engine, const char* path, QSize minimumSize, bool hover,
                                     QWidget* parent)
    : PolledPanel(engine, {QString::fromLatin1(path), kRefreshIntervalMs}, parent)
{
    setMinimumSize(minimumSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (hover)
        setAttribute(Qt::WA_MouseTracking);
}

bool EconomyCardWindow::readAnswer(const QJsonObject& answer)
{
    asOf_ = answer.value(QLatin1String("as_of")).toString();
    return readCard(answer);
}

void EconomyCardWindow::mouseMoveEvent(QMouseEvent* event)
{
    const int index = cardHoverIndex(chartRect_, hoverPoints(), event->position());
    if (index == hoverIndex_)
        return;
    hoverIndex_ = index;
    markContentDirty();
}

void EconomyCardWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (hoverIndex_ == -1)
        return;
    hoverIndex_ = -1;
    markContentDirty();
}

CardFigure readCardFigure(const QJsonValue& value)
{
    // Non-finite numbers cannot come out of JSON text, but keep the rule where it is read.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return {};
    return {value.toDouble(), true};
}

std::vector<double> readCardSeries(const QJsonValue& value)
{
    std::vector<double> out;
    const QJsonArray array = value.toArray();
    out.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array)
        out.push_back(element.isDouble() ? element.toDouble() : 0.0);
    return out;
}

bool cardAnswerLive(const QJsonObject& answer)
{
    const QJsonValue state = answer.value(QLatin1String("data_state"));
    return state.isString() && state.toString() == QLatin1String("live");
}

int drawCardHeader(QPainter& painter, const QRect& rect, const QString& title, const PanelFrameStatus& frame)
{
    if (frame.hasData) {
        const dense::ColoredText pill = panelStatusPill(frame.lastOkMs, true, frame.errorText, depthClockMs());
        return dense::drawPanelHeader(painter, rect.width(), title, pill.text, pill.color);
    }
    return dense::drawPanelHeader(painter, rect.width(), title, frame.status, uiPalette().textMuted);
}

void drawCardNotice(QPainter& painter, const QRect& rect, int top, const PanelFrameStatus& frame,
                    const char* offlineText, const char* waitingText)
{
    const bool offline = frame.status == QLatin1String(kFrameOffline);
    dense::drawEmptyState(painter, QRect(rect.left() + 16, top, rect.width() - 32, rect.height() - top),
                          QString::fromUtf8(offline ? offlineText : waitingText));
}

void drawCardHeadline(QPainter& painter, int width, const QString& headline, const QColor& headlineColor,
                      const QString& change, const QColor& changeColor, const QString& caption)
{
    const int W = width - 20;
    painter.setFont(panelFrameFont(painter, 12, 700));
    painter.setPen(headlineColor);
    drawText(painter, QRect(10, 30, W, 32), Qt::AlignLeft | Qt::AlignVCenter, headline);
    if (!change.isEmpty()) {
        painter.setPen(changeColor);
        drawText(painter, QRect(10, 32, W, 22), Qt::AlignRight | Qt::AlignTop, change);
    }
    painter.setFont(panelFrameFont(painter, 8, 400));
    painter.setPen(uiPalette().textDim);
    drawText(painter, QRect(10, 62, W, 12), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

QRect drawCardChart(QPainter& painter, const QRect& rect, int bandY, int minRoom, const QString& bandText,
                    const std::vector<double>& values, const dense::ProChartOpts& opts)
{
    if (values.size() < 2 || bandY >= rect.height() - minRoom)
        return {};
    const int W = rect.width() - 20;
    dense::drawTranslatedSectionHeader(painter, 10, bandY, W, bandText, kCardBandHeight);
    const int top = bandY + kCardBandHeight + 2;
    const QRect chart(10, top, W, rect.height() - top - kCardFooterRoom);
    dense::proChart(painter, chart, values, opts);
    return chart;
}

int cardHoverIndex(const QRect& chartRect, std::size_t count, const QPointF& at)
{
    if (count == 0 || !chartRect.isValid() || !chartRect.adjusted(0, -2, 0, 2).contains(at.toPoint()))
        return -1;
    const int plot = std::max(1, chartRect.width() - (chartRect.width() >= 150 ? 51 : 9));
    const double index = std::round((at.x() - chartRect.left() - 3) / plot * double(count - 1));
    return static_cast<int>(std::clamp(index, 0.0, double(count - 1)));
}

void drawCardStatRow(QPainter& painter, int width, const std::array<CardStat, 3>& cells, double captionPoints)
{
    constexpr int kRowTop = 97;
    const int W = width - 20;
    dense::paintRowBackground(painter, QRect(10, kRowTop, W, 18), 0, 0, 0);
    CardRowContext row;
    row.painter = &painter;
    row.xOrigin = 10;
    row.cellWidth = W / 3;
    row.y = kRowTop;
    row.captionPoints = captionPoints;
    for (int column = 0; column < 3; ++column) {
        const CardStat& cell = cells[static_cast<std::size_t>(column)];
        drawCardFootnote(row, column, cell.caption, cell.value, cell.color);
    }
}

CardStat cardStat(const QString& caption, const CardFigure& figure, const char* format, const QColor& color,
                  const QColor& missing)
{
    if (!figure.has)
        return {caption, QStringLiteral("—"), missing};
    return {caption, QString::asprintf(format, figure.value), color};
}

dense::ProChartOpts cardPercentChart(const std::vector<double>& values, const QColor& lineColor, int hoverIndex)
{
    dense::ProChartOpts opts;
    opts.lineColor = lineColor;
    opts.formatter = [](double v) { return QString::asprintf("%+.1f%%", v); };
    const bool below = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
    const bool above = std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
    if (below && above)
        opts.refValue = 0;
    opts.hoverIndex = hoverIndex;
    return opts;
}

QString cardAsOfSuffix(const QString& asOf)
{
    if (asOf.isEmpty())
        return {};
    return QStringLiteral(" · ") + translate(QStringLiteral("as of %1")).arg(asOf);
}

void drawCardFooter(QPainter& painter, const QRect& rect, const QString& caption)
{
    dense::drawLegendFooter(painter, rect, caption, {}, true);
}

QColor cardSignColor(double value, double threshold)
{
    return value >= threshold ? uiPalette().positive : uiPalette().negative;
}

} // namespace veltrane
