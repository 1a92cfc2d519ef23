// The voice command phrase table and the transcript router over the terminal's own
// registry (every command a started shell registers, with the grammar symbols):
// - building the phrase table: budget 20 ms;
// - parsing a transcript that matches nothing, so every phrase is scored: budget 10 ms.
// The router prepares each table once for scoring; the first parse after a rebuild pays that.
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceEngine.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr double kPhraseTableBudgetMs = 20.0;
constexpr double kParseMissBudgetMs = 10.0;

MainShellWindow& voiceBenchShell()
{
    static std::unique_ptr<MainShellWindow> shell = [] {
        bench::ensureCoreApp();
        auto made = bench::makeBenchShell();
        made->registerCommands();
        made->harvestPanelMenuCommands();
        if (!made->voiceEngine)
            made->setupVoiceEngine();
        return made;
    }();
    return *shell;
}

void BM_VoiceBuildPhraseTable(benchmark::State& state)
{
    VoiceEngine* engine = voiceBenchShell().voiceEngine;
    qsizetype phrases = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        engine->rebuildGrammarLive();
        phrases = engine->phrases().size();
        benchmark::DoNotOptimize(phrases);
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kPhraseTableBudgetMs);
    state.counters["phrases"] = double(phrases);
    state.counters["commands"] = double(CommandRegistry::instance()->commands().size());
    state.counters["symbols"] = double(engine->symbols().size());
}
BENCHMARK(BM_VoiceBuildPhraseTable)->Unit(benchmark::kMillisecond);

// The wall time of the timed parses.
bench::BudgetClock routerParse(benchmark::State& state, const char* transcript)
{
    MainShellWindow& shell = voiceBenchShell();
    TranscriptRouter* router = shell.transcriptRouter;
    const QString heard = QString::fromUtf8(transcript);
    router->parse(heard);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const TranscriptMatch match = router->parse(heard);
        benchmark::DoNotOptimize(match.score);
    }
    clock.stop();
    state.counters["phrases"] = double(shell.voiceEngine->phrases().size());
    return clock;
}

// A question: no market, so the whole table is scored.
void BM_VoiceRouterParseMiss(benchmark::State& state)
{
    const bench::BudgetClock clock = routerParse(state, "what is the weather going to do today");
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kParseMissBudgetMs);
}
BENCHMARK(BM_VoiceRouterParseMiss)->Unit(benchmark::kMillisecond);

// A market heard: phrases naming a market of their own are skipped first.
void BM_VoiceRouterParseMissWithMarket(benchmark::State& state)
{
    const bench::BudgetClock clock = routerParse(state, "how is the nasdaq holding up against the lows");
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kParseMissBudgetMs);
}
BENCHMARK(BM_VoiceRouterParseMissWithMarket)->Unit(benchmark::kMillisecond);

// The first transcript after the table changed also prepares the table for scoring.
void BM_VoiceRouterParseMissAfterRebuild(benchmark::State& state)
{
    MainShellWindow& shell = voiceBenchShell();
    const QString heard = QStringLiteral("what is the weather going to do today");
    for (auto _ : state) {
        shell.voiceEngine->rebuildGrammarLive();
        const TranscriptMatch match = shell.transcriptRouter->parse(heard);
        benchmark::DoNotOptimize(match.score);
    }
}
BENCHMARK(BM_VoiceRouterParseMissAfterRebuild)->Unit(benchmark::kMillisecond);

void BM_VoiceRouterParseExactHit(benchmark::State& state)
{
    routerParse(state, "open watchlist");
}
BENCHMARK(BM_VoiceRouterParseExactHit)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veltrane
