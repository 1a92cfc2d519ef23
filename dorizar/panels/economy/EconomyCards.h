// What the small economy cards share: reading their figures, the header and notice, the
// headline with its change, the chart under its band, the pointer over the chart and the
// footer. Plain functions, so each card stays a direct child of PerfPanel.
#pragma once

#include "marketdata/PanelDataFetcher.h"

#include <QColor>
#include <QTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

class QPainter;
class QPointF;

namespace veltrane {

struct PanelFrameStatus;

namespace dense {
struct ProChartOpts;
}

// The fetcher and refresh timer of a card, connected to its slots and started.
template <class Panel>
void wireCardFetch(Panel* panel, PanelDataFetcher*& fetcher, QTimer*& refreshTimer, int refreshMs)
{
    fetcher = new PanelDataFetcher(panel);
    QObject::connect(fetcher, &PanelDataFetcher::fetched, panel, &Panel::onFetched);
    QObject::connect(fetcher, &PanelDataFetcher::failed, panel, &Panel::onFetchFailed);
    refreshTimer = new QTimer(panel);
    QObject::connect(refreshTimer, &QTimer::timeout, panel, &Panel::refresh);
    refreshTimer->start(refreshMs);
}

// A figure that counts only when the answer held a JSON number.
struct CardFigure {
    double value = 0;
    bool has = false;
};

CardFigure readCardFigure(const QJsonValue& value);
// Every element, a non-number as 0.
std::vector<double> readCardSeries(const QJsonValue& value);
// `data_state` exactly "live".
bool cardAnswerLive(const QJsonObject& answer);

// The 22-px header: the age pill while the card holds data, else its stored status in muted.
// Returns the header's bottom.
int drawCardHeader(QPainter& painter, const QRect& rect, const QString& title, const PanelFrameStatus& frame);
// The notice below the header: `offlineText` when the status is exactly "OFFLINE".
void drawCardNotice(QPainter& painter, const QRect& rect, int top, const PanelFrameStatus& frame,
                    const char* offlineText, const char* waitingText);
// The headline at the left and its change at the right (none when `change` is empty), bold
// 12 pt, and the caption under them.
void drawCardHeadline(QPainter& painter, int width, const QString& headline, const QColor& headlineColor,
                      const QString& change, const QColor& changeColor, const QString& caption);
// The chart's band at `bandY` and the chart from 2 px below it to 17 px above the bottom,
// when the series has two values and the band starts above `rect.height() - minRoom`.
// Returns where the chart went, null when it was left out.
QRect drawCardChart(QPainter& painter, const QRect& rect, int bandY, int minRoom, const QString& bandText,
                    const std::vector<double>& values, const dense::ProChartOpts& opts);
// The month under the pointer, -1 when it is not over the chart.
int cardHoverIndex(const QRect& chartRect, std::size_t count, const QPointF& at);
// A pointer move or leave: true when the hovered month changed and the card must repaint.
bool moveCardHover(int& hoverIndex, const QRect& chartRect, std::size_t count, const QPointF& at);
bool leaveCardHover(int& hoverIndex);

struct CardStat {
    QString caption;
    QString value;
    QColor color;
};
// The row of three figures at y 97 over a plain row background, through the frame's footnote cells.
void drawCardStatRow(QPainter& painter, int width, const std::array<CardStat, 3>& cells, double captionPoints = 7.5);
// "—" in `missing` without the figure, else the formatted figure in its colour.
CardStat cardStat(const QString& caption, const CardFigure& figure, const char* format, const QColor& color,
                  const QColor& missing);
// A percent history's chart: "%+.1f%%" values, a zero line when it crosses zero.
dense::ProChartOpts cardPercentChart(const std::vector<double>& values, const QColor& lineColor, int hoverIndex);
// " · as of %1" translated, or nothing without a date.
QString cardAsOfSuffix(const QString& asOf);
// The footer line of a card without legend swatches; the caption is already translated.
void drawCardFooter(QPainter& painter, const QRect& rect, const QString& caption);
// Blue from `threshold` up, red below it.
QColor cardSignColor(double value, double threshold = 0);

} // namespace veltrane
