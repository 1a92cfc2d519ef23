// The knowledge databank is read and parsed whole on the GUI thread the first time help,
// a tooltip or the assistant asks for it: the shipped file, beside the program, must load
// well inside one frame.
#include "voice/KnowledgeDatabank.h"

#include "BenchQtApp.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

void BM_DatabankLoadShippedFile(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const QString path = veltrane::KnowledgeDatabank::databankPath();
    if (!QFile::exists(path)) {
        state.SkipWithError("databank.json is not beside the program");
        return;
    }
    veltrane::KnowledgeDatabank databank;
    int entries = 0;
    for (auto _ : state)
        entries = databank.loadFrom(path);
    state.counters["entries"] = entries;
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_DatabankLoadShippedFile)->Unit(benchmark::kMillisecond);

} // namespace
