// The sector rotation panel repaints its whole picture every 16 ms while it animates:
// one 1280 x 600 frame mid-animation (11 rows with their markers) <= 2 ms; one marker
// <= 20 us.
#include "panels/sectors/PanelAnimationHooks.h"
#include "panels/sectors/SectorRotationWindow.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray elevenSectorAnswer()
{
    const char* tickers[] = {"XLK", "XLY", "XLF", "XLI", "XLC", "XLB", "XLE", "XLV", "XLP", "XLU", "XLRE"};
    QJsonArray sectors;
    for (int i = 0; i < 11; ++i) {
        const double rs = 5.0 - i;
        sectors.append(QJsonObject{{"ticker", tickers[i]}, {"name", "Sector fund"}, {"cyclical", i < 7},
                                   {"change_1d_pct", rs / 7}, {"change_5d_pct", rs / 3}, {"change_1mo_pct", rs + 1},
                                   {"change_3mo_pct", rs * 2}, {"change_6mo_pct", rs * 3}, {"rs_1mo_vs_spy", rs}});
    }
    return QJsonDocument(QJsonObject{{"sectors", sectors}, {"regime", "RISK-ON"}, {"spy_change_1mo_pct", 1.0}})
        .toJson(QJsonDocument::Compact);
}

void BM_SectorRotationPaintMidAnimation(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::SectorRotationWindow panel(nullptr);
    panel.onFetched(elevenSectorAnswer());
    // Most rows are part way through their reveal and draw their markers.
    panel.setAnimT(560.0 / 1140.0);
    QImage frame(1280, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        panel.paintContent(painter, frame.rect());
    }
}
BENCHMARK(BM_SectorRotationPaintMidAnimation)->Unit(benchmark::kMillisecond);

// On a pixel-centre row, where the sector rows draw their underline.
void BM_AnimatedMarker(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    QImage frame(1280, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(199, 83, 41);
    for (auto _ : state)
        veltrane::drawAnimatedMarker(painter, QPointF(10, 19.5), QPointF(1270, 19.5), 0.5, colour, 1.0);
}
BENCHMARK(BM_AnimatedMarker)->Unit(benchmark::kMicrosecond);

} // namespace
