// The chart's painting costs on the raster path: a full render of 500 candles at
// 1920 x 1080 (pixel ratio 1, and into a pixel-ratio-2 image), a frame that only runs the
// live pass, the partial copy around a moving crosshair, recording the layer pictures
// of 500 and 20,000 bars, and the pool job's rasterisation of the main layer at 3840 x 2160;
// the frames of a new bar on a live chart, whose layer image is made on the pool;
// the live pass again with the desk's overlay studies, and with a compare line and its spread pane; the depth heat of a full
// memory, recorded and rasterised on the GUI thread as before and through the build pool
// as now (the GUI thread's share and the pool's); the visible-range volume profile, the live pass with
// gamma levels and their agree counts, and recording the layers with session profiles,
// value areas, naked POCs and the gamma ladder; the perf counters' frame record,
// percentile and display.
#include "BenchQtApp.h"
#include "ChartBenchBars.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartHeatImage.h"
#include "charts/ChartLayerCache.h"
#include "marketdata/DepthBook.h"
#include "marketdata/WorkspaceBuildService.h"
#include "marketdata/SnapshotStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kRenderWidth = 1920;
constexpr int kRenderHeight = 1080;

// A shown 1920 x 1080 raster chart holding `bars` minute bars, its first frame painted.
std::unique_ptr<ChartCanvasV3> chartWithBars(int bars)
{
    bench::ensureCoreApp();
    SnapshotStore::instance().clear();
    auto chart = std::make_unique<ChartCanvasV3>();
    chart->steer().clocks.setWall([] { return qint64(1'700'000'000'000) + 60'000LL * 500; });
    chart->resize(kRenderWidth, kRenderHeight);
    chart->show();
    QCoreApplication::processEvents();
    SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                            bench::chartBenchMinuteBars(bars));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    chart->grab();
    return chart;
}

void BM_ChartFullRender500(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    QPixmap target(chart->size());
    for (auto _ : state) {
        chart->invalidateLayers();
        chart->render(&target);
    }
    state.counters["draws"] = double(chart->perf.draws);
}
BENCHMARK(BM_ChartFullRender500)->Unit(benchmark::kMillisecond);

void BM_ChartFullRender500Ratio2(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    QImage image(kRenderWidth * 2, kRenderHeight * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    for (auto _ : state) {
        chart->invalidateLayers();
        QPainter painter(&image);
        chart->renderScene(painter);
    }
}
BENCHMARK(BM_ChartFullRender500Ratio2)->Unit(benchmark::kMillisecond);

// Frames of the live pass: a print a frame, alternating between two prices.
void runLivePassFrames(benchmark::State& state, ChartCanvasV3& chart)
{
    QPixmap target(chart.size());
    bool up = false;
    for (auto _ : state) {
        up = !up;
        chart.setLastTrade(chart.symbol(), up ? 4024.0 : 4023.75, 1.0, up);
        chart.render(&target);
    }
    state.counters["draws"] = double(chart.perf.draws);
}

// Posted work (builds, installs) delivered, then one frame painted.
void settleChart(ChartCanvasV3& chart)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    chart.grab();
}

void BM_ChartLivePassFrame(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    runLivePassFrames(state, *chart);
}
BENCHMARK(BM_ChartLivePassFrame)->Unit(benchmark::kMicrosecond);

// The desk's chart: two overlay studies draw through the chrome, whose cached image is
// then blitted over the whole chart; only its painted tiles are blended.
void BM_ChartLivePassFrameWithOverlayStudies(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    for (const char* study : {"ema", "vwap"})
        chart->addStudy(QString::fromLatin1(study));
    settleChart(*chart);
    runLivePassFrames(state, *chart);
}
BENCHMARK(BM_ChartLivePassFrameWithOverlayStudies)->Unit(benchmark::kMicrosecond);

void BM_ChartLivePassFrameWithCompare(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    SnapshotStore::instance().ingestHistory(QStringLiteral("NQ"), storeTimeframeKey(chart->parts().identity.timeframe),
                                            bench::chartBenchMinuteBars(500, 14000.0));
    chart->setCompareSymbol(QStringLiteral("NQ"));
    chart->setCompareSpread(true);
    settleChart(*chart);
    runLivePassFrames(state, *chart);
    state.counters["compare"] = chart->parts().compare.data() != nullptr ? 1.0 : 0.0;
}
BENCHMARK(BM_ChartLivePassFrameWithCompare)->Unit(benchmark::kMicrosecond);

void BM_ChartCrosshairPartialCopy(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    QPixmap target(chart->size());
    int x = 400;
    for (auto _ : state) {
        x = x == 400 ? 420 : 400;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 500), chart->mapToGlobal(QPointF(x, 500)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart.get(), &move);
        // The frame tick's bands around the old and new pointer.
        QRegion region(0, 0, kRenderWidth, 30);
        region += QRect(kRenderWidth - 74, 0, 74, kRenderHeight);
        region += QRect(380 - 40, 0, 120, kRenderHeight);
        region += QRect(0, 480, kRenderWidth, 40);
        chart->render(&target, QPoint(), region);
    }
}
BENCHMARK(BM_ChartCrosshairPartialCopy)->Unit(benchmark::kMicrosecond);

