// The local feed on the GUI thread: recording a print (budget 200 ns) and a 40-level
// in-order book (budget 2 µs) in the order-flow tracker, the "quotes" envelope of 128
// symbols built and serialised (budget 2 ms), and the redaction of a 1 MB payload
// (budget 20 ms).
#include "BenchBudget.h"
#include "BenchQtApp.h"

#include "localfeed/LocalDataServer.h"
#include "localfeed/LocalFeedDocuments.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace veltrane {
namespace {

constexpr double kNotePrintBudgetNs = 200.0;
constexpr double kNoteBookBudgetUs = 2.0;
constexpr double kQuotesEnvelopeBudgetMs = 2.0;
constexpr double kRedactPayloadBudgetMs = 20.0;

const char* const kLocalFeedBenchSymbols[] = {"ES", "NQ", "CL", "GC", "ESM6", "NQM6", "BTC-PERP", "AAPL"};

DepthBook localFeedBenchBook(int levels)
{
    DepthBook book;
    book.tickSize = 0.25;
    for (int i = 0; i < levels; ++i) {
        book.bids.push_back({4999.75 - 0.25 * i, 100 + i});
        book.asks.push_back({5000.25 + 0.25 * i, 120 + i});
    }
    return book;
}

// Budget: 200 ns a print.
void BM_OrderFlowNotePrint(benchmark::State& state)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    tracker.setCollecting(true);
    QStringList symbols;
    for (const char* symbol : kLocalFeedBenchSymbols)
        symbols.append(QString::fromLatin1(symbol));
    int i = 0;
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        tracker.notePrint(symbols.at(i & 7), 5000.0 + (i & 15) * 0.25, 1 + (i & 3), (i & 1) != 0, 1'790'000'000'000);
        ++i;
    }
    clock.stop();
    tracker.setCollecting(false);
    bench::reportBudgetNs(state, clock.meanNs(double(state.iterations())), kNotePrintBudgetNs);
}
BENCHMARK(BM_OrderFlowNotePrint);

// Budget: 2 µs for a 40-level book already in order.
void BM_OrderFlowNoteBook40InOrder(benchmark::State& state)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    tracker.setCollecting(true);
    const DepthBook book = localFeedBenchBook(40);
    const QString symbol = QStringLiteral("ES");
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        tracker.noteBook(symbol, book, 1'790'000'000'000);
    clock.stop();
    tracker.setCollecting(false);
    bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kNoteBookBudgetUs);
}
BENCHMARK(BM_OrderFlowNoteBook40InOrder);

// Budget: 2 ms for the envelope of 128 symbols, each with a print, a tape and a book.
void BM_QuotesEnvelope128Symbols(benchmark::State& state)
{
    bench::ensureCoreApp();
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(false);
    tracker.setCollecting(true);
    const DepthBook book = localFeedBenchBook(10);
    for (int i = 0; i < OrderFlowTracker::kMaxSymbols; ++i) {
        const QString symbol = QStringLiteral("SYM%1").arg(i);
        tracker.notePrint(symbol, 100.0 + i, 2, (i & 1) != 0, 0);
        tracker.noteBook(symbol, book, 0);
    }
    LocalDataServer& server = LocalDataServer::instance();
    const LocalDataServer::FeedEntry entry = *server.feed(QStringLiteral("quotes"));
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        bool available = false;
        const QByteArray body = QJsonDocument(buildFeedEnvelope(server, QStringLiteral("quotes"), entry, &available))
                                    .toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(body.size());
    }
    clock.stop();
    tracker.setCollecting(false);
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kQuotesEnvelopeBudgetMs);
}
BENCHMARK(BM_QuotesEnvelope128Symbols)->Unit(benchmark::kMicrosecond);

// Budget: 20 ms for a payload of about 1 MB, a credential-shaped key in every tenth row.
void BM_RedactJson1MB(benchmark::State& state)
{
    QJsonArray rows;
    qsizetype bytes = 0;
    for (int i = 0; bytes < 1024 * 1024; ++i) {
        QJsonObject row{{QStringLiteral("symbol"), QStringLiteral("SYM%1").arg(i)},
                        {QStringLiteral("account"), QStringLiteral("PAPER")},
                        {QStringLiteral("price"), 5000.25 + i},
                        {QStringLiteral("qty"), i % 7},
                        {QStringLiteral("source"), QStringLiteral("broker-csv")},
                        {QStringLiteral("fill"), QJsonObject{{QStringLiteral("side"), QStringLiteral("BUY")},
                                                             {QStringLiteral("atMs"), 1790000000000LL + i}}}};
        if (i % 10 == 0)
            row.insert(QStringLiteral("session_token"), QStringLiteral("abc"));
        bytes += QJsonDocument(row).toJson(QJsonDocument::Compact).size();
        rows.append(row);
    }
    const QJsonValue payload = rows;
    state.counters["bytes"] = double(bytes);
    bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        int removed = 0;
        benchmark::DoNotOptimize(redactJson(payload, &removed));
    }
    clock.stop();
    bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kRedactPayloadBudgetMs);
}
BENCHMARK(BM_RedactJson1MB)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane
