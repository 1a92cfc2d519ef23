// One gateway book message through the depth road: sorted, applied to a
// 200-row book, snapshotted to the 40 best a side and written as the
// "ibkr.market_depth" payload. Target: at least 20,000 messages/s.
#include "veltrane/ibkr/GatewayMessage.h"
#include "veltrane/ibkr/IbkrOrderBook.h"

#include "BenchBudget.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace veltrane::ibkr {
namespace {

constexpr int kDepthRows = 200;
constexpr double kDepthMessagesPerSecondBudget = 20'000.0;

// Rows 0..99 are bids below 100, rows 100..199 asks above it, in the
// gateway's text forms ("12@101.25", "1.5K", "1,200").
std::string rowText(int row, int generation) {
    const bool bid = row < kDepthRows / 2;
    const int ticks = bid ? kDepthRows / 2 - row : row - kDepthRows / 2 + 1;
    const std::string price = std::to_string(100 + (bid ? -1 : 1) * ticks / 4) + "." + std::to_string(25 * (ticks % 4));
    const std::string size = (row + generation) % 3 == 0 ? std::to_string(1 + (row + generation) % 9) + ".5K"
                                                         : "1," + std::to_string(100 + (row * 7 + generation) % 900);
    return "{\"row\":\"+" + std::to_string(row) + "\",\"price\":\"" + std::to_string(row % 50) + "@" + price + "\",\"" +
           (bid ? "bid" : "ask") + "\":\"" + size + "\"}";
}

std::string frame(const std::vector<int>& rows, int generation) {
    std::string text = R"({"topic":"sbd+265598","data":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += ',';
        text += rowText(rows[i], generation);
    }
    return text + "]}";
}

struct DepthRoad {
    IbkrOrderBook book{"AAPL", 265598, {}};
    BookSnapshot snapshot;
    std::string payload;

    DepthRoad() {
        std::vector<int> all(kDepthRows);
        for (int i = 0; i < kDepthRows; ++i) all[i] = i;
        run(frame(all, 0));
    }

    std::size_t run(const std::string& text) {
        const GatewayMessage message = parse_gateway_message(text);
        apply_book_updates(book, message.book_rows);
        book_snapshot(book, snapshot);
        payload.clear();
        write_market_depth_event(build_market_depth_event(snapshot, std::nullopt), payload);
        return payload.size();
    }
};

// Messages of `rowsPerMessage` rows each, cycling through the book.
void runMessages(benchmark::State& state, int rowsPerMessage) {
    DepthRoad road;
    std::vector<std::string> messages;
    for (int m = 0; m < 64; ++m) {
        std::vector<int> rows;
        for (int r = 0; r < rowsPerMessage; ++r) rows.push_back((m * 37 + r * 13) % kDepthRows);
        messages.push_back(frame(rows, m + 1));
    }
    std::size_t next = 0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(road.run(messages[next]));
        next = (next + 1) % messages.size();
    }
    clock.stop();
    state.SetItemsProcessed(state.iterations());
    veltrane::bench::reportRateBudget(state, "budget_messages_per_s", clock.rate(double(state.iterations())),
                                      kDepthMessagesPerSecondBudget);
}

void BM_IbkrDepthMessageFewRows(benchmark::State& state) { runMessages(state, 4); }
BENCHMARK(BM_IbkrDepthMessageFewRows);

void BM_IbkrDepthMessageWholeBook(benchmark::State& state) { runMessages(state, kDepthRows); }
BENCHMARK(BM_IbkrDepthMessageWholeBook);

} // namespace
} // namespace veltrane::ibkr
