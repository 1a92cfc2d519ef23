/*
 * Serves a footprint frame's level lookup, its text helpers and a moving average series. A cell's
 * volume takes one path to the screen: it is rounded to an integer, formatted into a string,
 * measured with the font and drawn from a baseline. The routines keep no state of their own, so
 * font, position and colour come in with each call or its context.
 */
#include "profiles/FootprintPaint.h"

#include <QColor>
#include <QPainter>

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace veltrane {

// The span borrows from `merged` or from the result, so it must not outlive either. `index` counts
// bars in the result, not shown columns, and has to be below barCount().
std::span<const FootprintV2Level> FootprintFrame::levelsOfBar(uint64_t index) const
{
    if (hasMerged && isNewest(index))
        return {merged.data(), merged.size()};
    const FootprintV2Bar& bar = result->bars[index];
    if (!bar.levels || bar.level_count == 0)
        return {};
    return {bar.levels, size_t(bar.level_count)};
}

long long footprintRound(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    // The largest long long becomes 2^63 as a double, one more than the type holds, so equality
    // has to saturate too; casting it would be undefined.
    if (rounded >= double(std::numeric_limits<long long>::max()))
        return std::numeric_limits<long long>::max();
    if (rounded <= double(std::numeric_limits<long long>::min()))
        return std::numeric_limits<long long>::min();
    return (long long)rounded;
}

SkFont footprintFont(float size, bool bold)
{
    SkFont font;
    font.typeface = bold ? monoTypefaceBold() : monoTypeface();
    font.size = size;
    font.edging = SkFontEdging::AntiAlias;
    // Synthetic bold stands in only when there is no bold typeface; a real one would be thickened
    // twice.
    font.embolden = bold && !font.typeface;
    return font;
}

float footprintTextWidth(const SkFont& font, const std::string& text)
{
    return measureSkText(font, text.c_str(), text.size());
}

void drawFootprintTextRight(QPainter& canvas, const std::string& text, float x, float y, const SkFont& font,
                            uint32_t argb)
{
    drawSkText(&canvas, text.c_str(), x - footprintTextWidth(font, text), y, font, QColor::fromRgba(argb));
}

std::string footprintFormat(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0)
        return {};
    // vsnprintf returns the length the full text needs, not what fitted: a 300-character text
    // reports 300 but leaves 255 in the buffer.
    return std::string(buffer, size_t(std::min<int>(written, int(sizeof buffer) - 1)));
}

void drawFootprintCellText(const FootprintCellTextContext& context, float rowTop, float rowHeight,
                           double sellVolume, double buyVolume, uint32_t color)
{
    if (!context.canvas || !context.wideCells || rowHeight < 4.5f)
        return;
    // A row of 8 gives size 7.5; rows from 4.5 to 6 all get 5.5.
    const float size = rowHeight >= 11.5f ? 11.0f : std::max(rowHeight - 0.5f, 5.5f);
    const SkFont font = footprintFont(size);
    const float baseline = rowTop + rowHeight / 2 + size * 0.34f;
    QPainter& canvas = *context.canvas;
    const QColor paint = QColor::fromRgba(color);
    switch (context.cellView) {
    case 0:
        drawFootprintTextRight(canvas, footprintFormat("%lld", footprintRound(sellVolume)), context.splitX - 2,
                               baseline, font, color);
        drawFootprintTextRight(canvas, footprintFormat("%lld", footprintRound(buyVolume)),
                               context.x + context.cellW - 2, baseline, font, color);
        return;
    case 1:
    case 2: {
        // The difference is taken before rounding, so it can differ from the two numbers of view
        // 0: buy 2.5 and sell 1.4 show as 3 and 1, yet the delta is +1.
        const std::string text = context.cellView == 1
                                     ? footprintFormat("%+lld", footprintRound(buyVolume - sellVolume))
                                     : footprintFormat("%lld", footprintRound(buyVolume + sellVolume));
        const float x = context.x + (context.cellW - footprintTextWidth(font, text)) / 2;
        drawSkText(&canvas, text.c_str(), x, baseline, font, paint);
        return;
    }
    default:
        return;
    }
}

std::vector<double> emaSeries(const std::vector<double>& values, int period)
{
    std::vector<double> out(values.size());
    // With period 3, k is 0.5 and the values 2, 4, 6, 8 give 2, 3, 4.5, 6.25: the third value is
    // already blended into the mean of the first two.
    const double k = 2.0 / (double(period) + 1.0);
    double sum = 0;
    for (size_t at = 0; at < values.size(); ++at) {
        const auto i = int64_t(at) + 1;
        sum += values[at];
        if (i < period)
            out[at] = sum / double(i);
        else
            out[at] = at == 0 ? values[at] : out[at - 1] * (1 - k) + values[at] * k;
    }
    return out;
}

} // namespace veltrane
