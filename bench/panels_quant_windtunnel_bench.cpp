// The wind tunnel's read of recorded bars: one answer of 60 days of five-minute bars
// (17,280 rows). It used to be parsed, and a lookback's bars sorted and filtered, on the
// GUI thread; now workers do both and the GUI thread only appends the parsed rows.
#include "panels/quant/WindTunnelWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using veltrane::WindTunnelWindow;

constexpr qint64 kTunnelBenchFrom = 1'780'000'000;
constexpr int kTunnelBenchRows = 17'280;

const QByteArray& windTunnelBenchAnswer()
{
    static const QByteArray body = [] {
        QJsonArray ohlc;
        for (int i = 0; i < kTunnelBenchRows; ++i) {
            const double close = 5000.0 + (i % 97) * 0.25;
            ohlc.append(QJsonObject{{"time", double(kTunnelBenchFrom + i * 300)}, {"open", close}, {"high", close + 1},
                                    {"low", close - 1}, {"close", close}, {"volume", 120.0}, {"source", "trades"}});
        }
        return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
    }();
    return body;
}

constexpr qint64 kTunnelBenchTo = kTunnelBenchFrom + qint64(kTunnelBenchRows) * 300;

// Before: the answer parsed and the bars assembled inside the handler.
void BM_WindTunnelAnswerGuiThreadBefore(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<WindTunnelWindow::RecordedBar> rows;
        veltrane::readRecordedBars(windTunnelBenchAnswer(), kTunnelBenchFrom, kTunnelBenchTo, rows);
        qint64 leftOut = 0;
        benchmark::DoNotOptimize(veltrane::assembleRecordedBars(rows, leftOut));
    }
}
BENCHMARK(BM_WindTunnelAnswerGuiThreadBefore)->Unit(benchmark::kMillisecond);

// Now: the parsed rows appended to the run's pending bars.
void BM_WindTunnelAnswerGuiThreadNow(benchmark::State& state)
{
    std::vector<WindTunnelWindow::RecordedBar> parsed;
    veltrane::readRecordedBars(windTunnelBenchAnswer(), kTunnelBenchFrom, kTunnelBenchTo, parsed);
    if (parsed.size() != size_t(kTunnelBenchRows))
        std::abort();
    for (auto _ : state) {
        std::vector<WindTunnelWindow::RecordedBar> pending;
        pending.insert(pending.end(), parsed.cbegin(), parsed.cend());
        benchmark::DoNotOptimize(pending.data());
    }
}
BENCHMARK(BM_WindTunnelAnswerGuiThreadNow)->Unit(benchmark::kMicrosecond);

} // namespace
