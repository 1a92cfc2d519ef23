// The "Walk-Forward" panel: a long-only RSI(14) strategy optimised on the first half of each
// of W equal windows of the linked symbol's engine bars and replayed unchanged on the second
// half; the ratio of the halves' average Sharpe judges the strategy robust, marginal or overfit.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPushButton;
class QSpinBox;
class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

struct WalkForwardRow {
    int32_t index = 0;
    int32_t oversold = 0;
    int32_t overbought = 0;
    double isSharpe = 0;
    double oosSharpe = 0;
};

// Wilder's 14-period RSI, one value per close; 50 until the 14th change.
std::vector<double> wilderRsi14(const std::vector<double>& closes);
// Annualised Sharpe of the trades of the RSI cross strategy with a 2 % stop; 0 under two trades.
double simulateRsiStrategy(const std::vector<double>& rsi, const std::vector<double>& closes, double oversold,
                           double overbought);

// The whole result of one run over closes cut into `windows` windows.
struct WalkForwardRun {
    std::vector<WalkForwardRow> rows;
    double avgIsSharpe = 0;
    double avgOosSharpe = 0;
    double efficiency = 0;
    QString verdict;
};
WalkForwardRun runWalkForward(const std::vector<double>& closes, int windows);
// "ROBUST", "MARGINAL" or "OVERFIT" for the two averages.
QString walkForwardVerdict(double avgIsSharpe, double avgOosSharpe);
QColor walkForwardVerdictColour(const QString& verdict);

class WalkForwardStatsPanel : public QWidget {
public:
    explicit WalkForwardStatsPanel(QWidget* parent = nullptr);

    QString symbol;
    bool hasResult = false;
    double efficiency = 0;
    double avgIsSharpe = 0;
    double avgOosSharpe = 0;
    QString verdict;
    QColor verdictColor;
    std::vector<WalkForwardRow> rows;
    int64_t lastRunMs = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSharpeChart(QPainter& painter, const QRect& r) const;
    QTimer* repaintTimer = nullptr;
};

class WalkForwardWindow : public QWidget {
    Q_OBJECT
public:
    WalkForwardWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const QString& linkedSymbol() const { return symbol; }
    const WalkForwardStatsPanel& stats() const { return *statsPanel; }
    QSpinBox* windowsBox() const { return windowsSpin; }
    QSpinBox* totalBarsBox() const { return totalBarsSpin; }

public slots:
    void onRunClicked();
    void onSymbolChanged(const QString& symbol);
    // New bars of a symbol reached the registry: the linked symbol's run again, so a panel
    // linked before its history landed does not wait for RUN.
    void onBarsIngested(const QString& symbol);

private:
    void buildUi();

    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    QString symbol;
    uint64_t seriesId = 0;
    QSpinBox* windowsSpin = nullptr;
    QSpinBox* totalBarsSpin = nullptr;
    QPushButton* runButton = nullptr;
    WalkForwardStatsPanel* statsPanel = nullptr;
};

} // namespace veltrane
