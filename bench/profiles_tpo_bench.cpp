// The TPO window's hot paths on the GUI thread: a live print and one painted frame of
// eight sessions with letters, the composite header and the hover readout (drawn and
// copied to a pixmap).
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "profiles/TpoV2Window.h"

#include "BenchClock.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kTpoBenchPriceVariants = 64;

// Five-minute bars over the New York hours of `days` weekdays from 2026-02-16, with
// eight levels a tick apart per bar.
QByteArray tpoBenchHistory(int days)
{
    const QDateTime firstDay(QDate(2026, 2, 16), QTime(14, 30), Qt::UTC);
    QJsonArray ohlc;
    int dayIndex = 0;
    for (int calendar = 0; dayIndex < days; ++calendar) {
        const QDateTime open = firstDay.addDays(calendar);
        if (open.date().dayOfWeek() > 5)
            continue;
        ++dayIndex;
        for (int i = 0; i < 78; ++i) {
            const double low = 5000.0 + 0.25 * ((i * 7 + dayIndex * 5) % 40);
            QJsonArray levels;
            for (int k = 0; k < 8; ++k)
                levels.append(QJsonObject{{"p", low + 0.25 * k}, {"bv", 10.0 + (i + k) % 9}, {"sv", 7.0 + k % 5},
                                          {"tc", 3}});
            ohlc.append(QJsonObject{{"time", open.toSecsSinceEpoch() + 300 * i},
                                    {"open", low},
                                    {"high", low + 1.75},
                                    {"low", low},
                                    {"close", low + 1},
                                    {"volume", 200},
                                    {"levels", levels}});
        }
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

std::unique_ptr<TpoV2Window> makeTpoWindowWithSessions()
{
    bench::ensureCoreApp();
    setDepthClockMs(bench::kBenchNowMs);
    SnapshotStore::instance().clear();
    auto window = std::make_unique<TpoV2Window>();
    window->setPollingEnabled(false);
    window->resize(1200, 700);
    window->setCompositeSessions(8);
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), tpoBenchHistory(10));
    QCoreApplication::processEvents();
    return window;
}

void BM_TpoIngestTrade(benchmark::State& state)
{
    auto window = makeTpoWindowWithSessions();
    if (!window->hasData()) {
        state.SkipWithError("no workspace installed");
        return;
    }
    const QString symbol = QStringLiteral("ES");
    int64_t i = 0;
    for (auto _ : state) {
        window->ingestTrade(symbol, 5000.0 + 0.25 * double(i % kTpoBenchPriceVariants), double(1 + i % 7),
                            (i & 1) == 0);
        ++i;
    }
    benchmark::DoNotOptimize(window->liveVolume());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TpoIngestTrade);

void BM_TpoPaintFrame(benchmark::State& state)
{
    auto window = makeTpoWindowWithSessions();
    if (!window->hasData()) {
        state.SkipWithError("no workspace installed");
        return;
    }
    // grab() runs the paint whether or not the window is exposed.
    window->grab();
    for (int i = 0; i < kTpoBenchPriceVariants; ++i)
        window->ingestTrade(QStringLiteral("ES"), 5000.0 + 0.25 * i, 3, i % 2 == 0);
    window->updateHover(QPointF(window->columnsLeft() + 7.5 * window->columnWidth(), 300));
    for (auto _ : state)
        benchmark::DoNotOptimize(window->grab());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TpoPaintFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