void BM_ChartRecordLayers(benchmark::State& state)
{
    auto chart = chartWithBars(int(state.range(0)));
    for (auto _ : state)
        chart->recordLayers();
    state.counters["layerRec"] = double(chart->perf.layerRec);
}
BENCHMARK(BM_ChartRecordLayers)->Arg(500)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A new study result on a still chart of the desk (profile, EMA and VWAP bands): the
// layers are recorded again, the main picture alone until a moving frame asks for more.
void BM_ChartStillChartNewResultRecord(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    for (const char* study : {"ema", "vwapbands"})
        chart->addStudy(QString::fromLatin1(study));
    chart->setVolumeProfileEnabled(true);
    settleChart(*chart);
    const uint64_t pictures = chart->parts().layerPictures.picturesRecorded;
    for (auto _ : state) {
        chart->invalidateLayers();
        chart->prepareFrame();
    }
    state.counters["picturesPerRecord"]
        = double(chart->parts().layerPictures.picturesRecorded - pictures) / double(state.iterations());
}
BENCHMARK(BM_ChartStillChartNewResultRecord)->Unit(benchmark::kMicrosecond);

void BM_ChartMainLayerRaster3840(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    chart->prepareFrame();
    const ChartCanvasV3::LayerPicture picture = chart->parts().layerPictures.main;
    if (!picture) {
        state.SkipWithError("no main picture");
        return;
    }
    const QSize device = layerDeviceSize(kRenderWidth, kRenderHeight, 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizeLayerPicture(*picture, device, 2.0));
}
BENCHMARK(BM_ChartMainLayerRaster3840)->Unit(benchmark::kMillisecond);

// The minute's new bar on a live chart: its frames through the range's easing, each
// painted on screen as the frame tick drives them, and the frame that shows the new layer's
// image. Counted: the image's rasterisation on the GUI thread per new bar.
void BM_ChartNewBarLiveFrames(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    int64_t steadyMs = 0;
    chart->steer().clocks.setSteady([&] { return steadyMs; });
    int bars = 500;
    double guiRasterMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                bench::chartBenchMinuteBars(++bars));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        const double rasterBefore = chart->perf.rastNs;
        state.ResumeTiming();
        // Each frame paints what the frame tick asked for, as the window's update does.
        for (int frame = 0; frame < 40; ++frame) {
            steadyMs += 16;
            chart->frameTick();
            QCoreApplication::sendPostedEvents();
            if (!chart->parts().priceScale.isEasing() && frame > 0)
                break;
        }
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        guiRasterMs += (chart->perf.rastNs - rasterBefore) / 1e6;
    }
    state.counters["guiRasterMsPerBar"] = guiRasterMs / double(state.iterations());
    state.counters["waits"] = double(chart->perf.layerWaits);
}
BENCHMARK(BM_ChartNewBarLiveFrames)->Unit(benchmark::kMillisecond)->Iterations(30);

