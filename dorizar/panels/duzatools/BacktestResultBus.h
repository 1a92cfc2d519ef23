// The last single backtest, carried from the backtest window to whoever shows it.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct BacktestResult {
    QString symbol;
    QString timeframe;
    std::int64_t ranAtMs = 0;
    double initialEquity = 0.0;
    double finalEquity = 0.0;
    double totalReturnPct = 0.0;
    double sharpe = 0.0;
    double sortino = 0.0;
    double maxDrawdownPct = 0.0;
    double winRatePct = 0.0;
    double profitFactor = 0.0;
    std::int32_t tradeCount = 0;
    bool hasCagr = false;
    double cagr = 0.0;
    bool hasTradeStats = false;
    double avgWin = 0.0;
    double avgLoss = 0.0;
    double avgBarsHeld = 0.0;
    std::vector<double> equity;
};

// Reads the runner's answer ("summary", "equity_curve", "trades") into a record; missing or
// mistyped members take their defaults.
BacktestResult backtestResultFromAnswer(const QJsonObject& answer, const QString& symbol,
                                        const QString& timeframe, std::int64_t ranAtMs);

class BacktestResultBus : public QObject {
    Q_OBJECT
public:
    static BacktestResultBus& instance();

    BacktestResult result;
    bool hasResult = false;
    bool running = false;
    QString runningSymbol;
    QString error;

    // The writer's three moves; each ends with exactly one signal.
    void publishRunStarted(const QString& symbol);
    void publishResult(const BacktestResult& record);
    void publishFailure(const QString& text);

signals:
    void runStarted();
    void resultChanged();

private:
    BacktestResultBus() = default;
};

} // namespace veltrane
