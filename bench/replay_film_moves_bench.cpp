// The game film's MY MOVES lane on loading a window: the recorder keeps 61 session logs
// (60 earlier ones and the running one), and the lane reads them all. It used to do so on
// the GUI thread; now the load hands the read to a worker.
#include "replay/GameFilmWindow.h"
#include "replay/SessionRecorder.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using veltrane::GameFilmWindow;
using veltrane::SessionEvent;
using veltrane::SessionEventType;
using veltrane::SessionRecorder;

constexpr qint64 kFilmMovesDayMs = 86'400'000;
constexpr qint64 kFilmMovesLastDayMs = 1'789'948'800'000;  // 2026-09-21 00:00 UTC
constexpr int kFilmMovesLogs = 61;
constexpr int kFilmMovesEventsPerLog = 600;

// 61 daily logs of 600 recorded actions each, the last day's inside the film's window.
void recordFilmMovesBenchLogs()
{
    static QTemporaryDir folder;
    static const bool recorded = [] {
        veltrane::bench::ensureCoreApp();
        SessionRecorder& recorder = SessionRecorder::instance();
        for (int day = kFilmMovesLogs - 1; day >= 0; --day) {
            const qint64 start = kFilmMovesLastDayMs - day * kFilmMovesDayMs;
            recorder.begin(start, folder.path());
            for (int i = 0; i < kFilmMovesEventsPerLog; ++i) {
                SessionEvent event;
                event.tMs = start + 14 * 3'600'000 + i * 6'000;
                event.type = i % 3 ? SessionEventType::order_submit : SessionEventType::qty_change;
                event.symbol = i % 2 ? QStringLiteral("ES") : QStringLiteral("NQ");
                event.detail = QStringLiteral("BUY 1 @ 5000");
                recorder.append(event);
            }
        }
        return true;
    }();
    (void)recorded;
}

struct FilmMovesBench {
    FilmMovesBench()
    {
        film.setMyMoves(true);
        film.resetForWindow(QStringLiteral("ES"), from, from + 3'600'000, QString());
    }
    const bool logsRecorded = (recordFilmMovesBenchLogs(), true);  // the application first
    const qint64 from = kFilmMovesLastDayMs + 14 * 3'600'000;
    GameFilmWindow film{nullptr, false};
};

// Before: the logs read and the lane filled inside the load; timed here as the whole read
// and fill, which the GUI thread used to wait for.
void BM_FilmMovesLoadGuiThreadBefore(benchmark::State& state)
{
    FilmMovesBench bench;
    for (auto _ : state) {
        bench.film.loadMyMovesInBackground();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    if (bench.film.moveMarks().isEmpty())
        state.SkipWithError("no moves in the window");
}
BENCHMARK(BM_FilmMovesLoadGuiThreadBefore)->Unit(benchmark::kMillisecond)->Iterations(30);

// Now: the load hands the read to a worker; filling the lane when it arrives is timed too.
void BM_FilmMovesLoadGuiThreadNow(benchmark::State& state)
{
    FilmMovesBench bench;
    for (auto _ : state) {
        bench.film.loadMyMovesInBackground();
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    if (bench.film.moveMarks().isEmpty())
        state.SkipWithError("no moves in the window");
}
// Few iterations: each waits for a full read untimed.
BENCHMARK(BM_FilmMovesLoadGuiThreadNow)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
