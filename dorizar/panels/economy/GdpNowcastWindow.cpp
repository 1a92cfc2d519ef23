/*
 * Turns one nowcast answer into the content of a card that the base frame lays out and paints. The
 * figures read from an answer are kept in the window, and texts, colours and chart values are
 * derived from them again each time content is asked for. The fixed trend rate is the yardstick
 * throughout: it sets the tones, the comparison column and the chart's target value.
 */
#include "panels/economy/GdpNowcastWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

constexpr IndicatorCardTexts kNowcastTexts{"/api/panels/gdp-nowcast", "GDP NOWCAST",
                                           "Couldn't reach the GDP-nowcast feed", "Awaiting GDP-nowcast data…"};

// The plus flag keeps the sign on gains too, so 2.34 becomes "+2.3%" and 0 becomes "+0.0%".
QString signedPercent(double value)
{
    return QString::asprintf("%+.1f%%", value);
}

QString plainPercent(double value)
{
    return QString::asprintf("%.1f%%", value);
}

} // namespace

GdpNowcastWindow::GdpNowcastWindow(EngineHandle* engine, QWidget* parent)
    : IndicatorCardFrame(engine, kNowcastTexts, parent)
{
}

// Three bands: -0.3 is negative, 1.4 keeps the plain text colour, and exactly 2.0 already counts
// as positive. Zero is in the middle band.
QColor GdpNowcastWindow::growthTone(double rate)
{
    const UiPalette& palette = uiPalette();
    if (rate < 0)
        return palette.negative;
    return rate >= kTrendGrowth ? palette.positive : palette.textPrimary;
}

bool GdpNowcastWindow::readCard(const QJsonObject& answer)
{
    GdpNowcastFields& f = fields_;
    f.nowcastValue = jsonNumber(answer.value(QLatin1String("nowcast_pct")), &f.hasNowcastValue);
    f.priorActualValue = jsonNumber(answer.value(QLatin1String("prior_actual_pct")), &f.hasPriorActualValue);
    // The fields outlive the answer, so without this the new track would be appended to the
    // previous one.
    f.spark.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("track")).toArray())
        f.spark.push_back(jsonNumber(element.toObject().value(QLatin1String("value"))));
    // Only the headline figure is required. A missing prior quarter or an empty track merely drops
    // its part of the card.
    return f.hasNowcastValue;
}

IndicatorCardContent GdpNowcastWindow::content() const
{
    const UiPalette& palette = uiPalette();
    const GdpNowcastFields& f = fields_;
    IndicatorCardContent card;
    card.headline = signedPercent(f.nowcastValue);
    card.headlineColor = growthTone(f.nowcastValue);
    if (f.hasPriorActualValue) {
        // An unchanged rate counts as accelerating: 2.1 after 2.1 gets the positive label.
        const bool accelerating = f.nowcastValue >= f.priorActualValue;
        card.sideText = accelerating ? translate(QStringLiteral("ACCELERATING")) : translate(QStringLiteral("SLOWING"));
        card.sideColor = accelerating ? palette.positive : palette.negative;
    }
    card.caption = translate(QStringLiteral("current-quarter real GDP · annualized"));
    card.statsTitle = QStringLiteral("CONTEXT");
    const double vsTrend = f.nowcastValue - kTrendGrowth;
    card.stats = {{
        {translate(QStringLiteral("PRIOR ACTUAL")),
         f.hasPriorActualValue ? signedPercent(f.priorActualValue) : QStringLiteral("—"),
         f.hasPriorActualValue ? growthTone(f.priorActualValue) : palette.textPrimary},
        {translate(QStringLiteral("TREND")), plainPercent(kTrendGrowth), palette.textDim},
        {translate(QStringLiteral("VS TREND")), signedPercent(vsTrend), vsTrend >= 0 ? palette.positive : palette.negative},
    }};
    card.chartRoom = 47;
    const std::size_t n = f.spark.size();
    // Keeps the end of the track: 26 values start at index 6 and leave 20. The comparison comes
    // first because the sizes are unsigned, and 8 - 20 would wrap to a huge index.
    const std::size_t first = n > kChartedQuarters ? n - kChartedQuarters : 0;
    card.chartValues.assign(f.spark.begin() + static_cast<std::ptrdiff_t>(first), f.spark.end());
    // The %1 stays open here; the frame fills it with the number of values charted.
    card.chartTitle = translate(QStringLiteral("NOWCAST · LAST %1 QUARTERS"));
    if (!card.chartValues.empty()) {
        const auto [lo, hi] = std::minmax_element(card.chartValues.begin(), card.chartValues.end());
        card.chartOpts.lineColor = growthTone(card.chartValues.back());
        // Zero becomes the reference only when the track lies on both sides of it: -0.5 to 2.8
        // gives 0.0, while 0.4 to 3.0 gives NaN. minmax_element needs the emptiness check above,
        // since its iterators are dereferenced.
        card.chartOpts.refValue = (*lo < 0 && 0 < *hi) ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    }
    card.chartOpts.formatter = plainPercent;
    card.chartOpts.targetValue = kTrendGrowth;
    card.legend = {{translate(QStringLiteral("above trend")), palette.positive},
                   {translate(QStringLiteral("contraction")), palette.negative}};
    // The caption is translated and completed with the as-of text here, hence the verbatim flag on
    // the next line.
    card.footerCaption = translate(QStringLiteral("current-quarter nowcast · annualized%1 · dotted = trend")).arg(asOfSuffix());
    card.footerVerbatim = true;
    return card;
}

} // namespace veltrane
