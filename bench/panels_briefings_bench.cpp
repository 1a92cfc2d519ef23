// The briefing panels' GUI-thread work: the morning packet's 5-second refresh (six followed
// symbols with 1,500 bars each in the engine) and its full page at 1280 x 760; the Ideas
// panel's 2-second ranking over six pairs of 8,192 bars each.
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/briefings/TradeIdeaWindow.h"

#include "engine/EngineHandle.h"
#include "settings/AlertPrefs.h"
#include "ui/Fnv1a64.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QPainter>
#include <QSettings>

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t kBenchDay = 86'400;

// `count` five-minute bars ending today, a gentle walk around `base`.
std::vector<EngineBar> briefingBenchBars(int count, double base, int64_t step = 300)
{
    const int64_t end = QDateTime::currentSecsSinceEpoch() / kBenchDay * kBenchDay + 12 * 3600;
    std::vector<EngineBar> bars;
    bars.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double close = base + std::sin(i * 0.05) * base * 0.01;
        bars.push_back({.time = end - int64_t(count - i) * step, .open = close, .high = close + 1, .low = close - 1,
                        .close = close, .volume = 100.0 + i % 17, .aux1 = 0, .aux2 = 0});
    }
    return bars;
}

void seedPacketSymbols(const veltrane::EngineHandle& engine)
{
    const char* symbols[] = {"BBES", "BBNQ", "BBRTY", "BBYM", "BBBTC", "BBVIX"};
    for (const char* symbol : symbols)
        engine.ingestBars(veltrane::fnv1a64(QString::fromLatin1(symbol)), briefingBenchBars(1500, 5000));
    QSettings().setValue(QLatin1String(veltrane::kMarqueeSymbolsKey), QStringLiteral("BBES,BBNQ,BBRTY,BBYM,BBBTC,BBVIX"));
}

void BM_MorningPacketRefresh(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    veltrane::EngineHandle engine;
    seedPacketSymbols(engine);
    veltrane::MorningPacketWindow packet(&engine, nullptr, nullptr);
    for (auto _ : state) {
        packet.refreshOvernight();
        packet.refreshLevels();
        packet.refreshAlerts();
        benchmark::DoNotOptimize(packet.overnight.size());
    }
}
BENCHMARK(BM_MorningPacketRefresh)->Unit(benchmark::kMillisecond);

void BM_MorningPacketPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    veltrane::EngineHandle engine;
    seedPacketSymbols(engine);
    veltrane::MorningPacketWindow packet(&engine, nullptr, nullptr);
    QImage image(1280, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        packet.paintContent(painter, QRect(0, 0, 1280, 760));
    }
}
BENCHMARK(BM_MorningPacketPaint)->Unit(benchmark::kMillisecond);

void BM_TradeIdeaRanking(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    veltrane::EngineHandle engine;
    for (const char* leg : {"ES", "NQ", "GC", "SI", "CL", "BZ", "BTC", "ETH", "EUR", "GBP", "ZN", "ZB"})
        engine.ingestBars(veltrane::fnv1a64(QString::fromLatin1(leg)), briefingBenchBars(8192, 100, 3600));
    veltrane::TradeIdeaWindow ideas(&engine, nullptr);
    for (auto _ : state) {
        ideas.rankIdeas();
        benchmark::DoNotOptimize(ideas.rankedIdeas().size());
    }
}
BENCHMARK(BM_TradeIdeaRanking)->Unit(benchmark::kMillisecond);

} // namespace
