// One ladder frame on the raster path: header strip, geometry and captions of a
// 1200 x 900 surface with a 40-level book installed.
#include "BenchQtApp.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 900;

std::shared_ptr<const DepthBook> benchBook()
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < 20; ++i) {
        bids.append(QJsonObject{{QStringLiteral("price"), 5000.0 - 0.25 * i}, {QStringLiteral("size"), 10 + i}});
        asks.append(QJsonObject{{QStringLiteral("price"), 5000.25 + 0.25 * i}, {QStringLiteral("size"), 12 + i}});
    }
    return std::make_shared<const DepthBook>(parseDepthBook(
        QJsonObject{{QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}, {QStringLiteral("seq"), 1}}));
}

void BM_DomRenderScene(benchmark::State& state)
{
    bench::ensureCoreApp();
    auto window = std::make_unique<DomV2Window>();
    window->setHistoryFetchEnabled(false);
    window->ingestDepthBook(window->symbol(), benchBook());
    window->resize(kWidth, kHeight + DomV2Window::kOrderBarHeight);
    window->rebuildSurface();
    QImage surface(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&surface);
    window->renderScene(painter); // warm the text caches
    for (auto _ : state)
        window->renderScene(painter);
    state.counters["frames"] = double(window->framePaintCount());
}
BENCHMARK(BM_DomRenderScene)->Unit(benchmark::kMicrosecond);

void BM_DomFrameLayout(benchmark::State& state)
{
    DomLayoutFlags flags;
    flags.depthProfileOn = true;
    flags.footprintOn = true;
    flags.mag7On = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(computeDomFrameLayout(kWidth, kHeight, flags));
}
BENCHMARK(BM_DomFrameLayout);

} // namespace
} // namespace veltrane
