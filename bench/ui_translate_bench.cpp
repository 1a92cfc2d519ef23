// Translation on every shown text: one language's table is built once at first use and
// every later lookup is a hash hit.
#include "ui/PhraseTables.h"
#include "ui/Translate.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void BM_BuildOnePhraseTable(benchmark::State& state)
{
    const QString code = QStringLiteral("zh");
    for (auto _ : state) {
        veltrane::PhraseTable table = veltrane::mergePhraseTables({}, code);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_BuildOnePhraseTable)->Unit(benchmark::kMillisecond);

void BM_TranslateHit(benchmark::State& state)
{
    qputenv("VELTRANE_LOCALE", "de");
    veltrane::detail::resetTranslationStateForTesting();
    const QString phrase = QStringLiteral("Group rows");
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::translate(phrase));
    qunsetenv("VELTRANE_LOCALE");
    veltrane::detail::resetTranslationStateForTesting();
}
BENCHMARK(BM_TranslateHit);

}  // namespace
