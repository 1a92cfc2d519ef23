// Clip filming's hot paths: laying voice notes on the audio track and encoding frames.
#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "replay/ClipAudio.h"
#include "replay/ClipEncoder.h"
#include "replay/GameFilmWindow.h"
#include "replay/VoiceNoteWriter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kClipBenchNotes = 20;
constexpr qint64 kClipBenchStartMs = 1781100000000;

// Twenty 5-second film notes spread over a 2-minute stretch, written as the recorder writes them.
const QList<veltrane::VoiceNoteMark>& clipBenchNotes()
{
    static QTemporaryDir folder;
    static const QList<veltrane::VoiceNoteMark> notes = [] {
        QList<veltrane::VoiceNoteMark> made;
        std::vector<float> samples(16000 * 5);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 220.0 * double(i) / 16000.0));
        const QByteArray bytes(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
        for (int n = 0; n < kClipBenchNotes; ++n) {
            const qint64 tMs = kClipBenchStartMs + n * 5900;
            const QString path = folder.filePath(QStringLiteral("session-1-note-%1.wav").arg(tMs));
            veltrane::VoiceNoteWriter writer;
            if (!writer.open(path))
                continue;
            writer.appendSamples(bytes);
            if (writer.finish())
                made.append({tMs, path});
        }
        return made;
    }();
    return notes;
}

// Target: 30 ms or less for 120 s at 48 kHz with 20 notes, the notes' files read each time.
constexpr double kClipAudioMixBudgetMs = 30.0;

void BM_MixClipAudioTwoMinutes(benchmark::State& state)
{
    const QList<veltrane::VoiceNoteMark>& notes = clipBenchNotes();
    if (notes.size() != kClipBenchNotes)
        state.SkipWithError("the notes were not written");
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        int mixed = 0;
        const std::vector<int16_t> mix = veltrane::mixClipAudio(notes, kClipBenchStartMs, 1.0, 120000, 48000, &mixed);
        benchmark::DoNotOptimize(mix.data());
        if (mixed != kClipBenchNotes)
            state.SkipWithError("a note was left out");
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kClipAudioMixBudgetMs);
}
BENCHMARK(BM_MixClipAudioTwoMinutes)->Unit(benchmark::kMillisecond);

// Target: at least 60 frames/s at 1280x720 (items_per_second), the grab converted and encoded.
constexpr double kClipEncodeFramesPerSecondBudget = 60.0;

