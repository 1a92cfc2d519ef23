// The trade gallery on the GUI thread: a paint that rebuilds the tiles of 500 trades with
// two captures each (the store query and the file checks of every capture), a paint from
// the snapshot with every visible thumbnail cached, and, for comparison, what one
// thumbnail costs the worker that decodes a 1920 x 1080 capture to the 192 x 102 well.
#include "journal/TradeBlackBox.h"
#include "journal/TradeGalleryWindow.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalTrade;
using veltrane::TradeGalleryWindow;
using veltrane::TradeStore;

constexpr int kGalleryBenchTrades = 500;

// The captures live in a home of the benchmark's own while it runs.
class GalleryBenchHome {
public:
    GalleryBenchHome()
        : oldHome_(qgetenv("HOME"))
    {
        veltrane::bench::ensureCoreApp();
        if (!veltrane::testing_support::journalTestDb().isOpen())
            std::abort();
        qputenv("HOME", home().path().toUtf8());
    }
    ~GalleryBenchHome() { qputenv("HOME", oldHome_); }

    static const QTemporaryDir& home()
    {
        static const QTemporaryDir folder;
        return folder;
    }

private:
    QByteArray oldHome_;
};

QImage galleryBenchChart()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    image.fill(QColor(10, 20, 30));
    painter.setPen(QColor(0, 200, 120));
    for (int x = 0; x < 1920; x += 7)
        painter.drawLine(x, 540 + (x * 37) % 300 - 150, x + 7, 540 + ((x + 7) * 37) % 300 - 150);
    return image;
}

// 500 closed trades with two capture files each in the black-box folder.
void fillGalleryBenchBook()
{
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    const QString folder = TradeStore::blackboxDir();
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/bench_0.png");
    if (!galleryBenchChart().scaled(640, 360).save(first, "PNG"))
        std::abort();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 1; i <= kGalleryBenchTrades; ++i) {
        JournalTrade trade;
        trade.id = 880000 + i;
        trade.account = QStringLiteral("PAPER");
        trade.symbol = i % 3 ? QStringLiteral("ES") : QStringLiteral("NQ");
        trade.direction = i % 2 ? 1 : -1;
        trade.qtyMax = 1 + i % 4;
        trade.netPnl = (i % 5 - 2) * 37.5;
        trade.closeMs = now - int64_t(i) * 600'000;
        trade.openMs = trade.closeMs - 120'000;
        for (int k = 0; k < 2; ++k) {
            const QString path = folder + QStringLiteral("/bench_%1_%2.png").arg(i).arg(k);
            QFile::copy(first, path);
            trade.screenshots.append(path);
        }
        store.storeTrade(trade);
    }
}

void BM_GalleryPaintWithRebuild(benchmark::State& state)
{
    const GalleryBenchHome home;
    fillGalleryBenchBook();
    TradeGalleryWindow gallery;
    gallery.resize(1018, 720);
    QImage target(gallery.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        gallery.dirty = true;
        gallery.render(&target);
    }
    state.counters["tiles"] = double(gallery.tiles.size());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_GalleryPaintWithRebuild)->Unit(benchmark::kMillisecond);

void BM_GalleryPaintFromSnapshot(benchmark::State& state)
{
    const GalleryBenchHome home;
    fillGalleryBenchBook();
    TradeGalleryWindow gallery;
    gallery.resize(1018, 720);
    QImage target(gallery.size(), QImage::Format_ARGB32_Premultiplied);
    gallery.render(&target);
    // The visible thumbnails arrive from the pool before the timing starts.
    while (gallery.decodingThumbnails()) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    for (auto _ : state)
        gallery.render(&target);
    state.counters["cached"] = double(gallery.thumbCache.size());
}
BENCHMARK(BM_GalleryPaintFromSnapshot)->Unit(benchmark::kMillisecond);

// Worker side: one 1920 x 1080 PNG read by the reader straight to the thumbnail size.
void BM_GalleryThumbnailDecodeOnWorker(benchmark::State& state)
{
    const GalleryBenchHome home;
    const QString path = GalleryBenchHome::home().filePath(QStringLiteral("chart.png"));
    if (!galleryBenchChart().save(path, "PNG"))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::readBlackBoxCaptureImage(
            path, QSize(TradeGalleryWindow::kThumbWidth, TradeGalleryWindow::kThumbHeight), true));
}
BENCHMARK(BM_GalleryThumbnailDecodeOnWorker)->Unit(benchmark::kMillisecond);

} // namespace
