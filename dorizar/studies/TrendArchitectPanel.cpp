#include "studies/TrendArchitectPanel.h"

#include "ui/SkiaText.h"
#include "ui/Translate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace veltrane::studies {

namespace {

constexpr float kPanelFontSize = 11.0f;
constexpr float kPanelInset = 6.0f;
constexpr float kPanelTextInset = 8.0f;
constexpr float kPanelLabelGap = 14.0f;
constexpr float kPanelMinContent = 190.0f;
constexpr float kPanelContentPad = 16.0f;
constexpr float kPanelMinWidth = 120.0f;
constexpr float kPanelMinHeightLimit = 60.0f;
constexpr float kPanelSectionGap = 4.0f;
constexpr float kPanelRadius = 2.0f;
constexpr uint32_t kPanelTitleBandAlpha = 0x12;

uint32_t panelWithAlpha(uint32_t argb, uint32_t alpha)
{
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

// The colour roles of the panel, from the chart's theme.
struct TrendPanelColors {
    explicit TrendPanelColors(const ChartTheme& theme)
        : fill(panelWithAlpha(theme.bgPanel, 0xFF)), border(theme.borderStrong), title(theme.accent),
          label(theme.fgDimmed), band(panelWithAlpha(theme.fg, kPanelTitleBandAlpha)), bullish(theme.up),
          bearish(theme.down), neutral(theme.fgMuted), emphasis(theme.fg),
          mutedBullish(blendThemeColors(theme.up, theme.bgPanel)),
          mutedBearish(blendThemeColors(theme.down, theme.bgPanel))
    {
    }
    uint32_t fill;
    uint32_t border;
    uint32_t title;
    uint32_t label;
    uint32_t band;
    uint32_t bullish;
    uint32_t bearish;
    uint32_t neutral;
    uint32_t emphasis;
    uint32_t mutedBullish;
    uint32_t mutedBearish;
};

std::string panelText(const char* english)
{
    return translateUtf8(english).toStdString();
}

template <typename... Args>
std::string panelNumber(const char* format, Args... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

PanelRow panelTitle(const char* title, const TrendPanelColors& colors)
{
    return {panelText(title), {}, colors.title, true};
}

PanelRow panelWord(const char* label, const char* value, uint32_t color)
{
    return {panelText(label), panelText(value), color, false};
}

PanelRow panelFigure(const char* label, std::string value, uint32_t color)
{
    return {panelText(label), std::move(value), color, false};
}

PanelRow bullBearRow(const char* label, bool bull, const TrendPanelColors& c)
{
    return panelWord(label, bull ? "Bullish" : "Bearish", bull ? c.bullish : c.bearish);
}

void addMomentumRows(std::vector<PanelRow>& rows, const TrendPanelState& s, const TrendPanelColors& c)
{
    rows.push_back(panelTitle("MOMENTUM & QUALITY", c));
    const double d = s.deltaStrength;
    const uint32_t deltaColor = d >= 80 ? c.emphasis : d >= 60 ? c.bullish : d >= 40 ? c.neutral : c.mutedBearish;
    rows.push_back(panelFigure("Delta Strength", panelNumber("%.0f%%", d), deltaColor));

    const double t = s.stochK;
    const double u = s.stochKPrev;
    if (t >= 80 && t > u)
        rows.push_back(panelWord("Momentum State", "Rising & OB", c.bearish));
    else if (t <= 20 && t <= u)
        rows.push_back(panelWord("Momentum State", "Falling & OS", c.bullish));
    else if (t > u)
        rows.push_back(panelWord("Momentum State", "Rising", c.bullish));
    else
        rows.push_back(panelWord("Momentum State", "Falling", c.bearish));

    const double w = s.momentum;
    if (w >= 75)
        rows.push_back(panelWord("Volatility Range", "Overbought", c.bearish));
    else if (w >= 60)
        rows.push_back(panelWord("Volatility Range", "Near Overbought", c.mutedBearish));
    else if (w > 40)
        rows.push_back(panelWord("Volatility Range", "Normal Range", c.neutral));
    else if (w > 25)
        rows.push_back(panelWord("Volatility Range", "Near Oversold", c.mutedBullish));
    else
        rows.push_back(panelWord("Volatility Range", "Oversold", c.bullish));

    const double e = s.efficiency;
    if (e >= 0.6)
        rows.push_back(panelWord("Trend Efficiency", "Strong Trend", c.emphasis));
    else if (e >= 0.45)
        rows.push_back(panelWord("Trend Efficiency", "Trending", c.bullish));
    else if (e >= 0.3)
        rows.push_back(panelWord("Trend Efficiency", "Mixed", c.neutral));
    else if (e >= 0.15)
        rows.push_back(panelWord("Trend Efficiency", "Noisy", c.mutedBearish));
    else
        rows.push_back(panelWord("Trend Efficiency", "Very Noisy", c.bearish));
}

void addRegimeRows(std::vector<PanelRow>& rows, const TrendPanelState& s, const TrendPanelColors& c)
{
    rows.push_back(panelTitle("TREND REGIME", c));
    if (s.bullRegime)
        rows.push_back(panelWord("Regime State", "Bull Regime", c.bullish));
    else if (s.bearRegime)
        rows.push_back(panelWord("Regime State", "Bear Regime", c.bearish));
    else
        rows.push_back(panelWord("Regime State", "No Regime", c.neutral));

    const double a = std::max(s.bullAlignment, s.bearAlignment);
    const char* alignment = a >= 0.78 ? "Strong" : a >= 0.56 ? "Moderate" : "Weak";
    rows.push_back(panelWord("Trend Alignment", alignment, a >= s.alignmentThreshold ? c.emphasis : c.neutral));

    const double h = s.hurst;
    if (h > 0.55)
        rows.push_back(panelWord("Market Character", "Trending", c.emphasis));
    else if (h < 0.45)
        rows.push_back(panelWord("Market Character", "Mean Reverting", c.bearish));
    else
        rows.push_back(panelWord("Market Character", "Mixed", c.neutral));

    const double accel = s.trendAcceleration;
    if (accel > 0.001)
        rows.push_back(panelWord("Trend Momentum", "Accelerating", s.longRising ? c.bullish : c.mutedBullish));
    else if (accel < -0.001)
        rows.push_back(panelWord("Trend Momentum", "Decelerating", s.longRising ? c.mutedBearish : c.bearish));
    else
        rows.push_back(panelWord("Trend Momentum", "Steady", c.neutral));
}

void addPrismRows(std::vector<PanelRow>& rows, const TrendPanelState& s, const TrendPanelColors& c)
{
    rows.push_back(panelTitle("PRISM ADAPTIVE", c));
    rows.push_back(panelWord("Mode", s.adaptive ? "Adaptive" : "Fixed", s.adaptive ? c.bullish : c.neutral));
    const uint32_t lookbackColor = s.baseLength < s.effectiveLookback ? c.emphasis
        : s.baseLength == s.effectiveLookback                         ? c.neutral
                                                                      : c.mutedBullish;
    rows.push_back(panelFigure("Eff. Lookback", panelNumber("%d", s.effectiveLookback), lookbackColor));
    rows.push_back(panelFigure("Eff. Rails (a/s)", panelNumber("%d / %d", s.fastRailLength, s.slowRailLength),
                               s.fastRailLength > s.railReference ? c.emphasis : c.neutral));
}

void addOptimizerRows(std::vector<PanelRow>& rows, const TrendPanelState& s, const TrendPanelColors& c)
{
    rows.push_back(panelTitle("AUTO-OPTIMIZER", c));
    if (s.autoOptimize && s.optimizerActive)
        rows.push_back(panelWord("Status", "Active", c.bullish));
    else if (s.autoOptimize)
        rows.push_back(panelWord("Status", "Warming Up", c.mutedBullish));
    else
        rows.push_back(panelWord("Status", "Disabled", c.neutral));
    rows.push_back(panelFigure("Test Lengths",
                               panelNumber("%d / %d / %d", s.testLengthLow, s.scaledBase, s.testLengthHigh),
                               c.neutral));
    const bool longLeads = s.weightMid <= s.weightLong && s.weightLong >= s.weightShort;
    const uint32_t scoreColor = longLeads ? c.emphasis : s.weightMid <= s.weightShort ? c.mutedBullish : c.neutral;
    rows.push_back(panelFigure("Scores (S/M/L)",
                               panelNumber("%.2f / %.2f / %.2f", s.scoreShort, s.scoreMid, s.scoreLong), scoreColor));
    const int d = s.chosenLength - s.scaledBase;
    const uint32_t adjustColor = d > 0 ? c.emphasis : d == 0 ? c.neutral : c.mutedBullish;
    rows.push_back(panelFigure("Length Adjustment", panelNumber("%s%d", d > 0 ? "+" : "", d), adjustColor));
}

float panelTextWidth(const SkFont& font, const std::string& text)
{
    return measureSkText(font, text.data(), text.size());
}

} // namespace

std::vector<PanelRow> trendPanelRows(const TrendPanelState& state, const ChartTheme& theme)
{
    const TrendPanelColors colors(theme);
    std::vector<PanelRow> rows;
    rows.reserve(24);
    rows.push_back(panelTitle("TREND STATE", colors));
    rows.push_back(bullBearRow("Immediate Bias", state.immediateBull, colors));
    rows.push_back(bullBearRow("Short Term", state.shortBull, colors));
    rows.push_back(bullBearRow("Medium Term", state.mediumBull, colors));
    rows.push_back(bullBearRow("Long Term", state.longBull, colors));
    addMomentumRows(rows, state, colors);
    addRegimeRows(rows, state, colors);
    addPrismRows(rows, state, colors);
    addOptimizerRows(rows, state, colors);
    return rows;
}

namespace {

// Where the panel goes and what it holds, before anything is drawn.
struct PanelLayout {
    SkFont font;
    float rowHeight = 0;
    float ascent = 0;
    std::vector<PanelRow> rows;
    float x = 0;
    float y = 0;
    float w = 0;
    float height = 0;
};

PanelLayout layOutPanel(const ChartTheme& theme, const TypefaceRef& typeface, float plotLeft, float plotTop,
                        float plotWidth, float plotHeight, const TrendPanelState& state)
{
    SkFont font;
    font.typeface = typeface;
    font.size = kPanelFontSize;
    font.edging = SkFontEdging::AntiAlias;
    const QFontMetricsF metrics(toQFont(font));
    const float rowHeight = std::max(float(metrics.lineSpacing()) + 3.0f, 15.0f);
    const float ascent = -float(metrics.ascent()); // negative, as Skia gives it

    std::vector<PanelRow> rows = trendPanelRows(state, theme);
    // Measured over every row, before a short plot drops some.
    float content = 0;
    for (const PanelRow& row : rows) {
        const float width = row.isHeader
            ? panelTextWidth(font, row.text)
            : panelTextWidth(font, row.text) + kPanelLabelGap + panelTextWidth(font, row.value);
        content = std::max(content, width);
    }
    content = std::max(content, kPanelMinContent) + kPanelContentPad;

    const auto rowAdds = [rowHeight](const PanelRow& row, size_t index) {
        return rowHeight + (row.isHeader && index > 0 ? kPanelSectionGap : 0.0f);
    };
    const float limit = std::max(plotHeight - 2 * kPanelInset, kPanelMinHeightLimit);
    float height = kPanelInset;
    size_t kept = 0;
    for (; kept < rows.size(); ++kept) {
        const float add = rowAdds(rows[kept], kept);
        if (height + add > limit)
            break;
        height += add;
    }
    // A section title is never left without its rows.
    while (kept > 0 && rows[kept - 1].isHeader) {
        --kept;
        height -= rowAdds(rows[kept], kept);
    }
    rows.resize(kept);
    height += kPanelInset;

    const float x = plotLeft + kPanelInset;
    const float y = plotTop + kPanelInset;
    const float w = std::min(std::max(plotWidth - 2 * kPanelInset, kPanelMinWidth), content);
    return PanelLayout{font, rowHeight, ascent, std::move(rows), x, y, w, height};
}

} // namespace

QRectF trendArchitectPanelRect(const ChartTheme& theme, const TypefaceRef& typeface, float plotLeft, float plotTop,
                               float plotWidth, float plotHeight, const TrendPanelState& state)
{
    if (!state.ready)
        return {};
    const PanelLayout layout = layOutPanel(theme, typeface, plotLeft, plotTop, plotWidth, plotHeight, state);
    return QRectF(QPointF(layout.x, layout.y), QPointF(layout.x + layout.w, layout.y + layout.height));
}

QRectF drawTrendArchitectPanel(QPainter* canvas, const ChartTheme& theme, const TypefaceRef& typeface, float plotLeft,
                               float plotTop, float plotWidth, float plotHeight, const TrendPanelState& state)
{
    if (canvas == nullptr || !state.ready)
        return {};
    const PanelLayout layout = layOutPanel(theme, typeface, plotLeft, plotTop, plotWidth, plotHeight, state);
    const SkFont& font = layout.font;
    const float rowHeight = layout.rowHeight;
    const float ascent = layout.ascent;
    const std::vector<PanelRow>& rows = layout.rows;
    const float x = layout.x;
    const float y = layout.y;
    const float w = layout.w;
    const float height = layout.height;
    const TrendPanelColors colors(theme);

    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath background;
    background.addRoundedRect(QRectF(x, y, w, height), kPanelRadius, kPanelRadius);
    canvas->fillPath(background, QColor::fromRgba(colors.fill));
    QPen border(QColor::fromRgba(colors.border), 1.0);
    canvas->setPen(border);
    canvas->setBrush(Qt::NoBrush);
    canvas->drawRoundedRect(QRectF(QPointF(x + 0.5, y + 0.5), QPointF(x + w - 0.5, y + height - 0.5)), kPanelRadius,
                            kPanelRadius);

    float baseline = y + kPanelInset - ascent;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PanelRow& row = rows[i];
        if (row.isHeader) {
            if (i > 0)
                baseline += kPanelSectionGap;
            canvas->fillRect(QRectF(x + 1, ascent + baseline - 1, w - 2, rowHeight - 1),
                             QColor::fromRgba(colors.band));
            drawSkText(canvas, row.text.c_str(), x + kPanelTextInset, baseline, font, QColor::fromRgba(row.color));
        } else {
            drawSkText(canvas, row.text.c_str(), x + kPanelTextInset, baseline, font, QColor::fromRgba(colors.label));
            const float valueWidth = panelTextWidth(font, row.value);
            drawSkText(canvas, row.value.c_str(), x + w - kPanelTextInset - valueWidth, baseline, font,
                       QColor::fromRgba(row.color));
        }
        baseline += rowHeight;
    }
    canvas->restore();
    return QRectF(QPointF(x, y), QPointF(x + w, y + height));
}

} // namespace veltrane::studies
