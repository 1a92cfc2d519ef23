#include "selftest/ChartShotSupport.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartViewport.h"
#include "selftest/ShotImageCheck.h"
#include "studies/Study.h"
#include "ui/Fnv1a64.h"

#include <QCoreApplication>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <random>

namespace veltrane {

namespace {

constexpr uint32_t kTapeSeed = 20240817;

// libstdc++'s normal distribution is the polar method and keeps the second value, which
// the walks' draw order relies on.
struct TapeDraws {
    explicit TapeDraws(uint32_t seed) : engine(seed) {}
    double normal() { return normalDist(engine); }
    double uniform() { return uniformDist(engine); }

    std::mt19937 engine;
    std::normal_distribution<double> normalDist{0.0, 1.0};
    std::uniform_real_distribution<double> uniformDist{0.0, 1.0};
};

struct TapeBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

// Open, close, high and low from the previous close, in the walks' shared draw order.
TapeBar drawPrices(TapeDraws& draws, double prev, double base, double tick, double vol)
{
    TapeBar bar;
    bar.open = prev;
    bar.close = roundToTick(draws.normal() * vol + bar.open - (bar.open - base) * 0.018, tick);
    bar.high = roundToTick(std::abs(draws.normal()) * vol * 0.65 + std::max(bar.open, bar.close), tick);
    bar.low = roundToTick(std::min(bar.open, bar.close) - std::abs(draws.normal()) * vol * 0.65, tick);
    return bar;
}

QJsonObject barJson(int index, const TapeBar& bar)
{
    return QJsonObject{
        {QStringLiteral("time"),
         double(kChartShotTapeStartMs + (shotHistoryAtOneTime() ? 0 : index) * kChartShotTapeStepMs)},
        {QStringLiteral("open"), bar.open},
        {QStringLiteral("high"), bar.high},
        {QStringLiteral("low"), bar.low},
        {QStringLiteral("close"), bar.close},
        {QStringLiteral("volume"), bar.volume},
    };
}

QByteArray ohlcJson(const QJsonArray& bars)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

} // namespace

double roundToTick(double value, double tick)
{
    return std::round(value / tick) * tick;
}

uint32_t symbolWalkSeed(const QString& symbol)
{
    return static_cast<uint32_t>(fnv1a64(symbol) + kTapeSeed);
}

bool shotHistoryLeftEmpty()
{
    return qEnvironmentVariableIsSet("VELTRANE_SHOT_EMPTY_HISTORY");
}

bool shotHistoryAtOneTime()
{
    return qEnvironmentVariableIsSet("VELTRANE_SHOT_ONE_TIME_HISTORY");
}

bool shotFixtureLeftEmpty()
{
    return qEnvironmentVariableIsSet("VELTRANE_SHOT_EMPTY_FIXTURE");
}

QByteArray symbolBarWalkJson(const QString& symbol, double base, double tick)
{
    if (shotHistoryLeftEmpty())
        return ohlcJson({});
    TapeDraws draws(symbolWalkSeed(symbol));
    const double s0 = base * 0.0006;
    double vol = s0;
    double prev = base;
    QJsonArray bars;
    for (int i = 0; i < kChartShotTapeBars; ++i) {
        vol = vol + std::abs(draws.normal()) * s0 * 0.08 + (s0 - vol) * 0.05;
        if (draws.uniform() < 0.05)
            vol += s0 * 1.5;
        vol = std::min(vol, s0 * 4);
        TapeBar bar = drawPrices(draws, prev, base, tick, vol);
        bar.volume = std::round(draws.uniform() * 700 + (bar.high - bar.low) / tick * 0.6 + 650);
        bars.append(barJson(i, bar));
        prev = bar.close;
    }
    return ohlcJson(bars);
}

QByteArray esBarWalkJson(bool withBuyVolume)
{
    if (shotHistoryLeftEmpty())
        return ohlcJson({});
    constexpr double kBase = 5300.0;
    constexpr double kTick = 0.25;
    TapeDraws draws(kTapeSeed);
    double vol = 1.5;
    double prev = kBase;
    QJsonArray bars;
    for (int i = 0; i < kChartShotTapeBars; ++i) {
        vol = vol + std::abs(draws.normal()) * 0.12 + (1.5 - vol) * 0.05;
        if (draws.uniform() < 0.05)
            vol += 2.2;
        vol = std::min(vol, 6.5);
        TapeBar bar = drawPrices(draws, prev, kBase, kTick, vol);
        bar.volume = std::round(draws.uniform() * 700 + (bar.high - bar.low) * 240 + 650);
        QJsonObject json = barJson(i, bar);
        if (withBuyVolume)
            json.insert(QStringLiteral("buyVolume"), std::round((draws.uniform() * 0.3 + 0.35) * bar.volume));
        bars.append(json);
        prev = bar.close;
    }
    return ohlcJson(bars);
}

std::vector<studies::Bar> randomWalkBars(int count, double startPrice, int64_t startTime, int64_t step)
{
    if (shotHistoryLeftEmpty())
        return {};
    std::mt19937 engine(kTapeSeed);
    std::normal_distribution<double> normal(0.0, 1.0);
    double price = startPrice;
    double vol = 1.2;
    std::vector<studies::Bar> bars(size_t(std::max(count, 0)));
    for (size_t i = 0; i < bars.size(); ++i) {
        studies::Bar& bar = bars[i];
        vol = vol * 0.85 + (std::abs(normal(engine)) + 0.6) * 0.15;
        bar.open = price;
        price = std::max(price + normal(engine) * vol, 5.0);
        bar.close = price;
        bar.altClose = price;
        bar.time = startTime + (shotHistoryAtOneTime() ? 0 : step * int64_t(i));
        bar.high = std::max(bar.open, bar.close) + std::abs(normal(engine)) * vol * 0.5;
        bar.low = std::min(bar.open, bar.close) - std::abs(normal(engine)) * vol * 0.5;
        bar.volume = std::abs(normal(engine)) * 600 + 1000;
    }
    return bars;
}

QByteArray ohlcBarsJson(const std::vector<studies::Bar>& bars)
{
    QJsonArray array;
    for (const studies::Bar& bar : bars) {
        array.append(QJsonObject{
            {QStringLiteral("time"), double(bar.time)},
            {QStringLiteral("open"), bar.open},
            {QStringLiteral("high"), bar.high},
            {QStringLiteral("low"), bar.low},
            {QStringLiteral("close"), bar.close},
            {QStringLiteral("volume"), bar.volume},
        });
    }
    return ohlcJson(array);
}

namespace {

bool visibleBarsPriced(const ChartCanvasV3& chart, const QRectF& plot)
{
    const int64_t first = int64_t(chart.parts().frameLayout.firstVisibleBar);
    const int64_t end = std::min(first + chart.visibleBarCount(), chart.parts().workspaceBuild.loadedBars());
    if (first >= end || plot.height() <= 0)
        return false;
    // The price one pixel of the scale spans, and a tick's rounding of what it reads.
    const double pixel = std::abs(chart.priceAtY(float(plot.top() + 1)) - chart.priceAtY(float(plot.bottom() - 1)))
                         / std::max(1.0, plot.height() - 2);
    const double slack = pixel + std::max(chart.parts().identity.tickSize, 0.0);
    const ChartCanvasParts parts = chart.parts();
    const ChartViewport shown = parts.priceScale.displayedViewport(parts.timeScale.view(), parts.plotGeometry);
    for (int64_t i = first; i < end; ++i) {
        const std::array<double, kChartBarSlots> bar = chart.barAt(i);
        const double high = bar[chart_slot::kHigh];
        const double low = bar[chart_slot::kLow];
        const double close = bar[chart_slot::kClose];
        if (!(low >= 0) || !(high >= low))
            return false;
        const float highY = shown.priceToY(high);
        const float lowY = shown.priceToY(low);
        if (std::min(highY, lowY) < plot.top() - 1 || std::max(highY, lowY) > plot.bottom() + 1)
            return false;
        if (std::abs(chart.priceAtY(shown.priceToY(close)) - close) > slack)
            return false;
    }
    return true;
}

} // namespace

QList<QPair<QString, QString>> chartDrawnContent(const ChartCanvasV3& chart)
{
    const QRectF plot = chart.parts().paintPass.plotAsDrawn;
    QSet<int64_t> times;
    if (chart.visibleBarCount() > 0) {
        for (int x = int(std::ceil(plot.left())); x < int(std::floor(plot.right())); ++x) {
            if (const int64_t time = chart.barTimeAtX(float(x)))
                times.insert(time);
        }
    }
    return {{QStringLiteral("placed"), QString::number(times.size())},
            {QStringLiteral("priced"), visibleBarsPriced(chart, plot) ? QStringLiteral("yes") : QStringLiteral("no")}};
}

void runEventPasses(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

int reportTopColourShot(std::FILE* out, const char* tag, const QImage& image, bool saved, const QString& path,
                        const char* countName, int count, bool reportSaveFailure)
{
    const TopColourCensus census = topColourCensus(image);
    const bool blank = census.topColourFraction > kTopColourCeiling;
    const bool passed = saved && !blank;
    const QByteArray where = saved ? path.toLocal8Bit() : QByteArrayLiteral("SAVE-FAILED");
    std::fprintf(out, "%s: %s topcolorfrac=%.4f distinctcolors=%d (%dx%d) %s=%d -> %s\n", tag, passed ? "PASS" : "FAIL",
                 census.topColourFraction, census.distinctColours, image.width(), image.height(), countName, count,
                 where.constData());
    if (!saved && reportSaveFailure)
        std::fprintf(out, "%s: PNG save FAILED\n", tag);
    if (blank)
        std::fprintf(out, "%s: image is BLANK (one color > 92%%)\n", tag);
    std::fflush(out);
    return passed ? 0 : 1;
}

} // namespace veltrane
