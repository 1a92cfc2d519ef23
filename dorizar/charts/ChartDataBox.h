// The crosshair's readouts as texts and the data box as an image: the bar under the
// pointer with its change, volume and delta, the price and time boxes' texts.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

struct ChartTheme;
struct SkFont;

// A bar as the chart shows it: Heikin-Ashi values for styles 0 and 3, plain ones for
// 1 and 2; the last bar from the live bar while that is valid.
struct ChartDisplayedBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

struct ChartDataBoxRow {
    QString label;
    QString value;
    uint32_t argb = 0;
};

struct ChartDataBoxContent {
    QString dateLine;
    std::array<ChartDataBoxRow, 7> rows;
};

// What the data box reads of one bar: as shown, the close before it (its own open for
// the first bar), its split volume and its start.
struct ChartDataBoxBar {
    ChartDisplayedBar shown;
    double previousClose = 0;
    double buyVolume = 0;
    double sellVolume = 0;
    int64_t timeSec = 0;
};

// Guarantees: the box has its seven rows in their order (O, H, L, C, CHG, VOL, DLT), the
// close and change in the colour of the move from the close before; the delta reads "--"
// for a bar with volume and no split, "0" within its rounding, else signed in the colour
// of its side; the image is as wide as the widest text needs, at the given pixel ratio.
class ChartDataBox {
public:
    static ChartDataBoxContent content(const ChartDataBoxBar& bar, int decimals, int64_t timeframeMs,
                                       const ChartTheme& theme);
    // Written in the axis labels' font.
    static QImage render(const ChartDataBoxContent& content, const ChartTheme& theme, const SkFont& font, qreal ratio);
    // The price box: percent or indexed on those scales with a base, else the price.
    static QString priceText(double price, int scaleMode, double percentBase, int decimals);
    // The time box: the clock and zone under a day's bars, the date from them on.
    static QString timeText(int64_t timeMs, int64_t timeframeMs);
};

} // namespace veltrane
