// Economic events on the time axis: a tick with a pennant per release in view, a card for
// the hovered one, and a countdown pill while a high-impact release is due within half an
// hour.
#pragma once

#include "charts/ChartViewport.h"
#include "marketdata/ChartEconEvent.h"
#include "ui/ChartTheme.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

// Reads the events as of one clock; it keeps a reference to the list for its own life.
class ChartEconMarkerPainter {
public:
    ChartEconMarkerPainter(const QList<ChartEconEvent>& events, int64_t nowMs) : events_(events), nowMs_(nowMs) {}

    // The nearest high-impact event strictly after the clock; 0 when none.
    int64_t nextHighImpactMs() const;
    // Whether a countdown pill is due, so the frame ticks every second.
    bool countdownDue() const;

    // "—" for an empty or blank value.
    static QByteArray valueText(const QString& text);
    // "CPI" for a consumer-price release; else the title's first word, upper-cased.
    static QString countdownLabel(const QString& title);

    // What a paint needs of the chart: where a time sits on the plot (NaN when it has no
    // place), the plot, the colours, the pointer, the pill's right edge and the text of a
    // pill that holds the corner left of it (empty for none).
    struct Frame {
        std::function<float(int64_t ms)> timeToX;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
        QPointF pointer;
        float countdownRight = 0;
        QString cornerPill;
    };
    // The markers in view, the card of the one under the pointer and the countdown pill.
    void paint(QPainter& painter, const Frame& frame) const;

private:
    void paintCard(QPainter& painter, const Frame& frame, const ChartEconEvent& event, float hoverX) const;
    void paintCountdown(QPainter& painter, const Frame& frame) const;

    const QList<ChartEconEvent>& events_;
    int64_t nowMs_ = 0;
};

} // namespace veltrane
