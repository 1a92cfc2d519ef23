// The yield-curve panel repaints every 16 ms during its entry run: one paint mid-run
// (ripples and the shrinking click picture at 20 %, callouts in flight at 60 %) with twelve
// tenors, three reference curves and 78 weeks of 2s10s. Budget: 8 ms at 1280 x 720; what
// stays put through the run comes from kept layers, so a frame paints what moves.
#include "panels/rates/YieldCurveWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray yieldCurveBenchBody()
{
    const char* tenors[] = {"M1", "M2", "M3", "M6", "Y1", "Y2", "Y3", "Y5", "Y7", "Y10", "Y20", "Y30"};
    QByteArray points;
    QByteArray older;
    for (int i = 0; i < 12; ++i) {
        points += QStringLiteral(R"(%1{"tenor":"%2","yield_pct":%3,"change_bps":%4,"change_1w_bps":%5})")
                      .arg(i ? "," : "")
                      .arg(QLatin1String(tenors[i]))
                      .arg(4.4 - 0.05 * i + 0.01 * i * i)
                      .arg(i % 5 - 2)
                      .arg(i % 7 - 3)
                      .toUtf8();
        older += QStringLiteral(R"(%1{"tenor":"%2","yield_pct":%3})")
                     .arg(i ? "," : "")
                     .arg(QLatin1String(tenors[i]))
                     .arg(4.6 - 0.03 * i)
                     .toUtf8();
    }
    QByteArray history;
    for (int w = 0; w < 78; ++w)
        history += (w ? "," : "") + QByteArray::number(-30 + w);
    QByteArray curves;
    for (const char* label : {"1Y AGO", "6M AGO", "1M AGO"})
        curves += QByteArray(curves.isEmpty() ? "" : ",") + R"({"label":")" + label + R"(","points":[)" + older + "]}";
    return R"({"points":[)" + points + R"(],"spreads":{"two_ten":12,"three_month_ten":-20,"five_thirty":40,)"
           R"("two_ten_change_1d":-1},"forwards":{"one_one":3.9,"five_five":4.2},"spread_history":[)" +
           history + R"(],"history":[)" + curves + "]}";
}

constexpr double kYieldCurveLargePaintBudgetMs = 8.0;

void BM_YieldCurvePaintMidRun(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    qputenv("VELTRANE_PANELSHOT", "bench");
    // Arg: the point of the run in percent; before 30 the click picture is still shrinking.
    qputenv("VELTRANE_PANELSHOT_ANIM_T", QByteArray::number(state.range(0) / 100.0));
    // Arg 2: the width, at the smallest panel's 560 x 380 or a large dock's 1280 x 720.
    const QSize size = state.range(1) == 560 ? QSize(560, 380) : QSize(1280, 720);
    veltrane::YieldCurveWindow panel(nullptr);
    panel.resize(size);
    panel.onFetched(yieldCurveBenchBody());
    // Painted once, as on screen, so the click has a picture to shrink away.
    benchmark::DoNotOptimize(panel.grab());
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(400, 300), QPointF(400, 300), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &click);
    QMouseEvent hover(QEvent::MouseMove, QPointF(600, 300), QPointF(600, 300), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &hover);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        panel.paintContent(painter, QRect(QPoint(0, 0), size));
        benchmark::DoNotOptimize(image.constBits());
    }
    clock.stop();
    // The budget is stated for the large dock.
    if (size.width() == 1280)
        veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kYieldCurveLargePaintBudgetMs);
    qunsetenv("VELTRANE_PANELSHOT");
    qunsetenv("VELTRANE_PANELSHOT_ANIM_T");
}
BENCHMARK(BM_YieldCurvePaintMidRun)
    ->Args({20, 560})
    ->Args({60, 560})
    ->Args({20, 1280})
    ->Args({60, 1280})
    ->Unit(benchmark::kMillisecond);

} // namespace
