// One second of microphone audio through the capture path: appending 480-frame periods,
// the level, gain control and the chunks' payloads.
#include "voice/VoiceCapture.h"

#include "BenchQtApp.h"
#include "ScriptedCaptureBackend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

void BM_VoiceCaptureOneSecond(benchmark::State& state)
{
    bench::ensureCoreApp();
    // A running capture whose scripted device plays nothing: the benchmark feeds it.
    testing_support::ScriptedCaptureScript script;
    testing_support::ScopedScriptedCapture scripted(script);
    VoiceCapture capture;
    qint64 bytes = 0;
    QObject::connect(&capture, &VoiceCapture::pcmChunk, [&](const QByteArray& pcm) { bytes += pcm.size(); });
    if (!capture.start()) {
        state.SkipWithError("scripted capture did not start");
        return;
    }
    std::vector<float> second(16000);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = 0.2f * float(std::sin(double(i) * 0.07));
    for (auto _ : state) {
        for (std::size_t at = 0; at < second.size(); at += 480)
            capture.appendSamples(second.data() + at, unsigned(std::min<std::size_t>(480, second.size() - at)));
        benchmark::DoNotOptimize(bytes);
    }
    capture.stop();
    state.SetItemsProcessed(state.iterations() * qint64(second.size()));
}
BENCHMARK(BM_VoiceCaptureOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
