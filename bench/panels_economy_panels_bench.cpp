// The economic panels' paints on the GUI thread. Budget: each well inside one 16 ms frame,
// since the inflation reveal and the dashboards' flash repaint every 16 to 33 ms.
#include "panels/economy/ChokepointMonitorWindow.h"
#include "panels/economy/InflationMonitorWindow.h"
#include "panels/economy/JoblessClaimsWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double kEconomyPaintBudgetMs = 16.0;

QByteArray economyBenchBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void economyBenchEnv()
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    qputenv("VELTRANE_CAPTURE", "1");  // every reveal finished: the whole chart each frame
}

void BM_InflationMonitorPaint(benchmark::State& state)
{
    economyBenchEnv();
    veltrane::InflationMonitorWindow panel(nullptr);
    panel.resize(1200, 600);
    QJsonArray series;
    for (const char* id : {"CORE_PCE", "CORE_CPI", "CPI", "PCE", "PPI"}) {
        QJsonArray points;
        for (int i = 0; i < 60; ++i)
            points.append(QJsonObject{{"yoy_pct", 3.0 + std::sin(i / 7.0 + id[1]) * 1.5}});
        series.append(QJsonObject{{"id", id}, {"points", points}});
    }
    panel.onFetched(economyBenchBody({{"target_yoy", 2.0}, {"series", series}}));
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&image);
        panel.paintContent(painter, panel.rect());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kEconomyPaintBudgetMs);
}
BENCHMARK(BM_InflationMonitorPaint)->Unit(benchmark::kMillisecond);

void BM_ChokepointDashboardPaint(benchmark::State& state)
{
    economyBenchEnv();
    veltrane::ChokepointMonitorWindow panel(nullptr);
    panel.resize(1000, 420);
    QJsonArray rows;
    for (int i = 0; i < 16; ++i)
        rows.append(QJsonObject{{"name", QStringLiteral("Strait %1").arg(i)}, {"transits", 30.0 + 20 * i},
                                {"pct_vs_avg", -20.0 + 3 * i}, {"capacity_dwt", 1.5e6 * (i + 1)},
                                {"tanker", 0.4}, {"container", 0.35}, {"dry_bulk", 0.25}});
    panel.onFetched(economyBenchBody({{"as_of_date", "2026-01-01"}, {"chokepoints", rows}}));
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    // The paint itself: a render of the unchanged dashboard only copies its cached picture.
    for (auto _ : state) {
        QPainter painter(&image);
        panel.paintContent(painter, panel.rect());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kEconomyPaintBudgetMs);
}
BENCHMARK(BM_ChokepointDashboardPaint)->Unit(benchmark::kMillisecond);

void BM_JoblessClaimsCardPaint(benchmark::State& state)
{
    economyBenchEnv();
    veltrane::JoblessClaimsWindow card(nullptr);
    card.resize(720, 420);
    QJsonArray spark;
    for (int i = 0; i < 260; ++i)
        spark.append(220000.0 + 15000.0 * std::sin(i / 9.0));
    card.onFetched(economyBenchBody({{"initial", QJsonObject{{"value", 225000.0}, {"wow_chg", -4000.0}}},
                                     {"initial_spark", spark}, {"data_state", "live"}}));
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&image);
        card.paintContent(painter, card.rect());
    }
    clock.stop();
    if (!card.chartRect().isValid())
        state.SkipWithError("no chart was painted");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kEconomyPaintBudgetMs);
}
BENCHMARK(BM_JoblessClaimsCardPaint)->Unit(benchmark::kMillisecond);

} // namespace
