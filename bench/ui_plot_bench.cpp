// The data panels repaint their small charts on every hover move: a whole plot (grid,
// zero line, a 250-point line, 250 bars, labels and a tooltip) is one frame's work.
#include "ui/PlotFrame.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QList<double> plotBenchValues(int count)
{
    QList<double> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(40 * std::sin(i * 0.07) + 10 * std::cos(i * 0.31));
    return values;
}

void BM_PlotFullChart(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const QList<double> values = plotBenchValues(250);
    QImage target(640, 320, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const veltrane::PlotFrame frame{QRectF(8, 24, 570, 280), -55, 55};
    for (auto _ : state) {
        target.fill(Qt::black);
        veltrane::drawPlotTitle(painter, QRectF(0, 0, 640, 24), QStringLiteral("Net flows"));
        const QList<double> ticks = veltrane::drawPlotGrid(painter, frame, 0);
        veltrane::drawPlotZeroLine(painter, frame);
        veltrane::drawPlotSeries(painter, frame, values, QColor(59, 130, 246), veltrane::PlotStyle::Bars, 1.0);
        veltrane::drawPlotSeries(painter, frame, values, QColor(255, 107, 53), veltrane::PlotStyle::Line, 1.5);
        veltrane::drawPlotDivider(painter, frame.rect);
        veltrane::drawPlotYLabels(painter, frame, ticks, 1);
        veltrane::drawPlotTooltip(painter, frame.rect, QPointF(300, 120), QStringLiteral("Week 12"),
                                  QStringLiteral("+1,234"), QColor(160, 165, 170));
        benchmark::DoNotOptimize(target.constBits());
    }
    painter.end();
}
BENCHMARK(BM_PlotFullChart)->Unit(benchmark::kMicrosecond);

} // namespace
