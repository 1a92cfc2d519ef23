// The indicator panel's hot paths. Budgets: a 1200 x 600 paint of 600 points with three
// companions and the prints table 3 ms; reading a dated 2,000-point answer 10 ms; a wheel
// step with its repaint 3 ms.
#include "panels/economy/FredIndicatorWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kIndicatorPaintBudgetMs = 3.0;
constexpr double kIndicatorReadBudgetMs = 10.0;
constexpr double kIndicatorWheelStepBudgetMs = 3.0;

QJsonArray indicatorBenchSeries(int count, double phase)
{
    QJsonArray values;
    for (int i = 0; i < count; ++i)
        values.append(50.0 + 10.0 * std::sin(i / 17.0 + phase) + 3.0 * std::sin(i / 2.3));
    return values;
}

QByteArray indicatorBenchAnswer(int points, int companions)
{
    QJsonArray dates;
    const QDate last(2025, 6, 1);
    for (int i = points - 1; i >= 0; --i)
        dates.append(last.addMonths(-i).toString(QStringLiteral("yyyy-MM")));
    QJsonArray extras;
    for (int k = 0; k < companions; ++k)
        extras.append(QJsonObject{{"label", QStringLiteral("SERIES %1").arg(k + 1)},
                                  {"spark", indicatorBenchSeries(points, k + 1.0)}});
    const QJsonObject answer{{"value", 51.2},   {"data_state", "live"}, {"suffix", "%"},
                             {"mom", -0.4},     {"yoy_pct", 2.1},      {"avg", 50.8},
                             {"range_lo", 37.}, {"range_hi", 63.},     {"sub", "monthly, SA"},
                             {"as_of", "2025-06"}, {"spark", indicatorBenchSeries(points, 0)},
                             {"spark_dates", dates}, {"extras", extras}, {"primary_label", "MAIN"}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

std::unique_ptr<veltrane::FredIndicatorWindow> indicatorBenchPanel(QSize size)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");  // the harness feeds the answers
    auto panel = std::make_unique<veltrane::FredIndicatorWindow>(nullptr, QStringLiteral("/api/panels/bench"),
                                                                 QStringLiteral("BENCH SERIES"));
    panel->resize(size);
    return panel;
}

void indicatorBenchPaint(veltrane::FredIndicatorWindow& panel, QImage& image)
{
    QPainter painter(&image);
    panel.paintContent(painter, panel.rect());
}

void BM_IndicatorPaintWideWithCompanions(benchmark::State& state)
{
    auto panel = indicatorBenchPanel({1200, 600});
    panel->onFetched(indicatorBenchAnswer(600, 3));
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    indicatorBenchPaint(*panel, image);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        indicatorBenchPaint(*panel, image);
    clock.stop();
    if (panel->chartRect().isNull())
        state.SkipWithError("no chart was painted");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kIndicatorPaintBudgetMs);
}
BENCHMARK(BM_IndicatorPaintWideWithCompanions)->Unit(benchmark::kMillisecond);

void BM_IndicatorReadDatedAnswer(benchmark::State& state)
{
    auto panel = indicatorBenchPanel({700, 300});
    const QByteArray body = indicatorBenchAnswer(2000, 0);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        panel->onFetched(body);
    clock.stop();
    if (panel->model().dayLabels.size() != 2000)
        state.SkipWithError("the dates were not read");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kIndicatorReadBudgetMs);
}
BENCHMARK(BM_IndicatorReadDatedAnswer)->Unit(benchmark::kMillisecond);

void BM_IndicatorWheelStepAndRepaint(benchmark::State& state)
{
    auto panel = indicatorBenchPanel({1200, 600});
    panel->onFetched(indicatorBenchAnswer(600, 3));
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    indicatorBenchPaint(*panel, image);
    const QPointF at = QRectF(panel->chartRect()).center();
    int steps = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        // Four steps in, four out, so the window stays within the history.
        const int delta = (steps++ / 4) % 2 ? -120 : 120;
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.get(), &event);
        indicatorBenchPaint(*panel, image);
    }
    clock.stop();
    if (panel->chartRect().isNull())
        state.SkipWithError("no chart was painted");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kIndicatorWheelStepBudgetMs);
}
BENCHMARK(BM_IndicatorWheelStepAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace
