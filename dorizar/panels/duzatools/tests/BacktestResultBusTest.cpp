/*
 * Covers the bus that carries one backtest result between panels, and the function that turns the
 * runner's JSON answer into such a result. The bus cases publish a start, a result or a failure
 * and then check the public state together with the number of signals sent. As the bus is a single
 * shared object, its fixture resets it before each case. The parsing cases need no bus: they feed
 * in short JSON texts and check scaling, signs, averages and defaults.
 */
#include "panels/duzatools/BacktestResultBus.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Malformed JSON gives an empty object here and no error, so a typing slip in a test's text would
// show up as default values.
QJsonObject answerFrom(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class BacktestResultBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus is process-wide: start every case from the empty state.
        bus.publishFailure(QString());
        // Cleared by hand as well, so the starting state does not depend on what publishFailure
        // stores for an empty message.
        bus.error.clear();
    }

    // A reference to the shared instance, not a copy, so whatever one case publishes is still
    // there when the next begins.
    BacktestResultBus& bus = BacktestResultBus::instance();
};

TEST_F(BacktestResultBusTest, InstanceIsOneBus)
{
    EXPECT_EQ(&BacktestResultBus::instance(), &bus);
}

TEST_F(BacktestResultBusTest, RunOverAResultKeepsTheResultUntilTheAnswer)
{
    BacktestResult record;
    record.symbol = QStringLiteral("ES");
    record.totalReturnPct = 4.5;
    bus.publishResult(record);

    // The spies are made after publishResult, so its own signal is not counted.
    QSignalSpy started(&bus, &BacktestResultBus::runStarted);
    QSignalSpy changed(&bus, &BacktestResultBus::resultChanged);
    bus.publishRunStarted(QStringLiteral("NQ"));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(bus.hasResult);
    EXPECT_TRUE(bus.running);
    EXPECT_EQ(bus.runningSymbol, QStringLiteral("NQ"));
    // The old ES result stays readable while NQ runs. A view can keep showing it, and has to take
    // the symbol of the run from runningSymbol.
    EXPECT_EQ(bus.result.symbol, QStringLiteral("ES"));
    EXPECT_TRUE(bus.error.isEmpty());
}

TEST_F(BacktestResultBusTest, FailureAfterSuccessDiscardsTheResult)
{
    BacktestResult record;
    record.sharpe = 1.2;
    record.equity = {0.0, 10.0};
    bus.publishResult(record);
    bus.publishRunStarted(QStringLiteral("ES"));

    QSignalSpy changed(&bus, &BacktestResultBus::resultChanged);
    bus.publishFailure(QStringLiteral("Backtest failed (HTTP 500)."));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(bus.hasResult);
    EXPECT_FALSE(bus.running);
    EXPECT_TRUE(bus.runningSymbol.isEmpty());
    EXPECT_EQ(bus.error, QStringLiteral("Backtest failed (HTTP 500)."));
    // The record itself is reset to its defaults, not merely hidden behind hasResult.
    EXPECT_EQ(bus.result.sharpe, 0.0);
    EXPECT_TRUE(bus.result.equity.empty());
}

TEST_F(BacktestResultBusTest, RefusalWithoutARunStillAnnouncesTheFailure)
{
    QSignalSpy started(&bus, &BacktestResultBus::runStarted);
    QSignalSpy changed(&bus, &BacktestResultBus::resultChanged);
    // Covers a refusal made before any run began: listeners still get resultChanged, which is how
    // they learn of the error text.
    bus.publishFailure(QStringLiteral("Write a strategy first."));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bus.error, QStringLiteral("Write a strategy first."));
}

TEST_F(BacktestResultBusTest, SuccessClearsRunningAndError)
{
    bus.publishFailure(QStringLiteral("x"));
    bus.publishRunStarted(QStringLiteral("ES"));
    // A default record counts as a result like any other. Readers must go by hasResult and not by
    // whether the figures are zero.
    bus.publishResult(BacktestResult());
    EXPECT_TRUE(bus.hasResult);
    EXPECT_FALSE(bus.running);
    EXPECT_TRUE(bus.runningSymbol.isEmpty());
    EXPECT_TRUE(bus.error.isEmpty());
}

TEST(BacktestResultFromAnswer, ReadsSummaryCurveAndTrades)
{
    const BacktestResult r = backtestResultFromAnswer(
        answerFrom(R"({"summary":{"initial_equity":100000,"final_equity":99900,"total_return_pct":-0.1,
            "sharpe":0.4,"sortino":0.6,"max_drawdown_pct":-12.5,"win_rate":0.55,"profit_factor":1.3,
            "n_trades":3,"cagr":2.5},
            "equity_curve":{"values":[100000,100250,99900]},
            "trades":[{"pnl":0,"bars_held":4},{"pnl":300,"bars_held":6},{"pnl":-400,"bars_held":2}]})"),
        QStringLiteral("ES"), QStringLiteral("15m"), 1234);
    // Symbol, timeframe and time of the run are not in the answer; they are passed in and copied
    // to the result.
    EXPECT_EQ(r.symbol, QStringLiteral("ES"));
    EXPECT_EQ(r.timeframe, QStringLiteral("15m"));
    EXPECT_EQ(r.ranAtMs, 1234);
    EXPECT_DOUBLE_EQ(r.finalEquity, 99900.0);
    // The drawdown is kept as a positive size, -12.5 becoming 12.5, and the win rate of 0.55 is
    // turned into percent.
    EXPECT_DOUBLE_EQ(r.maxDrawdownPct, 12.5);
    EXPECT_DOUBLE_EQ(r.winRatePct, 55.0);
    EXPECT_EQ(r.tradeCount, 3);
    EXPECT_TRUE(r.hasCagr);
    EXPECT_DOUBLE_EQ(r.cagr, 2.5);
    // The curve is stored as gain or loss against the initial equity: 100250 - 100000 = 250 and
    // 99900 - 100000 = -100.
    EXPECT_EQ(r.equity, (std::vector<double>{0.0, 250.0, -100.0}));
    ASSERT_TRUE(r.hasTradeStats);
    // A flat trade counts as a win.
    EXPECT_DOUBLE_EQ(r.avgWin, 150.0);
    // One loss of 400 is its own average and keeps its sign. The wins average (0 + 300) / 2 = 150,
    // and the bars (4 + 6 + 2) / 3 = 4.
    EXPECT_DOUBLE_EQ(r.avgLoss, -400.0);
    EXPECT_DOUBLE_EQ(r.avgBarsHeld, 4.0);
}

TEST(BacktestResultFromAnswer, MissingMembersTakeDefaults)
{
    // A text where a number belongs reads as 0, a missing final equity takes the initial one, and
    // an empty trade list gives no trade statistics.
    const BacktestResult r = backtestResultFromAnswer(
        answerFrom(R"({"summary":{"initial_equity":50000,"sharpe":"high"},"trades":[]})"), {}, {}, 0);
    EXPECT_DOUBLE_EQ(r.initialEquity, 50000.0);
    EXPECT_DOUBLE_EQ(r.finalEquity, 50000.0);
    EXPECT_DOUBLE_EQ(r.sharpe, 0.0);
    EXPECT_FALSE(r.hasCagr);
    EXPECT_DOUBLE_EQ(r.cagr, 0.0);
    EXPECT_FALSE(r.hasTradeStats);
    EXPECT_DOUBLE_EQ(r.avgWin, 0.0);
    EXPECT_DOUBLE_EQ(r.avgBarsHeld, 0.0);
    EXPECT_TRUE(r.equity.empty());

    // With no summary at all, both equities start from 100000.
    const BacktestResult empty = backtestResultFromAnswer(QJsonObject(), {}, {}, 0);
    EXPECT_DOUBLE_EQ(empty.initialEquity, 100000.0);
    EXPECT_DOUBLE_EQ(empty.finalEquity, 100000.0);
}

TEST(BacktestResultFromAnswer, OnlyLossesLeaveAvgWinZero)
{
    // The second trade has no bars_held. It counts as 0 but still divides, so the average is (1 +
    // 0) / 2 = 0.5. With no wins the average win stays 0.
    const BacktestResult r = backtestResultFromAnswer(
        answerFrom(R"({"trades":[{"pnl":-10,"bars_held":1},{"pnl":-30}]})"), {}, {}, 0);
    EXPECT_DOUBLE_EQ(r.avgWin, 0.0);
    EXPECT_DOUBLE_EQ(r.avgLoss, -20.0);
    EXPECT_DOUBLE_EQ(r.avgBarsHeld, 0.5);
}

} // namespace
} // namespace veltrane
