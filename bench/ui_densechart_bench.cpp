// The dense chart's full paint at 800 x 400: grid, area, average and band, recession shading,
// both strips, extremes, x labels, legend, last-value pill and hover readout, for a monthly
// series (240 points, straight segments) and a long daily one (10,000 points, curved path).
#include "ui/dense/DenseChart.h"

#include "BenchQtApp.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace dense = veltrane::dense;

struct DenseChartBenchInput {
    std::vector<double> values;
    dense::ProChartOpts opts;
};

DenseChartBenchInput denseChartBenchInput(int count, bool forecast)
{
    DenseChartBenchInput input;
    input.values.reserve(count);
    for (int i = 0; i < count; ++i) {
        input.values.push_back(100.0 + 8.0 * std::sin(i / 11.0) + 0.01 * i);
        const QDate date = QDate(1990, 1, 1).addDays(i * 30 / std::max(1, count / 240));
        input.opts.dates.push_back(date);
        input.opts.xLabels.push_back(date.toString(QStringLiteral("MMM yy")));
    }
    input.opts.hoverIndex = count * 3 / 4;
    input.opts.label = QStringLiteral("Series");
    input.opts.refValue = 100.0;
    input.opts.forecast = forecast;
    return input;
}

void BM_DenseChartPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    const DenseChartBenchInput input = denseChartBenchInput(static_cast<int>(state.range(0)), state.range(1) != 0);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        dense::proChart(painter, image.rect(), input.values, input.opts);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DenseChartPaint)->Args({240, 0})->Args({240, 1})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

} // namespace
