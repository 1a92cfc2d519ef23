// Replay payload parsing: the tape off the GUI thread, the book on it.
#include "replay/ReplayFeed.h"

#include "BenchBudget.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

using veltrane::ReplayFeed;

// A backend tape document of `count` prints 1 ms apart, in the stand-in's form.
QByteArray replayBenchTape(int count)
{
    QByteArray body;
    body.reserve(qsizetype(count) * 64 + 128);
    const qint64 fromMs = 1781100000000;
    body += "{\"symbol\":\"ES\",\"from\":" + QByteArray::number(fromMs) + ",\"to\":" +
            QByteArray::number(fromMs + count + 1) + ",\"count\":" + QByteArray::number(count) +
            ",\"truncated\":false,\"clamped\":false,\"ticks\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += "{\"t\":" + QByteArray::number((fromMs + i) * 1000 + 17) + ",\"p\":" +
                QByteArray::number(5000.0 + 0.25 * (i % 40), 'f', 2) + ",\"s\":" + QByteArray::number(1 + i % 9) +
                ",\"side\":\"" + (i % 3 ? "b" : "s") + "\"}";
    }
    body += "]}";
    return body;
}

// A book document of `count` snapshots a second apart, ten levels a side.
QByteArray replayBenchBook(int count)
{
    QByteArray body = "{\"symbol\":\"ES\",\"truncated\":false,\"snapshots\":[";
    const qint64 fromMs = 1781100000000;
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += "{\"t\":" + QByteArray::number(fromMs + qint64(i) * 1000) + ",\"bids\":[";
        for (int level = 0; level < 10; ++level)
            body += (level ? ",{\"price\":" : "{\"price\":") + QByteArray::number(5000.0 - 0.25 * level, 'f', 2) +
                    ",\"size\":" + QByteArray::number(10 + level) + "}";
        body += "],\"asks\":[";
        for (int level = 0; level < 10; ++level)
            body += (level ? ",{\"price\":" : "{\"price\":") + QByteArray::number(5000.25 + 0.25 * level, 'f', 2) +
                    ",\"size\":" + QByteArray::number(12 + level) + "}";
        body += "]}";
    }
    body += "]}";
    return body;
}

// 1,000,000 prints (target: at least 30 MB/s).
constexpr double kParseTicksMegabytesPerSecondBudget = 30.0;

void BM_ReplayParseTicksMillionPrints(benchmark::State& state)
{
    static const QByteArray body = replayBenchTape(1'000'000);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), body);
        if (tape.ticks.size() != 1'000'000)
            state.SkipWithError("prints were lost");
        benchmark::DoNotOptimize(tape.ticks.constData());
    }
    clock.stop();
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    const double megabytes = double(state.iterations()) * double(body.size()) / 1e6;
    veltrane::bench::reportRateBudget(state, "budget_mb_per_s", clock.rate(megabytes),
                                      kParseTicksMegabytesPerSecondBudget);
}
BENCHMARK(BM_ReplayParseTicksMillionPrints)->Unit(benchmark::kMillisecond);

// 9,000 snapshots on the GUI thread (target: at most 50 ms).
constexpr double kParseBookBudgetMs = 50.0;

void BM_ReplayParseBookNineThousandSnapshots(benchmark::State& state)
{
    static const QByteArray body = replayBenchBook(9'000);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        const std::optional<ReplayFeed::ParsedBook> book = ReplayFeed::parseBookDocument(QStringLiteral("ES"), body);
        if (!book || book->snapshots.size() != 9'000)
            state.SkipWithError("snapshots were lost");
        benchmark::DoNotOptimize(book);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kParseBookBudgetMs);
}
BENCHMARK(BM_ReplayParseBookNineThousandSnapshots)->Unit(benchmark::kMillisecond);

} // namespace
