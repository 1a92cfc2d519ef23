// The market board's two hot paths: a full repaint at 1920 x 1080 (the 33 ms flash timer
// repaints the whole picture while a flash runs), in the tile view with 300 rows and in
// the table view with 500 rows over 3 blocks; and taking in a 2,000-row reply in which
// every price moved, remembered prices looked up by ticker. And the correlated-markets
// board taking prints of the desk's symbols, most of which none of its rows shows, and
// reading one symbol's two days of minutes, the work its history replies hand to the pool.
#include "panels/boards/CorrelatedMarketsWindow.h"
#include "panels/boards/MarketBoardWindow.h"

#include "marketdata/ChartReplyCloses.h"
#include "marketdata/SymbolBus.h"

#include "BenchQtApp.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray boardBenchBody(int rows, double shift)
{
    QByteArray body = R"({"rows":[)";
    for (int i = 0; i < rows; ++i) {
        body += QStringLiteral(R"(%1{"ticker":"T%2","name":"Company %2","group":"G%3","ccy":"USD","last":%4,)"
                               R"("chg_pct":%5,"turnover":%6})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(i % 4)
                    .arg(10.0 + i * 0.5 + shift)
                    .arg((i % 13) * 0.4 - 2.4)
                    .arg(1e6 * (i + 1))
                    .toUtf8();
    }
    return body + R"(],"breadth":{"advancing":10,"declining":5,"no_price":1},"total":3000})";
}

std::unique_ptr<veltrane::MarketBoardWindow> boardBenchWindow(int rows)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    auto board = std::make_unique<veltrane::MarketBoardWindow>();
    board->setClock([] { return std::int64_t(1'700'000'000'000); });
    board->onFetched(R"({"presets":[{"id":"us-live","label":"US","region":"Americas"},)"
                     R"({"id":"eu-ams","label":"Amsterdam","region":"Europe"}]})");
    board->onFetched(boardBenchBody(rows, 0));
    board->onFetched(boardBenchBody(rows, 0.25));  // every tile flashing
    board->resize(1920, 1080);
    return board;
}

void paintBoardBench(benchmark::State& state, int rows, bool tiles)
{
    auto board = boardBenchWindow(rows);
    if (!tiles) {
        QKeyEvent flip(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        QCoreApplication::sendEvent(board.get(), &flip);
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        board->paintContent(painter, QRect(0, 0, 1920, 1080));
        benchmark::DoNotOptimize(board->hitAreas().size());
    }
}

void BM_MarketBoardPaintTiles300(benchmark::State& state)
{
    paintBoardBench(state, 300, true);
}
BENCHMARK(BM_MarketBoardPaintTiles300)->Unit(benchmark::kMillisecond);

void BM_MarketBoardPaintTable500(benchmark::State& state)
{
    paintBoardBench(state, 500, false);
}
BENCHMARK(BM_MarketBoardPaintTable500)->Unit(benchmark::kMillisecond);

void BM_MarketBoardReply2000(benchmark::State& state)
{
    auto board = boardBenchWindow(2000);
    const QByteArray up = boardBenchBody(2000, 0.5);
    const QByteArray down = boardBenchBody(2000, 0);
    bool flip = false;
    for (auto _ : state) {
        board->onFetched(flip ? up : down);
        flip = !flip;
        benchmark::DoNotOptimize(board->rows().size());
    }
}
BENCHMARK(BM_MarketBoardReply2000)->Unit(benchmark::kMillisecond);

void BM_CorrelatedMarketsPrints(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::SymbolBus bus;
    bus.setSymbol(QStringLiteral("ES"));
    veltrane::CorrelatedMarketsWindow board(nullptr, &bus);
    board.setClock([] { return std::int64_t(1'700'000'000'000); });
    const QStringList desk{QStringLiteral("ESZ5"), QStringLiteral("NQZ5"), QStringLiteral("AAPL"), QStringLiteral("BTC-PERP"),
                           QStringLiteral("CL"),   QStringLiteral("MSFT"), QStringLiteral("ZN"),   QStringLiteral("6E")};
    int64_t n = 0;
    for (auto _ : state) {
        board.onTrade(desk[int(n % desk.size())], 5000.0 + double(n % 16) * 0.25);
        ++n;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_CorrelatedMarketsPrints);

void BM_CorrelatedMarketsHistoryReplyRead(benchmark::State& state)
{
    QByteArray body = R"({"ohlc":[)";
    constexpr int kMinutes = 2 * 24 * 60;
    for (int i = 0; i < kMinutes; ++i)
        body += QStringLiteral(R"(%1{"time":%2,"open":%3,"high":%4,"low":%5,"close":%6,"volume":%7})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(1767000000 + 60 * i)
                    .arg(5000 + i * 0.25)
                    .arg(5001 + i * 0.25)
                    .arg(4999 + i * 0.25)
                    .arg(5000.5 + i * 0.25)
                    .arg(100 + i % 37)
                    .toUtf8();
    body += "]}";
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::chartReplyCloses(body));
    state.counters["replyKB"] = double(body.size()) / 1024.0;
}
BENCHMARK(BM_CorrelatedMarketsHistoryReplyRead)->Unit(benchmark::kMillisecond);


} // namespace
