// The status line right of the header: the last price, the change since the first bar in
// view, a pill while the data is loading or stale, and the countdown to the bar's close,
// each placed only while it fits before the header's right limit.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

struct ChartTheme;

// The chart as the status line reads it.
struct ChartStatusInput {
    double lastPrice = 0;
    // The close of the first bar in view.
    double reference = 0;
    int decimals = 2;
    int64_t nowMs = 0;
    int64_t lastBarSec = 0;
    int64_t timeframeMs = 0;
    bool live = false;
    bool staleFlag = false;
    bool replay = false;
    bool loading = false;
    int64_t loadingSinceMs = 0;
    // As the header shows it.
    QString timeframeText;
    // The running bar's end (0: none) and the clock it runs against.
    int64_t barEndMs = 0;
    int64_t clockMs = 0;
    // Where the header's text ends and where the line must end.
    float left = 0;
    float right = 0;
};

// One text of the line at its x on the line's baseline, in the small font (variant 1) or
// the axis labels' font (variant 0); a pill's text comes with its box.
struct ChartStatusItem {
    QString text;
    float x = 0;
    uint32_t argb = 0;
    int variant = 0;
    QRectF pillBox;
};

// Guarantees: the price always comes first; the items after it come left to right without
// overlapping and none ends past `right`; the pill says loading only in the first seconds of a
// load, else stale, in the down colour on weekdays only.
class ChartStatusLine {
public:
    static constexpr float kBaseline = 17.0f;
    using Measure = std::function<float(int variant, const QString& text)>;

    static QList<ChartStatusItem> layout(const ChartStatusInput& input, const ChartTheme& theme,
                                         const Measure& measure);
    // "66m", "2h", "3d" in the language shown.
    static QString ageText(int64_t ageSec);
    static QString countdownText(int64_t secondsLeft);
};

} // namespace veltrane