// A full depth-heat memory (2048 levels in view, three past episodes and an open one
// each) recorded into the heat picture, and that picture rasterised at 1920 x 1080.
void seedFullHeatMemory(ChartCanvasV3& chart)
{
    const int64_t nowMs = chart.parts().clocks.wallMs();
    QJsonArray episodes;
    for (int level = 0; level < kMaxHeatLevels; ++level) {
        const double price = 4095.0 + 0.0145 * level;
        for (int k = 0; k < 4; ++k) {
            // Ten-minute episodes twenty minutes apart; the last ends now and stays open.
            const int64_t end = nowMs - int64_t(3 - k) * 1'200'000;
            episodes.append(QJsonObject{{"p", price}, {"s", double(10 + (level * 7 + k) % 500)},
                                        {"t0", double(end - 600'000)}, {"t1", double(end)}});
        }
    }
    chart.seedHeatHistory(episodes);
}

// Before: the GUI thread records the heat picture and rasterises it (the synchronous
// path, which the pinned depth clock keeps) every time the heat key moves.
void BM_ChartHeatLayerOnGuiThread2048(benchmark::State& state)
{
    setDepthClockMs(1'700'000'000'000);
    auto chart = chartWithBars(500);
    seedFullHeatMemory(*chart);
    chart->grab();
    if (!chart->parts().heatLayer.hasPicture()) {
        state.SkipWithError("no heat picture");
        setDepthClockMs(0);
        return;
    }
    for (auto _ : state)
        chart->recordHeatLayer();
    state.counters["levels"] = double(chart->parts().heatLayer.store().size());
    state.counters["image"] = chart->parts().heatLayer.image().isNull() ? 0.0 : 1.0;
    setDepthClockMs(0);
}
BENCHMARK(BM_ChartHeatLayerOnGuiThread2048)->Unit(benchmark::kMillisecond);

// After: what is left on the GUI thread when the build pool makes the layer: the
// snapshot and the submit, then the delivered layer's install. The pool's own time and
// the repaint are left out (timing paused while they run); the pool's is measured below.
void BM_ChartHeatLayerGuiThreadWithPool2048(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    WorkspaceBuildService pool(false);
    chart->steer().workspaceBuild.setServiceForTests(&pool);
    seedFullHeatMemory(*chart);
    chart->grab();
    for (auto _ : state) {
        chart->recordHeatLayer();
        state.PauseTiming();
        pool.waitForJobs();
        state.ResumeTiming();
        // The delivery alone; the frame it asks for is the frame the chart paints anyway.
        QCoreApplication::sendPostedEvents(&pool, QEvent::MetaCall);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.counters["levels"] = double(chart->parts().heatLayer.store().size());
    state.counters["image"] = chart->parts().heatLayer.image().isNull() ? 0.0 : 1.0;
    state.counters["installs"] = double(chart->parts().heatLayer.installed());
    chart->steer().workspaceBuild.setServiceForTests(nullptr);
}
BENCHMARK(BM_ChartHeatLayerGuiThreadWithPool2048)->Unit(benchmark::kMicrosecond)->Iterations(40);

// The pool thread's share: the snapshot recorded and rasterised at 1920 x 1080.
void BM_ChartHeatLayerPoolJob2048(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    seedFullHeatMemory(*chart);
    chart->grab();
    ChartViewState whole = chart->parts().timeScale.view();
    whole.fraction = 0;
    const ChartCanvasParts parts = chart->parts();
    const double low = parts.layerPictures.recordedLow;
    const double high = parts.layerPictures.recordedHigh;
    const auto snapshot = ChartHeatSnapshot::of(parts, chart->viewport(whole, low, high), low, high, chart->size());
    for (auto _ : state)
        benchmark::DoNotOptimize(buildHeatLayer(*snapshot));
}
BENCHMARK(BM_ChartHeatLayerPoolJob2048)->Unit(benchmark::kMillisecond);
// Dealer gamma around the bench bars' prices: nine levels, 40 strikes, a prior window.
void feedBenchGamma(ChartCanvasV3& chart)
{
    QList<DorizarGexLevel> levels;
    const char* labels[] = {"CALL WALL", "PUT WALL", "GEX FLIP", "MAX PAIN", "VOL TRG", "EM+", "EM-", "VANNA", "CHARM"};
    for (int type = 0; type < 9; ++type) {
        DorizarGexLevel level;
        level.price = 4010.0 + 10.0 * type;
        level.label = QString::fromLatin1(labels[type]);
        level.type = type;
        levels.append(level);
    }
    chart.setGexLevels(levels);
    QList<GexStrike> strikes;
    GexPriorWindow prior;
    prior.minutes = 15;
    for (int i = 0; i < 40; ++i) {
        GexStrike s;
        s.strike = 4000.0 + 2.5 * i;
        s.callGex = 1e9 * (1 + i % 7);
        s.putGex = -8e8 * (1 + i % 5);
        s.netGex = s.callGex + s.putGex;
        s.callGexVol = 2e8 * (1 + i % 3);
        s.putGexVol = -1e8 * (1 + i % 4);
        strikes.append(s);
        prior.strikes.append(QPointF(s.strike, s.netGex * 0.8));
    }
    chart.setGexStrikes(strikes);
    chart.setGexPriors({prior});
    chart.setGexTopStrikes({QPointF(4050, 0), QPointF(4070, 0)});
    GexSummary summary;
    summary.regime = QStringLiteral("positive");
    chart.setGexSummary(summary);
}

void BM_ChartVisibleVolumeProfile(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart->computeVisibleVolumeProfile());
    state.counters["bins"] = double(chart->computeVisibleVolumeProfile().binCount);
}
BENCHMARK(BM_ChartVisibleVolumeProfile)->Unit(benchmark::kMicrosecond);

void BM_ChartLivePassFrameWithGexLevels(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    feedBenchGamma(*chart);
    chart->grab();
    QPixmap target(chart->size());
    bool up = false;
    for (auto _ : state) {
        up = !up;
        chart->setLastTrade(chart->symbol(), up ? 4024.0 : 4023.75, 1.0, up);
        chart->render(&target);
    }
    state.counters["labels"] = double(chart->parts().overlays.gammaLabels.drawn().size());
}
BENCHMARK(BM_ChartLivePassFrameWithGexLevels)->Unit(benchmark::kMicrosecond);

// The gamma feed's minute on one chart of the desk: new priors reach a chart showing the
// ladder, and its next frame is painted. The GUI thread records the layers; the image is
// made on the pool while the old one stays on screen.
void BM_ChartGammaFeedFrame(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    feedBenchGamma(*chart);
    QPixmap target(chart->size());
    chart->render(&target);
    GexPriorWindow prior;
    prior.minutes = 5;
    double shift = 0;
    for (auto _ : state) {
        shift = shift > 0 ? 0 : 1e8;
        prior.strikes = {QPointF(4020, 5e8 + shift), QPointF(4040, -3e8 - shift)};
        chart->setGexPriors({prior});
        chart->render(&target);
    }
    state.counters["guiRasters"] = double(chart->perf.imgRaster);
}
BENCHMARK(BM_ChartGammaFeedFrame)->Unit(benchmark::kMillisecond);

// The feed's minute pushes the gamma levels to every chart: the next frame repaints them
// in the live pass over the base.
void BM_ChartGammaLevelsPushFrame(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    feedBenchGamma(*chart);
    QPixmap target(chart->size());
    chart->render(&target);
    const uint64_t draws = chart->perf.draws;
    bool moved = false;
    for (auto _ : state) {
        moved = !moved;
        chart->setGexLevels({DorizarGexLevel{moved ? 4030.0 : 4031.0, QStringLiteral("CALL WALL"), 0}});
        chart->render(&target);
    }
    state.counters["fullRenders"] = double(chart->perf.draws - draws);
}
BENCHMARK(BM_ChartGammaLevelsPushFrame)->Unit(benchmark::kMillisecond);

// The same with a full depth memory behind the agree counts: two thousand levels seen in
// the last book, the desk's ten books a second.
void BM_ChartLivePassFrameWithGexLevelsAndFullBook(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    feedBenchGamma(*chart);
    auto book = std::make_shared<DepthBook>();
    for (int i = 0; i < 1000; ++i) {
        book->bids.push_back({4049.75 - 0.25 * i, 50 + i % 40});
        book->asks.push_back({4050.0 + 0.25 * i, 50 + i % 40});
    }
    chart->ingestDepthBook(chart->symbol(), book);
    chart->grab();
    runLivePassFrames(state, *chart);
    state.counters["heatLevels"] = double(chart->parts().heatLayer.store().size());
}
BENCHMARK(BM_ChartLivePassFrameWithGexLevelsAndFullBook)->Unit(benchmark::kMicrosecond);

void BM_ChartRecordLayersWithProfilesAndLadder(benchmark::State& state)
{
    auto chart = chartWithBars(int(state.range(0)));
    chart->setSessionVolumeProfileEnabled(true);
    chart->setDevelopingVaEnabled(true);
    chart->setNakedPocEnabled(true);
    feedBenchGamma(*chart);
    chart->grab();
    for (auto _ : state)
        chart->recordLayers();
    state.counters["ladder"] = chart->gammaLadderVisible() ? 1.0 : 0.0;
}
BENCHMARK(BM_ChartRecordLayersWithProfilesAndLadder)->Arg(500)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Once per painted frame: a handful of stores, no allocation.
void BM_ChartRecordFrameTime(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    double t = 0;
    for (auto _ : state) {
        chart->recordFrameTime(t);
        t += 0.25;
    }
    benchmark::DoNotOptimize(chart->perf.lastFrameMs());
}
BENCHMARK(BM_ChartRecordFrameTime)->Unit(benchmark::kNanosecond);

// A full ring: 256 values copied and sorted.
void BM_ChartFrameTimePercentile(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    for (int i = 0; i < ChartCanvasV3::kPerfRingFrames; ++i)
        chart->recordFrameTime(double((i * 37) % 101) / 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart->frameTimePercentile(95));
}
BENCHMARK(BM_ChartFrameTimePercentile)->Unit(benchmark::kMicrosecond);

void BM_ChartPerfHud(benchmark::State& state)
{
    auto chart = chartWithBars(500);
    QImage image(chart->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    for (auto _ : state)
        chart->drawPerfHud(painter);
}
BENCHMARK(BM_ChartPerfHud)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
