// What one footprint frame lays out and shares between the bar columns and the panels
// around them, and the small drawing routines both use. Rebuilt on every paint.
#pragma once

#include "ui/SkiaText.h"

#include <veltrane/footprint_v2.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QPainter;

namespace veltrane {

// A price as a whole number of ticks, halves away from zero.
inline int64_t tickKey(double price, double tick)
{
    return std::llround(price / tick);
}

// An extreme price where both sides traded is an unfinished auction; a one-sided extreme,
// or a level nobody traded, is finished.
inline bool isUnfinishedAuction(double bidVolume, double askVolume)
{
    return bidVolume > 0 && askVolume > 0;
}

// A shown bar as the frame draws it: the time in seconds and the prices with the
// forming bar's live extremes applied.
struct FootprintShownBar {
    uint64_t index = 0;
    int64_t timeSeconds = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
};

struct FootprintColumnSums {
    double delta = 0;
    double total = 0;
    double finish = 0;
};

// Three or more adjacent imbalances of one side in a column.
struct FootprintRun {
    float x = 0;
    float top = 0;
    float bottom = 0;
    bool buy = false;
};

struct FootprintFrame {
    static constexpr float kPlotTop = 28;
    static constexpr float kBarsLeft = 8;

    float width = 0;
    float height = 0;
    float plotHeight = 0;
    float barsWidth = 0;
    float colW = 0;
    float cellW = 0;
    float bottom = 0;
    float top = 0;
    float span = 0;
    double tick = 0;
    int precision = 2;
    int shown = 0;
    const FootprintV2Result* result = nullptr;
    std::vector<FootprintShownBar> bars;
    // The newest bar's levels with the live prints merged in, when a merge took place.
    std::vector<FootprintV2Level> merged;
    bool hasMerged = false;
    std::vector<FootprintColumnSums> sums;

    float y(double price) const { return (top - float(price)) / (top - bottom) * plotHeight + kPlotTop; }
    float columnX(int i) const { return float(i) * colW + kBarsLeft; }
    float barsRight() const { return kBarsLeft + barsWidth; }
    // The levels column i draws: the merged list for the forming bar.
    std::span<const FootprintV2Level> levelsOf(int i) const { return levelsOfBar(bars[size_t(i)].index); }
    std::span<const FootprintV2Level> levelsOfBar(uint64_t index) const;
    uint64_t barCount() const { return result ? result->bar_count : 0; }
    bool isNewest(uint64_t index) const { return result && index + 1 == result->bar_count; }
};

// Context of the cell numbers of one column.
struct FootprintCellTextContext {
    QPainter* canvas = nullptr;
    int cellView = 0;
    bool wideCells = false;
    float x = 0;
    float cellW = 0;
    float splitX = 0;
    float rightX = 0;
};

void drawFootprintCellText(const FootprintCellTextContext& context, float rowTop, float rowHeight,
                           double sellVolume, double buyVolume, uint32_t color);

// The running mean until `period` values are in, then the exponential average.
std::vector<double> emaSeries(const std::vector<double>& values, int period);

// Rounded to the nearest integer, halves away from zero, saturating.
long long footprintRound(double value);

// The mono face at a pixel size.
SkFont footprintFont(float size, bool bold = false);

// Text with its right edge at x, baseline y.
void drawFootprintTextRight(QPainter& canvas, const std::string& text, float x, float y, const SkFont& font, uint32_t argb);
float footprintTextWidth(const SkFont& font, const std::string& text);

// printf into a std::string.
std::string footprintFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace veltrane
