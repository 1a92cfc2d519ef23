// The "Backtest Results" panel: the last run of the Backtest panel as the backtest result bus
// publishes it (ratios, trade quality, equity curve), or that a run is going, failed or never
// happened. It runs nothing itself and never shows a made-up number.
#pragma once

#include "panels/duzatools/BacktestResultBus.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

// "inf" for either infinity, "-" for NaN, else two decimals.
QString formatRatio(double value);
// Muted for NaN, up from 1, down below 0, bright text between.
QColor backtestRatioColour(double value);
// "-$1250", "$0": whole dollars with the sign in front.
QString backtestMoneyText(double amount);
// "59s", "1m", "59m", "1h".
QString backtestAgeText(std::int64_t ageMs);

class BacktestStatsPanel : public QWidget {
public:
    explicit BacktestStatsPanel(QWidget* parent = nullptr);

    QString symbol;
    QString runningSymbol;
    QString errorText;
    BacktestResult result;
    bool hasResult = false;
    bool running = false;
    QTimer* ageTimer = nullptr;

    // The header's status word and its colour at `nowMs`.
    QString statusText(std::int64_t nowMs) const;
    QColor statusColour() const;
    // The body's sentence while no result is held.
    QString messageText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintResult(QPainter& painter, int headerBottom);
};

class BacktestResultsWindow : public QWidget {
    Q_OBJECT
public:
    BacktestResultsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engineHandle() const { return engine; }
    const BacktestStatsPanel& stats() const { return *statsPanel; }

    void syncFromBus();

public slots:
    void onSymbolChanged(const QString& symbol);

private:
    void buildUi();

    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    QString symbol;
    BacktestStatsPanel* statsPanel = nullptr;
};

} // namespace veltrane
