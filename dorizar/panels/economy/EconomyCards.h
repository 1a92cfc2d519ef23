// What the small economy cards share: reading their figures, the header and notice, the
// headline with its change, the chart under its band, the pointer over the chart and the
// footer. Plain functions, so each card stays a direct child of PerfPanel.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

class QPainter;
class QPointF;

namespace veltrane {

class EngineHandle;

namespace dense {
struct ProChartOpts;
}

// The lifecycle every economy card shares (second generation, bare failure wording): one
// path fetched from construction and every six hours, the answer handed to the card's own
// reader, and the pointer over its chart.
class EconomyCardWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    const QString& asOf() const { return asOf_; }
    QRect chartRect() const { return chartRect_; }
    int hoverIndex() const { return hoverIndex_; }

protected:
    // `hover` turns on mouse tracking for a card whose chart answers the pointer.
    EconomyCardWindow(EngineHandle* engine, const char* path, QSize minimumSize, bool hover, QWidget* parent);

    // Replaces the card's model from an accepted answer; true when the card now holds data.
    virtual bool readCard(const QJsonObject& answer) = 0;
    // The number of points of the chart the pointer moves over.
    virtual std::size_t hoverPoints() const { return 0; }

    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QString asOf_;
    QRect chartRect_;
    int hoverIndex_ = -1;

private:
    bool readAnswer(const QJsonObject& answer) final;
};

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
// The band text comes translated. Returns where the chart went, null when it was left out.
QRect drawCardChart(QPainter& painter, const QRect& rect, int bandY, int minRoom, const QString& bandText,
                    const std::vector<double>& values, const dense::ProChartOpts& opts);
// The month under the pointer, -1 when it is not over the chart.
int cardHoverIndex(const QRect& chartRect, std::size_t count, const QPointF& at);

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
