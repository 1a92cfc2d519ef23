// The macro sheet's hot paths. Budgets: one repaint of a 200-row sheet with 120-point
// histories 4 ms; reading a 200-row, 120-point table reply into the rows 5 ms.
#include "panels/economy/MacroSheetWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kMacroBenchRows = 200;
constexpr int kMacroBenchPoints = 120;
constexpr double kMacroSheetRepaintBudgetMs = 4.0;
constexpr double kMacroSheetReadBudgetMs = 5.0;

// Ten sections of twenty rows, monthly histories, every optional column's data.
QJsonObject macroBenchTable()
{
    QJsonArray dates;
    const QDate last(2026, 2, 1);
    for (int i = kMacroBenchPoints - 1; i >= 0; --i)
        dates.append(last.addMonths(-i).toString(QStringLiteral("yyyy-MM-dd")));
    QJsonArray rows;
    for (int r = 0; r < kMacroBenchRows; ++r) {
        QJsonArray spark;
        for (int i = 0; i < kMacroBenchPoints; ++i)
            spark.append(100.0 + 10.0 * std::sin((i + r) / 9.0));
        const double value = 100.0 + r * 0.5;
        rows.append(QJsonObject{{"group", QStringLiteral("SECTION %1").arg(r / 20)},
                                {"label", QStringLiteral("Series number %1").arg(r)},
                                {"value", value},
                                {"data_state", "live"},
                                {"suffix", r % 3 ? "bn" : "%"},
                                {"decimals", 2},
                                {"mom", (r % 7) - 3.0},
                                {"yoy_pct", (r % 11) - 5.0},
                                {"avg", value - 2.0},
                                {"range_lo", 80.0},
                                {"range_hi", 220.0},
                                {"spark", spark},
                                {"spark_dates", dates},
                                {"sub", "monthly, SA"},
                                {"mom_str", "mom"},
                                {"as_of", "2026-02-01"}});
    }
    return {{"rows", rows}};
}

std::unique_ptr<veltrane::MacroSheetWindow> macroBenchSheet(QSize size)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");  // the harness feeds the answers
    auto sheet = std::make_unique<veltrane::MacroSheetWindow>(nullptr, QStringLiteral("BENCH SHEET"),
                                                              QStringLiteral("Bench"),
                                                              QStringLiteral("/api/panels/bench-table"));
    sheet->resize(size);
    return sheet;
}

void macroBenchPaint(benchmark::State& state, QSize size)
{
    auto sheet = macroBenchSheet(size);
    sheet->applySheetRows(macroBenchTable());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter painter(&image);
        sheet->paintContent(painter, sheet->rect());
    };
    paint();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        paint();
    clock.stop();
    int painted = 0;
    for (const QRect& row : sheet->rowRects())
        painted += row.isNull() ? 0 : 1;
    state.counters["rows_painted"] = painted;
    if (painted == 0)
        state.SkipWithError("no row was painted");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kMacroSheetRepaintBudgetMs);
}

// A large dock: every row measured, the rows that fit painted.
void BM_MacroSheetPaint200Rows(benchmark::State& state)
{
    macroBenchPaint(state, {1400, 1000});
}
BENCHMARK(BM_MacroSheetPaint200Rows)->Unit(benchmark::kMillisecond);

// Tall enough that all 200 rows are painted.
void BM_MacroSheetPaint200RowsAllPainted(benchmark::State& state)
{
    macroBenchPaint(state, {1400, 3900});
}
BENCHMARK(BM_MacroSheetPaint200RowsAllPainted)->Unit(benchmark::kMillisecond);

void BM_MacroSheetApplyTableReply(benchmark::State& state)
{
    auto sheet = macroBenchSheet({1400, 1000});
    const QJsonObject table = macroBenchTable();
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        sheet->applySheetRows(table);
    clock.stop();
    if (sheet->series().size() != kMacroBenchRows || sheet->series().front().sparkDays.size() != kMacroBenchPoints)
        state.SkipWithError("the rows were not read");
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kMacroSheetReadBudgetMs);
}
BENCHMARK(BM_MacroSheetApplyTableReply)->Unit(benchmark::kMillisecond);

} // namespace
