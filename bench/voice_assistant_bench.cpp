// The assistant's hot spots: a burst of streamed pieces parsed in one read, and the
// honesty rail that re-checks the whole streamed answer on every piece.
#include "voice/HonestyRail.h"
#include "voice/LlmEngine.h"

#include "BenchQtApp.h"

#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

QByteArray partialFrames(int count)
{
    QByteArray bytes;
    const QByteArray piece("the tape ");
    for (int i = 0; i < count; ++i) {
        char header[16];
        qToLittleEndian<quint32>(veltrane::kSllmMagic, header);
        qToLittleEndian<qint32>(veltrane::SllmPartial, header + 4);
        qToLittleEndian<quint32>(7, header + 8);
        qToLittleEndian<quint32>(quint32(piece.size()), header + 12);
        bytes.append(header, 16).append(piece);
    }
    return bytes;
}

void BM_LlmThousandPartialFramesInOneRead(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::LlmEngine engine;
    qint64 pieces = 0;
    QObject::connect(&engine, &veltrane::LlmEngine::partial, [&pieces](uint, const QString&) { ++pieces; });
    const QByteArray burst = partialFrames(1000);
    for (auto _ : state)
        engine.takeHelperBytes(burst);
    benchmark::DoNotOptimize(pieces);
    state.SetItemsProcessed(pieces);
}
BENCHMARK(BM_LlmThousandPartialFramesInOneRead)->Unit(benchmark::kMicrosecond);

void BM_HonestyRailThousandCharacters(benchmark::State& state)
{
    QString line;
    while (line.size() < 1000)
        line += QStringLiteral("ES is holding near session highs with buyers in control of the tape. ");
    line.truncate(1000);
    for (auto _ : state) {
        bool blocked = false;
        benchmark::DoNotOptimize(veltrane::honestyRail(line, &blocked));
    }
}
BENCHMARK(BM_HonestyRailThousandCharacters)->Unit(benchmark::kMicrosecond);

} // namespace
