// One dense panel repaint at 800 x 600: header with statistics, column headers, the sorted
// column's band, 30 rows (zebra or flash, aligned numbers, a bar and a pill) and a tile-sized
// sparkline whose points stand close enough to take the curved path. Budget: 2 ms.
#include "ui/dense/DenseKit.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "ui/UiPalette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace dense = veltrane::dense;

constexpr int kDenseWidth = 800;
constexpr int kDenseHeight = 600;
constexpr int kDenseRows = 30;
constexpr int kRowHeight = 16;
constexpr double kDenseRepaintBudgetMs = 2.0;

struct PanelFixture {
    std::vector<dense::StatItem> stats;
    QStringList columns;
    std::vector<int> widths;
    std::vector<Qt::Alignment> alignments;
    QStringList names;
    QStringList prices;
    QStringList changes;
    std::vector<double> series;
};

PanelFixture makeFixture()
{
    PanelFixture f;
    f.stats = {{QStringLiteral("Last"), QStringLiteral("4.312"), QColor()},
               {QStringLiteral("Chg"), QStringLiteral("+0.021"), veltrane::uiPalette().positive},
               {QStringLiteral("Range"), QStringLiteral("4.28 - 4.33"), QColor()}};
    f.columns = {QStringLiteral("Symbol"), QStringLiteral("Last"), QStringLiteral("Change"), QStringLiteral("Volume"),
                 QStringLiteral("State")};
    f.widths = {160, 140, 140, 200, 0};
    f.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight};
    for (int i = 0; i < kDenseRows; ++i) {
        f.names << QStringLiteral("SYM%1").arg(i);
        f.prices << QString::number(100.0 + i * 1.37, 'f', 2);
        f.changes << (i % 3 == 0 ? QStringLiteral("\u22120.%1").arg(i + 10) : QStringLiteral("+0.%1").arg(i + 10));
    }
    for (int i = 0; i < 120; ++i)
        f.series.push_back(100.0 + 5.0 * std::sin(i / 9.0) + i * 0.02);
    return f;
}

void paintPanel(QPainter& p, const PanelFixture& f, std::int64_t nowMs)
{
    const veltrane::UiPalette& palette = veltrane::uiPalette();
    int y = dense::drawPanelHeaderWithStats(p, kDenseWidth, QStringLiteral("Rates"), QStringLiteral("10Y"), f.stats,
                                            QStringLiteral("LIVE"), palette.statusOk,
                                            QStringLiteral("view.panel.account"));
    y = dense::drawColumnHeaders(p, 0, y, kDenseWidth, f.columns, f.widths, 1, f.alignments, 8, 8);
    dense::fillAccentBand(p, 0, y, kDenseWidth, f.widths, 1, kDenseRows * kRowHeight);
    for (int i = 0; i < kDenseRows; ++i) {
        const QRect row(0, y, kDenseWidth, kRowHeight);
        if (i % 5 == 0)
            dense::paintFlashRow(p, row, i, nowMs + 60, i % 2 == 0 ? 1 : -1, nowMs);
        else
            dense::paintRowBackground(p, row, i, 0.0, 0);
        p.setPen(palette.textPrimary);
        p.drawText(QRect(8, y, 150, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, f.names[i]);
        dense::drawSignedNumber(p, QRect(160, y, 132, kRowHeight), f.prices[i], 70, 30, palette.textPrimary);
        dense::drawSignedNumber(p, QRect(300, y, 132, kRowHeight), f.changes[i], 60, 40,
                                i % 3 == 0 ? palette.negative : palette.positive);
        dense::fillBarFraction(p, QRect(440, y, 200, kRowHeight), (i + 1) / double(kDenseRows), palette.accent);
        dense::drawTagPill(p, QRect(640, y, 152, kRowHeight), palette.positiveDim, QStringLiteral("OPEN"));
        y += kRowHeight;
    }
    dense::drawSparkline(p, QRect(kDenseWidth - 208, y + 10, 200, kDenseHeight - y - 20), f.series, palette.accent,
                         100.0, true);
}

void BM_DensePanelRepaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    const PanelFixture fixture = makeFixture();
    QImage image(kDenseWidth, kDenseHeight, QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&image);
        paintPanel(painter, fixture, 1'000'000);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kDenseRepaintBudgetMs);
}
BENCHMARK(BM_DensePanelRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
