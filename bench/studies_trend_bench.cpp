// The Redav Uravizara study's costs: one compute over a long one-minute history (the chart's
// build job pays it with every build), and drawing its side panel
// afresh, as the chart does when the read-out, theme or plot size changes.
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/ChartTheme.h"
#include "ui/Typefaces.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace veltrane::studies {
namespace {

std::vector<Bar> trendBenchBars(int count)
{
    std::vector<Bar> bars(static_cast<size_t>(count));
    double price = 5000;
    uint32_t seed = 17;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double open = price;
        price += (double(seed >> 24) / 255.0 - 0.5) * 4;
        bars[size_t(i)] = Bar{1'700'000'000 + 60 * i, open, std::max(open, price) + 0.5, std::min(open, price) - 0.5,
                              price, price, 100, 55, 45, 0};
    }
    return bars;
}

void BM_TrendArchitectCompute20kMinuteBars(benchmark::State& state)
{
    const std::vector<Bar> bars = trendBenchBars(20'000);
    const StudyContext context{.bars = bars.data(), .count = bars.size(), .tickSize = 0.25, .lastBarClosed = true};
    TrendArchitectStudy study;
    study.fillDefaults();
    StudyOutput out;
    for (auto _ : state) {
        study.compute(context, 0, out);
        benchmark::DoNotOptimize(study.panelState().effectiveLookback);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bars.size()));
}
BENCHMARK(BM_TrendArchitectCompute20kMinuteBars)->Unit(benchmark::kMillisecond);

void BM_TrendArchitectPanelDraw(benchmark::State& state)
{
    bench::ensureCoreApp();
    const std::vector<Bar> bars = trendBenchBars(2'000);
    TrendArchitectStudy study;
    study.fillDefaults();
    StudyOutput out;
    study.compute({.bars = bars.data(), .count = bars.size()}, 0, out);
    QImage image(QSize(560, 640), QImage::Format_ARGB32_Premultiplied);
    const TypefaceRef typeface = monoTypeface();
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QRectF drawn = drawTrendArchitectPanel(&painter, defaultChartTheme(), typeface, 0, 0, 560, 640,
                                                     study.panelState());
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_TrendArchitectPanelDraw)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane::studies
