// The research panels' GUI-thread work: a Monte Carlo simulation at the defaults and at the
// largest inputs, one walk-forward run over 2000 closes in 12 windows, and a risk-parity
// recompute of five legs.
#include "engine/EngineHandle.h"
#include "panels/quant/MonteCarloWindow.h"
#include "panels/quant/RiskParityWindow.h"
#include "panels/quant/WalkForwardWindow.h"
#include "ui/Fnv1a64.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace veltrane {
namespace {

void BM_MonteCarloSimulate(benchmark::State& state)
{
    bench::ensureCoreApp();
    MonteCarloWindow window;
    window.pathsBox()->setValue(int(state.range(0)));
    window.daysBox()->setValue(int(state.range(1)));
    window.reseedForTest(7);
    for (auto _ : state) {
        window.simulate();
        benchmark::DoNotOptimize(window.median().back());
    }
}
BENCHMARK(BM_MonteCarloSimulate)->Args({200, 30})->Args({5000, 365})->Unit(benchmark::kMillisecond);

// A frame of the panel holding a fan, as a hover or a resize repaints it (the panel's
// picture drawn anew, its strip of inputs included): under 8 ms at the largest inputs. The
// fan's image is drawn on the pool once, before the frames; a frame only shows it.
constexpr double kMonteCarloFrameBudgetMs = 8.0;

void BM_MonteCarloPaint(benchmark::State& state)
{
    bench::ensureCoreApp();
    MonteCarloWindow window;
    window.pathsBox()->setValue(int(state.range(0)));
    window.daysBox()->setValue(int(state.range(1)));
    window.simulate();
    window.resize(900, 520);
    benchmark::DoNotOptimize(window.grab().width());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    if (!window.hasFanImage() || window.fanDrawnOn() == QThread::currentThread()) {
        state.SkipWithError("the fan was not drawn on the pool");
        return;
    }
    const int drawn = window.fanImagesDrawn();
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        window.markContentDirty();
        benchmark::DoNotOptimize(window.grab().width());
    }
    clock.stop();
    if (window.fanImagesDrawn() != drawn || window.isDrawingFan())
        state.SkipWithError("a frame asked for the fan again");
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kMonteCarloFrameBudgetMs);
}
BENCHMARK(BM_MonteCarloPaint)->Args({200, 30})->Args({5000, 365})->Unit(benchmark::kMillisecond);

void BM_WalkForwardRun(benchmark::State& state)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.6);
    std::vector<double> closes;
    for (int i = 0; i < 2000; ++i)
        closes.push_back(100 + 8 * std::sin(i / 6.0) + noise(random));
    for (auto _ : state)
        benchmark::DoNotOptimize(runWalkForward(closes, int(state.range(0))).efficiency);
}
BENCHMARK(BM_WalkForwardRun)->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_RiskParityRecompute(benchmark::State& state)
{
    bench::ensureCoreApp();
    const QStringList legs{"RPB1", "RPB2", "RPB3", "RPB4", "RPB5"};
    for (int k = 0; k < legs.size(); ++k) {
        std::vector<EngineBar> bars;
        for (int i = 0; i < 800; ++i) {
            const double c = 100 * std::exp((i % 2 == 0 ? 0.01 : -0.01) * (k + 1));
            bars.push_back(EngineBar{1'600'000'000 + 86'400 * i, c, c, c, c, 1, 0, 0});
        }
        EngineHandle().ingestBars(fnv1a64(legs[k]), bars);
    }
    EngineHandle engine;
    RiskParityWindow window(&engine);
    window.basketEdit()->setText(legs.join(QStringLiteral(", ")));
    for (auto _ : state) {
        window.recompute();
        benchmark::DoNotOptimize(window.basketVolatility());
    }
}
BENCHMARK(BM_RiskParityRecompute)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
