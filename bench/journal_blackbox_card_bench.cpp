// The journal's black box card on selecting a trade with a 1920 x 1080 chart capture: what
// the GUI thread spends. It used to decode and scale the PNG there; now a worker decodes it
// to the card's height once and the GUI thread fits the small copy.
#include "journal/JournalWindow.h"
#include "journal/TradeBlackBox.h"
#include "journal/TradeStore.h"

#include "journal/tests/JournalTestSupport.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using veltrane::JournalTrade;
using veltrane::JournalWindow;

// A chart-like capture (gradient and lines, so the PNG is not trivially small).
const QString& blackBoxCardBenchCapture()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        veltrane::bench::ensureCoreApp();
        if (!veltrane::testing_support::journalTestDb().isOpen())
            std::abort();
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, QColor(20, 40, 60));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QColor(0, 200, 120));
        for (int x = 0; x < 1920; x += 7)
            painter.drawLine(x, 540 + (x * 37) % 300 - 150, x + 7, 540 + ((x + 7) * 37) % 300 - 150);
        painter.end();
        const QString file = folder.filePath(QStringLiteral("trade_1.png"));
        if (!image.save(file, "PNG"))
            std::abort();
        return file;
    }();
    return path;
}

JournalTrade blackBoxCardBenchTrade()
{
    JournalTrade trade;
    trade.id = 77001;
    trade.screenshots = {blackBoxCardBenchCapture()};
    trade.contextJson = QStringLiteral(R"({"v":2})");
    return trade;
}

// Before: decode, scale and convert on the GUI thread at every selection.
void BM_BlackBoxCardGuiThreadBefore(benchmark::State& state)
{
    const JournalTrade trade = blackBoxCardBenchTrade();
    for (auto _ : state) {
        const QImage image = veltrane::readFirstBlackBoxCapture(trade.screenshots);
        benchmark::DoNotOptimize(
            QPixmap::fromImage(image.scaled(260, 148, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
}
BENCHMARK(BM_BlackBoxCardGuiThreadBefore)->Unit(benchmark::kMillisecond);

// Now, the first selection of the trade: the card is filled and the decode handed to a
// worker (drained untimed).
void BM_BlackBoxCardGuiThreadNowFirstSelection(benchmark::State& state)
{
    const JournalTrade trade = blackBoxCardBenchTrade();
    JournalWindow window;
    for (auto _ : state) {
        window.blackBoxCaptures.clear();
        window.showBlackBox(&trade);
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Few iterations: each drains a full decode untimed.
BENCHMARK(BM_BlackBoxCardGuiThreadNowFirstSelection)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Now, a trade selected again: the kept copy is fitted to the card.
void BM_BlackBoxCardGuiThreadNowSelectedAgain(benchmark::State& state)
{
    const JournalTrade trade = blackBoxCardBenchTrade();
    JournalWindow window;
    window.showBlackBox(&trade);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    if (!window.blackBoxCaptures.contains(trade.screenshots.first()))
        std::abort();
    for (auto _ : state)
        window.showBlackBox(&trade);
}
BENCHMARK(BM_BlackBoxCardGuiThreadNowSelectedAgain)->Unit(benchmark::kMicrosecond);

} // namespace
