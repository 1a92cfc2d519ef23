// The sound engine's work on the GUI thread: starting a bed from a long file (streamed,
// so its cost does not grow with the file) and sounding a heavy batch of prints.
#include "audio/SoundEngine.h"

#include "audio/PcmRingSource.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace veltrane {
namespace {

// A silent 16-bit stereo 48 kHz file of the given length, written in blocks.
QString writeLongBed(const QTemporaryDir& dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("bed-%1s.wav").arg(seconds));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const quint32 dataBytes = quint32(seconds) * 48000u * 4u;
    auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
        return out;
    };
    file.write("RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4)
               + le(48000 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(dataBytes, 4));
    const QByteArray block(48000 * 4, '\0');
    for (int s = 0; s < seconds; ++s)
        file.write(block);
    return path;
}

// Settings in a throw-away folder, never the user's own.
void isolateSettings()
{
    static QTemporaryDir home;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
}

// Budget: well under a 16 ms frame for the GUI thread, whatever the bed's length.
constexpr double kBedStartBudgetMs = 16.0;

void BM_AmbientBedStartOnAnHourLongFile(benchmark::State& state)
{
    bench::ensureCoreApp();
    isolateSettings();
    QTemporaryDir dir;
    const QString bed = writeLongBed(dir, 3600);
    SoundEngine& sound = SoundEngine::instance();
    sound.setDevicelessMix(true);
    QSettings().setValue(QStringLiteral("audio/ambient/file"), bed);
    QSettings().setValue(QStringLiteral("audio/ambient/enabled"), true);
    sound.reloadSettings();
    bench::BudgetClock clock;
    for (auto _ : state) {
        clock.start();
        sound.startAmbient();
        benchmark::DoNotOptimize(sound.isAmbientPlaying());
        clock.stop();
        state.PauseTiming();
        sound.stopAmbient();
        state.ResumeTiming();
    }
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBedStartBudgetMs);
    QSettings().remove(QStringLiteral("audio/ambient"));
    sound.reloadSettings();
    sound.setDevicelessMix(false);
}
BENCHMARK(BM_AmbientBedStartOnAnHourLongFile)->Unit(benchmark::kMillisecond);

// The shipped engine-room bed is an MP3: its start decodes only the stream's first pages.
void BM_EngineRoomBedStartFromTheShippedMp3(benchmark::State& state)
{
    bench::ensureCoreApp();
    isolateSettings();
    SoundEngine& sound = SoundEngine::instance();
    sound.setDevicelessMix(true);
    if (!QFileInfo::exists(sound.engineRoomBedPath())) {
        state.SkipWithError("no engine-room bed beside the program");
        return;
    }
    for (auto _ : state) {
        sound.startEngineRoomBed();
        benchmark::DoNotOptimize(sound.isEngineRoomPlaying());
        state.PauseTiming();
        sound.stopEngineRoomBed();
        state.ResumeTiming();
    }
    sound.setDevicelessMix(false);
}
BENCHMARK(BM_EngineRoomBedStartFromTheShippedMp3)->Unit(benchmark::kMillisecond);

// A delivery of 200 watched prints on a heavy tape: the rate, the thinning and up to five
// clicks synthesized into the ticker's ring.
void BM_TickerNoteOfAHeavyBatch(benchmark::State& state)
{
    bench::ensureCoreApp();
    isolateSettings();
    SoundEngine& sound = SoundEngine::instance();
    sound.setDevicelessMix(true);
    int64_t now = 0;
    sound.setClock([&now] { return now; });
    sound.startMarketTicker();
    std::vector<float> drain(2 * SoundEngine::kTickerRingSamples);
    for (auto _ : state) {
        now += 16;
        sound.noteMarketTicks(120, 80, 0.7f);
        state.PauseTiming();
        if (PcmRingSource* ring = sound.marketTickerSource()) {
            uint64_t read = 0;
            ring->read(drain.data(), SoundEngine::kTickerRingSamples / 2, &read);
        }
        state.ResumeTiming();
    }
    sound.stopMarketTicker();
    sound.setClock({});
    sound.setDevicelessMix(false);
}
BENCHMARK(BM_TickerNoteOfAHeavyBatch)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
