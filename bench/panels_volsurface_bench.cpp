// The Greeks panel and the vol-surface panels on the paths that repeat: the worker's
// greeks build of a chain, the Greeks paint, the heat grid's paint and one frame of the
// turning 3-D field (drawn every 33 ms while it is shown).
#include "BenchQtApp.h"

#include "marketdata/SnapshotStore.h"
#include "panels/gamma/OptionsGreeksWindow.h"
#include "panels/options/VolSurface3DWindow.h"
#include "panels/options/VolSurfaceWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace veltrane {
namespace {

QByteArray greeksBenchChain(int strikes)
{
    QJsonArray entries;
    for (int i = 0; i < strikes; ++i)
        entries.append(QJsonObject{{"strike", 450.0 + i},   {"call_bid", 5.1},     {"call_ask", 5.3},    {"call_last", 5.2},
                                   {"call_iv", 18.5},       {"call_delta", 0.51},  {"call_gamma", 0.02}, {"call_theta", -0.4},
                                   {"call_vega", 0.3},      {"put_bid", 4.9},      {"put_ask", 5.0},     {"put_last", 4.95},
                                   {"put_iv", 19.0},        {"put_delta", -0.49},  {"put_gamma", 0.02},  {"put_theta", -0.38},
                                   {"put_vega", 0.29},      {"call_oi", 1000},     {"put_oi", 900}});
    return QJsonDocument(QJsonObject{{"underlying", "SPY"},
                                     {"underlying_price", 450.0 + strikes / 2},
                                     {"expiries", QJsonArray{"2026-12-18"}},
                                     {"selected_expiry", 0},
                                     {"entries", entries}})
        .toJson(QJsonDocument::Compact);
}

QByteArray surfaceBenchBody(int strikes, int expiries)
{
    QJsonArray strikeList, dtes, grid;
    for (int k = 0; k < strikes; ++k)
        strikeList.append(500.0 + 5 * k);
    for (int i = 0; i < expiries; ++i) {
        dtes.append(1 + 7 * i);
        QJsonArray row;
        for (int k = 0; k < strikes; ++k)
            row.append(16.0 + 0.02 * (k - strikes / 2) * (k - strikes / 2) + 3.0 * std::exp(-i / 3.0));
        grid.append(row);
    }
    return QJsonDocument(QJsonObject{{"spot", 500.0 + 2.5 * strikes},
                                     {"strikes", strikeList},
                                     {"dtes", dtes},
                                     {"iv_grid", grid},
                                     {"data_state", "live"}})
        .toJson(QJsonDocument::Compact);
}

void BM_GreeksBuildOfAChain(benchmark::State& state)
{
    const QByteArray body = greeksBenchChain(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OptionsGreeksWindow::buildGreeks(QStringLiteral("SPY"), body, 1'797'000'000));
}
BENCHMARK(BM_GreeksBuildOfAChain)->Arg(25)->Arg(400)->Unit(benchmark::kMicrosecond);

// A widget's full repaint into an image, as a show or a new answer causes.
template <class W>
void repaintInto(W& window, QImage& image)
{
    window.update();
    window.render(&image);
}

void BM_GreeksPaint(benchmark::State& state)
{
    bench::ensureCoreApp();
    OptionsGreeksWindow window(nullptr, nullptr);
    window.resize(900, 520);
    // The rows arrive as in the terminal: a chain filed in the store, built, handed back.
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("ES"), greeksBenchChain(25));
    for (int i = 0; i < 1000 && window.rows().empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        repaintInto(window, image);
    state.counters["rows"] = double(window.rows().size());
}
BENCHMARK(BM_GreeksPaint)->Unit(benchmark::kMillisecond);

void BM_VolSurfaceHeatGridPaint(benchmark::State& state)
{
    bench::ensureCoreApp();
    VolSurfaceWindow window(nullptr, nullptr);
    window.resize(900, 620);
    window.onFetched(surfaceBenchBody(31, 8));
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.markContentDirty();
        window.render(&image);
    }
}
BENCHMARK(BM_VolSurfaceHeatGridPaint)->Unit(benchmark::kMillisecond);

void BM_VolSurface3DFrame(benchmark::State& state)
{
    bench::ensureCoreApp();
    VolSurface3DWindow window(nullptr, nullptr);
    window.resize(900, 620);
    window.onFetched(surfaceBenchBody(31, int(state.range(0))));
    window.growth = 1.0;
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.yaw = std::fmod(window.yaw + 0.0043, 6.283185307179586);
        window.markContentDirty();
        window.render(&image);
    }
    state.counters["columns"] = double(selectSurfaceStrikes(window.grid).size() * state.range(0));
}
BENCHMARK(BM_VolSurface3DFrame)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
