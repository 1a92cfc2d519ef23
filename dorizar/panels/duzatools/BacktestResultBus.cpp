/*
 * Turns a backtest answer in JSON into a flat record and keeps the latest outcome for listeners to
 * read. The writer announces a start, then a result or a failure, and each publish call updates
 * the shared fields before emitting its signal. Signals carry no data, so a listener reads the
 * fields of the single instance. Success and failure share one signal and differ in hasResult and
 * error.
 */
#include "panels/duzatools/BacktestResultBus.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace veltrane {

namespace {

double numberOr(const QJsonObject& object, const char* key, double fallback)
{
    // A number sent as a string is not converted; like a missing key, it gives the fallback.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

void readTradeStats(const QJsonArray& trades, BacktestResult& record)
{
    // Leaves hasTradeStats false, which tells "no trades listed" from averages that really are 0.
    if (trades.isEmpty())
        return;
    double winSum = 0.0;
    double lossSum = 0.0;
    double barsSum = 0.0;
    int wins = 0;
    int losses = 0;
    for (const QJsonValue& entry : trades) {
        const QJsonObject trade = entry.toObject();
        const double pnl = numberOr(trade, "pnl", 0.0);
        barsSum += numberOr(trade, "bars_held", 0.0);
        // A break-even trade counts as a win here: results of 30, 0 and -12 give an average win of
        // 15 and an average loss of -12. The loss average keeps its minus sign.
        if (pnl >= 0.0) {
            winSum += pnl;
            ++wins;
        } else {
            lossSum += pnl;
            ++losses;
        }
    }
    record.avgWin = wins > 0 ? winSum / wins : 0.0;
    record.avgLoss = losses > 0 ? lossSum / losses : 0.0;
    record.avgBarsHeld = barsSum / trades.size();
    record.hasTradeStats = true;
}

} // namespace

BacktestResult backtestResultFromAnswer(const QJsonObject& answer, const QString& symbol,
                                        const QString& timeframe, std::int64_t ranAtMs)
{
    const QJsonObject summary = answer.value(QLatin1String("summary")).toObject();
    BacktestResult record;
    record.symbol = symbol;
    record.timeframe = timeframe;
    record.ranAtMs = ranAtMs;
    record.initialEquity = numberOr(summary, "initial_equity", 100000.0);
    // Needs initialEquity read first, as a missing final value falls back to it and so shows no
    // change.
    record.finalEquity = numberOr(summary, "final_equity", record.initialEquity);
    record.totalReturnPct = numberOr(summary, "total_return_pct", 0.0);
    record.sharpe = numberOr(summary, "sharpe", 0.0);
    record.sortino = numberOr(summary, "sortino", 0.0);
    // The sign is dropped, so -12.5 and 12.5 both become 12.5.
    record.maxDrawdownPct = std::fabs(numberOr(summary, "max_drawdown_pct", 0.0));
    // The answer gives a fraction, the record a percentage: 0.55 becomes 55.
    record.winRatePct = numberOr(summary, "win_rate", 0.0) * 100.0;
    record.profitFactor = numberOr(summary, "profit_factor", 0.0);
    record.tradeCount = summary.value(QLatin1String("n_trades")).toInt(0);
    record.hasCagr = summary.contains(QLatin1String("cagr"));
    record.cagr = numberOr(summary, "cagr", 0.0);
    readTradeStats(answer.value(QLatin1String("trades")).toArray(), record);

    const QJsonArray values =
        answer.value(QLatin1String("equity_curve")).toObject().value(QLatin1String("values")).toArray();
    record.equity.reserve(static_cast<std::size_t>(values.size()));
    // Stores profit or loss against the starting equity, not the balance: 101500 on a start of
    // 100000 becomes 1500.
    for (const QJsonValue& value : values)
        record.equity.push_back(value.toDouble(0.0) - record.initialEquity);
    return record;
}

BacktestResultBus& BacktestResultBus::instance()
{
    // Created on first use and never deleted, so the reference stays valid even during program
    // exit.
    static BacktestResultBus* bus = new BacktestResultBus();
    return *bus;
}

void BacktestResultBus::publishRunStarted(const QString& symbol)
{
    // The previous result and hasResult are left in place, so listeners can go on showing it
    // during the new run.
    running = true;
    runningSymbol = symbol;
    error.clear();
    emit runStarted();
}

void BacktestResultBus::publishResult(const BacktestResult& record)
{
    result = record;
    hasResult = true;
    running = false;
    runningSymbol.clear();
    error.clear();
    emit resultChanged();
}

void BacktestResultBus::publishFailure(const QString& text)
{
    running = false;
    runningSymbol.clear();
    // A failed run also discards the earlier result, so old figures cannot appear beside the new
    // error.
    hasResult = false;
    result = BacktestResult();
    error = text;
    emit resultChanged();
}

} // namespace veltrane
