// Level touches: the per-print classification the live engine runs on the GUI thread, the
// step the backfiller takes on the GUI thread when a full replay window arrives (one
// window of 50,000 ticks fed to the job's classifier), and the reading of such a window's
// JSON, which the fetcher does on the pool.
#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelTouchClassifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using veltrane::HistoricalTick;
using veltrane::LevelObject;

constexpr int kWindowTicks = 50'000;
constexpr int64_t kFirstTickMs = 1'700'000'000'000;
constexpr double kLevelPrice = 5400.0;

LevelObject benchLevel()
{
    LevelObject level;
    level.id = 1;
    level.symbol = QStringLiteral("ES");
    level.price1 = kLevelPrice;
    return level;
}

// A walk in quarter points around the level, so visits start and end all through the window.
QList<HistoricalTick> walkAroundLevel()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-1, 1);
    QList<HistoricalTick> ticks;
    ticks.reserve(kWindowTicks);
    double price = kLevelPrice + 3;
    for (int i = 0; i < kWindowTicks; ++i) {
        price += 0.25 * step(random);
        if (price > kLevelPrice + 8 || price < kLevelPrice - 8)
            price = kLevelPrice;
        ticks.append(HistoricalTick{kFirstTickMs + i * 10, price, 1, true});
    }
    return ticks;
}

void BM_BackfillWindowClassified(benchmark::State& state)
{
    const QList<HistoricalTick> window = walkAroundLevel();
    for (auto _ : state) {
        veltrane::BackfillClassification classified(benchLevel());
        classified.feed(window, kFirstTickMs, kFirstTickMs + kWindowTicks * 10);
        benchmark::DoNotOptimize(classified.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kWindowTicks);
}
BENCHMARK(BM_BackfillWindowClassified)->Unit(benchmark::kMillisecond);

void BM_LevelTouchFeedPerPrint(benchmark::State& state)
{
    const QList<HistoricalTick> window = walkAroundLevel();
    veltrane::LevelTouchClassifier classifier(benchLevel(), 0.25);
    int64_t rows = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        const HistoricalTick& tick = window[i];
        classifier.feed(tick.tsMs, tick.price, 0, [&rows](const veltrane::LevelTouchRow&) { ++rows; });
        i = (i + 1) % window.size();
    }
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_LevelTouchFeedPerPrint);

void BM_ReplayWindowJsonRead(benchmark::State& state)
{
    QJsonArray array;
    for (const HistoricalTick& tick : walkAroundLevel())
        array.append(QJsonObject{{QStringLiteral("t"), double(tick.tsMs) * 1000},
                                 {QStringLiteral("p"), tick.price},
                                 {QStringLiteral("s"), tick.size},
                                 {QStringLiteral("side"), QStringLiteral("b")}});
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("ticks"), array}}).toJson(QJsonDocument::Compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::HistoricalTickFetcher::parseTicksJson(body).size());
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ReplayWindowJsonRead)->Unit(benchmark::kMillisecond);

} // namespace
