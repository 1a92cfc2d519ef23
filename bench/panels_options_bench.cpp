// The options panels' hot paths: building a 1,000-strike chain (against nlohmann-json
// reading the same body), filing it, pricing four legs with the payoff, the chain
// table's display role, and the gamma kit's bars for 500 strikes.
#include "BenchQtApp.h"

#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/GexProfileKit.h"
#include "panels/gamma/OptionsChainModel.h"
#include "panels/options/ChainMidTable.h"
#include "panels/options/StrategyBuilderWindow.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace veltrane {
namespace {

QByteArray optionsBenchChain(int strikes, const char* underlying = "SPY")
{
    QJsonArray entries;
    for (int i = 0; i < strikes; ++i) {
        const double k = 300.0 + i * 0.5;
        entries.append(QJsonObject{
            {"strike", k},          {"call_bid", 10.25},   {"call_ask", 10.5},   {"call_last", 10.4},
            {"call_volume", 12345}, {"call_oi", 67890},    {"call_iv", 18.25},   {"call_delta", 0.512},
            {"call_gamma", 0.0123}, {"call_theta", -1.25}, {"call_vega", 2.345}, {"put_bid", 9.75},
            {"put_ask", 10.0},      {"put_last", 9.9},     {"put_volume", 2345}, {"put_oi", 7890},
            {"put_iv", 19.5},       {"put_delta", -0.488}, {"put_gamma", 0.0121}, {"put_theta", -1.2},
            {"put_vega", 2.3}});
    }
    return QJsonDocument(QJsonObject{{"underlying", underlying},
                                     {"underlying_price", 550.0},
                                     {"expiries", QJsonArray{"2026-12-18", "2027-01-15"}},
                                     {"selected_expiry", 0},
                                     {"last_updated_ms", 1'781'000'000'000LL},
                                     {"entries", entries}})
        .toJson(QJsonDocument::Compact);
}

void BM_OptionsChainComputeFromJson(benchmark::State& state)
{
    const QByteArray body = optionsBenchChain(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(OptionsChainV2Workspace::computeFromJson(QStringLiteral("SPY"), body));
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_OptionsChainComputeFromJson)->Unit(benchmark::kMillisecond);

void BM_OptionsChainNlohmannParse(benchmark::State& state)
{
    const QByteArray body = optionsBenchChain(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(body.constData(), body.constData() + body.size()));
}
BENCHMARK(BM_OptionsChainNlohmannParse)->Unit(benchmark::kMillisecond);

void BM_OptionsChainIngest(benchmark::State& state)
{
    bench::ensureCoreApp();
    const QByteArray body = optionsBenchChain(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), body));
    SnapshotStore::instance().clear();
}
BENCHMARK(BM_OptionsChainIngest)->Unit(benchmark::kMillisecond);

// Four legs over 1,000 rows, then the 120-point payoff through the window.
void BM_StrategyPricingAndPayoff(benchmark::State& state)
{
    bench::ensureCoreApp();
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("XYZ"), optionsBenchChain(1000, "XYZ"));
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("XYZ"));
    StrategyBuilderWindow window(nullptr, &bus);
    for (auto _ : state) {
        window.rebuildLegs();
        window.recomputePayoff();
    }
    SnapshotStore::instance().clear();
}
BENCHMARK(BM_StrategyPricingAndPayoff)->Unit(benchmark::kMicrosecond);

void BM_OptionsChainModelDisplay(benchmark::State& state)
{
    bench::ensureCoreApp();
    OptionsChainModel model;
    model.setRows(OptionsChainV2Workspace::computeFromJson(QStringLiteral("SPY"), optionsBenchChain(40)));
    for (auto _ : state) {
        for (int row = 0; row < 40; ++row) {
            for (int column = 0; column < 19; ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column), Qt::DisplayRole));
        }
    }
}
BENCHMARK(BM_OptionsChainModelDisplay)->Unit(benchmark::kMicrosecond);

void BM_GexKitBars500(benchmark::State& state)
{
    bench::ensureCoreApp();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    GexPlotFrame frame;
    frame.plot = QRect(60, 30, 1800, 1020);
    frame.low = 5000;
    frame.high = 6000;
    frame.scale = 1e9;
    std::vector<GexStrike> rows(500);
    for (int i = 0; i < 500; ++i) {
        rows[std::size_t(i)].strike = 5000 + i * 2;
        rows[std::size_t(i)].callGex = 1e7 * (i % 37);
        rows[std::size_t(i)].putGex = -1e7 * (i % 23);
        rows[std::size_t(i)].callGexVol = 4e6 * (i % 11);
        rows[std::size_t(i)].putGexVol = -3e6 * (i % 13);
    }
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (const GexStrike& row : rows) {
            const GexLegs legs = gexLegsFor(row, 1);
            const double y = priceToY(frame, row.strike);
            drawDivergingBar(painter, frame, legs.call, y, 2.0, QColor(30, 79, 166), 0.85);
            drawDivergingBar(painter, frame, legs.put, y, 2.0, QColor(160, 46, 56), 0.85);
            drawDivergingBar(painter, frame, legs.callVolume, y, 1.2, QColor(108, 178, 255), 0.95);
            drawDivergingBar(painter, frame, legs.putVolume, y, 1.2, QColor(255, 108, 122), 0.95);
        }
    }
}
BENCHMARK(BM_GexKitBars500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
