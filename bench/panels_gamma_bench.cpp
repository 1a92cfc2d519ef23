// The dealer-gamma answer, read on the GUI thread once per market root a minute. Budget:
// 600 strikes, 5 prior windows and a 30 x 200 projection in <= 5 ms.
#include "panels/gamma/GexAnswer.h"

#include "BenchBudget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// 600 strikes, 5 prior windows over them, and a 30-horizon by 200-column projection.
QByteArray largeGexAnswer()
{
    QJsonArray strikes;
    for (int i = 0; i < 600; ++i) {
        const double strike = 6500.0 + 5.0 * i;
        strikes.append(QJsonObject{{"strike", strike},     {"net_gex", 1e9 - i * 1e7}, {"call_gex", 2e9},
                                   {"put_gex", -1e9},      {"call_gex_vol", 1e8},      {"put_gex_vol", -5e7},
                                   {"net_gex_vol", 5e7},   {"zero_dte_gex", 3e8},      {"call_dex", 1e6},
                                   {"put_dex", -1e6},      {"net_dex", 0.0},           {"call_dex_vol", 1e5},
                                   {"put_dex_vol", -1e5},  {"net_dex_vol", 0.0}});
    }
    QJsonArray priors;
    for (const int window : {1, 5, 10, 15, 30}) {
        QJsonArray points;
        for (int i = 0; i < 600; ++i)
            points.append(QJsonObject{{"strike", 6500.0 + 5.0 * i}, {"net_gex", 1e9 - i * 1e7}});
        priors.append(QJsonObject{{"windowMin", window}, {"t", 1.7e9}, {"strikes", points}});
    }
    QJsonArray spotAxis, horizons, grid, flips, live, expired;
    for (int j = 0; j < 200; ++j)
        spotAxis.append(6800.0 + j * 2.0);
    for (int h = 0; h < 30; ++h) {
        QJsonArray row;
        for (int j = 0; j < 200; ++j)
            row.append((j - 100) * 1e10 * (1.0 - h / 40.0));
        grid.append(row);
        horizons.append(h * 10);
        flips.append(7000.0);
        live.append(120 - h);
        expired.append(h / 40.0);
    }
    const QJsonObject projection{{"spot_axis", spotAxis}, {"horizons_min", horizons}, {"net_gex", grid},
                                 {"flip", flips},         {"live_contracts", live},   {"expired_oi_share", expired},
                                 {"iv_source", "chain_iv_held_constant"},            {"oi_basis", "frozen_at_cycle"},
                                 {"spot_ref", 7000.0},    {"contracts", 120},         {"total_oi", 50000.0}};
    const QJsonObject answer{{"symbol", "ES"},     {"callWall", 7100.0},  {"putWall", 6900.0},
                             {"gexFlip", 7000.0},  {"strikes", strikes},  {"strikesPrior", priors},
                             {"projection", projection}, {"spot", 7001.0}, {"totalGex", 2.5e12}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

constexpr double kGexAnswerBudgetMs = 5.0;

void BM_ParseGexAnswerLarge(benchmark::State& state)
{
    const QByteArray body = largeGexAnswer();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::parseGexAnswer(body));
    clock.stop();
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kGexAnswerBudgetMs);
}
BENCHMARK(BM_ParseGexAnswerLarge)->Unit(benchmark::kMillisecond);

} // namespace
