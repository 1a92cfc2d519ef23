// The header line at the top of the chart: the symbol (or its label), the timeframe and the
// session's phase, the symbol chip a click opens the symbol search from, and the view
// counter at the right edge where the bar has room for it beside the status line.
#pragma once

#include "voice/AssistantTime.h"

#include <QByteArray>
#include <QLatin1String>
#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

struct ChartTheme;

// Guarantees: the line is at most 95 bytes, cut back to a whole UTF-8 character; the
// symbol and timeframe texts are made again only when they change; the counter is drawn
// only where it leaves the status line its fullest room, and the right limit is the
// counter's left edge then, the width otherwise; before bars nothing is laid out.
class ChartHeaderLine {
public:
    static constexpr float kBaseline = 17.0f;

    using SessionPhaseNamer = QLatin1String (*)(int phase);
    // The calendar the shell holds for US sessions and the names of the phases; until a
    // namer is set, no phase is named.
    static void setSessionServices(HolidayTest holiday, SessionPhaseNamer namer);
    // The phase of the symbol's session at `atSec` as the line reads it: "24/7" for a market
    // that never closes, else the phase's name in the language shown. A US session reads
    // the shell's calendar, another exchange's its own.
    static QString phaseText(const QString& symbol, int64_t atSec);

    struct Content {
        // The display label where the chart has one, else the symbol.
        QString shown;
        QString timeframe;
        // The session's phase as the trader reads it; empty for none.
        QString phase;
        int64_t visibleBars = 0;
        int64_t loadedBars = 0;
        float width = 0;
        float height = 0;
    };

    void paint(QPainter& painter, const ChartTheme& theme, const Content& content);
    // Before bars: no line, no chip, and the chart reads "AWAITING TICK DATA" in its middle.
    void paintAwaiting(QPainter& painter, const ChartTheme& theme, float width, float height);

    // Where the last paint put the symbol chip; empty before bars.
    const QRectF& symbolChip() const { return symbolChip_; }
    // Where the status line may start: past the line, with its gap; 0 before bars.
    float textEnd() const { return textEnd_; }
    float rightLimit() const { return rightLimit_; }
    const QByteArray& timeframeText() const { return timeframeText_; }

private:
    QString symbol_;
    QByteArray symbolText_;
    QString timeframe_;
    QByteArray timeframeText_;
    QRectF symbolChip_;
    float textEnd_ = 0;
    float rightLimit_ = 0;
};

} // namespace veltrane