void BM_ClipEncoderWriteFrame720p(benchmark::State& state)
{
    QTemporaryDir folder;
    veltrane::ClipEncoderOptions options;
    options.path = folder.filePath(QStringLiteral("bench.mp4"));
    options.width = 1280;
    options.height = 720;
    QString error;
    std::unique_ptr<veltrane::ClipEncoder> encoder = veltrane::createClipEncoder(options, &error);
    if (!encoder) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    // A moving block over a ladder-like pattern, so each frame differs from the last.
    std::vector<QImage> frames;
    for (int i = 0; i < 30; ++i) {
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(QColor(16, 16, 22));
        QPainter painter(&frame);
        for (int row = 0; row < 720; row += 18)
            painter.fillRect(QRect(900, row, 40 + (row * 7 + i * 13) % 300, 14), QColor(59, 130, 246));
        painter.fillRect(QRect(i * 20, 200 + i * 5, 300, 180), QColor(255, 107, 53));
        frames.push_back(frame);
    }
    int64_t written = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        if (!encoder->writeFrame(frames[size_t(written % 30)])) {
            state.SkipWithError(encoder->errorText.toStdString().c_str());
            break;
        }
        ++written;
    }
    clock.stop();
    state.SetItemsProcessed(written);
    encoder->finish();
    veltrane::bench::reportRateBudget(state, "budget_frames_per_s", clock.rate(double(written)),
                                      kClipEncodeFramesPerSecondBudget);
}
BENCHMARK(BM_ClipEncoderWriteFrame720p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr qint64 kClipBenchTapeEndMs = kClipBenchStartMs + 600'000;

// Ten minutes of tape, a print every 5 ms.
QByteArray clipBenchTape()
{
    QJsonArray ticks;
    for (qint64 t = kClipBenchStartMs; t < kClipBenchTapeEndMs; t += 5)
        ticks.append(QJsonObject{{QStringLiteral("t"), double(t * 1000)},
                                 {QStringLiteral("p"), 5000.0 + 0.25 * double((t / 5) % 40)},
                                 {QStringLiteral("s"), double(1 + (t / 5) % 4)},
                                 {QStringLiteral("side"), (t / 5) % 3 ? QStringLiteral("b") : QStringLiteral("s")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("from"), double(kClipBenchStartMs)},
                                     {QStringLiteral("to"), double(kClipBenchTapeEndMs)},
                                     {QStringLiteral("ticks"), ticks}})
        .toJson(QJsonDocument::Compact);
}

// A game film of the bench tape, shown at `size`; null (the benchmark skipped) when the tape
// did not load.
std::unique_ptr<veltrane::GameFilmWindow> shownBenchFilm(benchmark::State& state, QSize size)
{
    veltrane::bench::ensureCoreApp();
    auto film = std::make_unique<veltrane::GameFilmWindow>(nullptr, false);
    if (!film->loadFromJson(QStringLiteral("ES"), clipBenchTape(), {}, {})) {
        state.SkipWithError("the tape did not load");
        return nullptr;
    }
    film->setMinimumSize(1, 1);
    film->resize(size);
    film->show();
    QCoreApplication::processEvents();
    return film;
}

// The tape's time of the next frame of a 30 fps clip at 2x (67 ms of tape), back to the start
// before the tape's end, outside the timing.
qint64 nextFrameTarget(benchmark::State& state, veltrane::GameFilmWindow& film, qint64 target)
{
    constexpr qint64 stepMs = 67;
    target += stepMs;
    if (target < kClipBenchTapeEndMs)
        return target;
    state.PauseTiming();
    film.seekTo(kClipBenchStartMs);
    state.ResumeTiming();
    return kClipBenchStartMs + stepMs;
}

// Target: 5 ms or less per frame of a 30 fps clip at 2x: the window's replay advanced by
// 67 ms of tape (about 13 prints here) and the window repainted at 1280x720.
constexpr double kClipFrameAdvanceBudgetMs = 5.0;

void BM_FilmClipFrameAdvanceAndRepaint(benchmark::State& state)
{
    const std::unique_ptr<veltrane::GameFilmWindow> film = shownBenchFilm(state, QSize(1280, 720));
    if (!film)
        return;
    qint64 target = kClipBenchStartMs;
    veltrane::bench::BudgetClock clock;
    for (auto _ : state) {
        target = nextFrameTarget(state, *film, target);
        clock.start();
        film->feed()->advanceTo(target);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        film->repaint();
        clock.stop();
    }
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kClipFrameAdvanceBudgetMs);
}
BENCHMARK(BM_FilmClipFrameAdvanceAndRepaint)->Unit(benchmark::kMillisecond);

// Budget: one frame's share of the GUI thread while filming at 1920x1080, within a 16 ms
// frame: the tape stepped by 67 ms, the events that repaint the window, and the grab. The
// scaling, the watermark and the encoding are the worker's.
void BM_FilmClipGuiThreadFrame1080p(benchmark::State& state)
{
    const std::unique_ptr<veltrane::GameFilmWindow> film = shownBenchFilm(state, QSize(1920, 1080));
    if (!film)
        return;
    qint64 target = kClipBenchStartMs;
    double slowestMs = 0;
    for (auto _ : state) {
        target = nextFrameTarget(state, *film, target);
        const auto start = std::chrono::steady_clock::now();
        film->feed()->advanceTo(target);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QImage frame = film->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["slowest_ms"] = slowestMs;
    veltrane::bench::reportBudgetMs(state, slowestMs, 16.0);
}
BENCHMARK(BM_FilmClipGuiThreadFrame1080p)->Unit(benchmark::kMillisecond);

} // namespace
