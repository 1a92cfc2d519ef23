// The voice command phrase table and the transcript router over the terminal's own
// registry (every command a started shell registers, with the grammar symbols):
// - building the phrase table: budget 20 ms;
// - parsing a transcript that matches nothing, so every phrase is scored: budget 10 ms.
// The router prepares each table once for scoring; the first parse after a rebuild pays that.
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceEngine.h"

#include "BenchQtApp.h"
#include "BenchShell.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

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
    for (auto _ : state) {
        engine->rebuildGrammarLive();
        phrases = engine->phrases().size();
        benchmark::DoNotOptimize(phrases);
    }
    state.counters["phrases"] = double(phrases);
    state.counters["commands"] = double(CommandRegistry::instance()->commands().size());
    state.counters["symbols"] = double(engine->symbols().size());
}
BENCHMARK(BM_VoiceBuildPhraseTable)->Unit(benchmark::kMillisecond);

void routerParse(benchmark::State& state, const char* transcript)
{
    MainShellWindow& shell = voiceBenchShell();
    TranscriptRouter* router = shell.transcriptRouter;
    const QString heard = QString::fromUtf8(transcript);
    router->parse(heard);
    for (auto _ : state) {
        const TranscriptMatch match = router->parse(heard);
        benchmark::DoNotOptimize(match.score);
    }
    state.counters["phrases"] = double(shell.voiceEngine->phrases().size());
}

// A question: no market, so the whole table is scored.
void BM_VoiceRouterParseMiss(benchmark::State& state)
{
    routerParse(state, "what is the weather going to do today");
}
BENCHMARK(BM_VoiceRouterParseMiss)->Unit(benchmark::kMillisecond);

// A market heard: phrases naming a market of their own are skipped first.
void BM_VoiceRouterParseMissWithMarket(benchmark::State& state)
{
    routerParse(state, "how is the nasdaq holding up against the lows");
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
