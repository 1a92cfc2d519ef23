// The "Beta Tracker" panel: eight symbols' daily log returns regressed on SPY's over their
// last 60 shared days, with beta, alpha, fit, volatility ratio, hedge and a profile word.
// A click on a row makes its symbol the active one.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

struct BetaRow {
    QString symbol;
    double beta = 0;
    double alphaPct = 0;
    double r2 = 0;
    double volRatio = 0;
    double hedge = 0;
};

inline constexpr std::array<const char*, 8> betaUniverse{"AAPL", "MSFT", "NVDA", "TSLA", "META", "GOOGL", "AMZN", "ES"};
inline constexpr char kBetaBenchmark[] = "SPY";

// The regression of the symbol's closes q on the benchmark's p (same days, oldest first).
BetaRow betaRowFor(const QString& symbol, const std::vector<double>& p, const std::vector<double>& q);
QString betaProfileText(double beta);
QColor betaColour(double beta);

class BetaTrackerWindow : public QWidget {
    Q_OBJECT
public:
    BetaTrackerWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~BetaTrackerWindow() override;

    void recompute();
    void markChanges(int64_t now);
    // The benchmark and every symbol of the list, for the bar feed to fill.
    static QStringList barSymbols();

    const std::vector<BetaRow>& measuredRows() const { return rows; }
    int hiddenSymbolCount() const { return hiddenSymbols; }
    bool isFlashing() const;

public slots:
    void onTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    QTimer* tickTimer = nullptr;
    QTimer* flashTimer = nullptr;
    std::vector<BetaRow> rows;
    int hiddenSymbols = 0;
    int listTop = 0;
    int rowHeight = 0;
    int64_t lastComputeMs = 0;
    QHash<QString, double> lastBeta;
    QHash<QString, int64_t> flashUntil;
    QHash<QString, int> flashDir;
};

// The footer once `hidden` symbols share too few bars with the benchmark.
QString betaTrackerHiddenCaption(int hidden, const QString& benchmark);

} // namespace veltrane
