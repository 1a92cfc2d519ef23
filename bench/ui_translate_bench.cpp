// Translation on every shown text: one language's table is built once at first use and
// every later lookup is a hash hit.
#include "ui/PhraseTables.h"
#include "ui/Translate.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <array>

namespace {

constexpr std::array<const char*, 9> kLanguages{"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

void languageArgs(benchmark::internal::Benchmark* bench)
{
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        bench->Arg(static_cast<int64_t>(i));
}

// The first phraseTable call of each language, which builds its table: one iteration, so it
// is the first only when nothing before it in the run asked for that language
// (--benchmark_filter=FirstPhraseTableCall). A second call hands back the same table.
void BM_FirstPhraseTableCall(benchmark::State& state)
{
    const char* code = kLanguages[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(code);
    const QString language = QLatin1String(code);
    const veltrane::PhraseTable* table = nullptr;
    for (auto _ : state)
        table = veltrane::phraseTable(language);
    if (table == nullptr || veltrane::phraseTable(language) != table)
        state.SkipWithError("no table, or a second call built another");
    state.counters["entries"] = table ? static_cast<double>(table->size()) : 0.0;
}
BENCHMARK(BM_FirstPhraseTableCall)->Apply(languageArgs)->Iterations(1)->Unit(benchmark::kMicrosecond);

// Building a language's table from its rows, again and again: one pass over each dictionary.
void BM_BuildPhraseTable(benchmark::State& state)
{
    const char* code = kLanguages[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(code);
    const QString language = QLatin1String(code);
    qsizetype entries = 0;
    for (auto _ : state) {
        veltrane::PhraseTable table = veltrane::mergePhraseTables({}, language);
        entries = table.size();
        benchmark::DoNotOptimize(table);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildPhraseTable)->Apply(languageArgs)->Unit(benchmark::kMicrosecond);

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
