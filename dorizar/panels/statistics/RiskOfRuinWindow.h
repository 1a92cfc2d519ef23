// "Risk of Ruin": how likely a fixed trading edge is to ruin the account, or to reach a
// profit target, within a horizon of trades: a closed-form (Vince) figure and a Monte Carlo
// of 10,000 trade sequences with one sample equity walk.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/quant/MonteCarloRandom.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace veltrane {

struct RuinInputs {
    double winProbability = 0.55; // p
    double avgWin = 1.5;          // W, in R
    double avgLoss = 1.0;         // L, in R
    double riskFraction = 0.005;  // f
    double target = 50.0;         // T, in R
    int horizon = 1000;           // N, trades
};

// What the closed form gives at once.
struct RuinClosedForm {
    double edge = 0.0;  // R per trade
    double sigma = 0.0; // R per trade
    double vince = 0.0; // 0..1
};

struct RuinSimulation {
    double ruinProbability = 0.0;
    double targetProbability = 0.0;
    // Trades up to and including the deciding one; -1 when no path ended that way.
    int64_t meanTradesToRuin = -1;
    int64_t meanTradesToTarget = -1;
    std::vector<double> samplePath; // cumulative R, at most kMaxSamplePath values
    bool cancelled = false;
};

inline constexpr int kRuinPaths = 10'000;
inline constexpr int kMaxSamplePath = 500;

RuinClosedForm ruinClosedForm(const RuinInputs& inputs);
// `keepGoing` is asked before each path; a false answer leaves the result marked cancelled.
RuinSimulation simulateRuin(const RuinInputs& inputs, MonteCarloRandom random,
                            const std::function<bool()>& keepGoing = {});
// "%1%" with value × 100 in fixed notation: 0.0123 with 3 decimals gives "1.230%".
QString ruinPercentText(double value, int decimals);

class RiskOfRuinWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit RiskOfRuinWindow(QWidget* parent = nullptr);
    ~RiskOfRuinWindow() override;

    const RuinInputs& inputs() const { return used; }
    const RuinClosedForm& closedForm() const { return closed; }
    const RuinSimulation& simulation() const { return simulated; }
    // A simulation is running for the inputs now shown.
    bool simulating() const { return pending; }
    QString verdictText() const;

public slots:
    // The closed form is applied at once; the simulation runs on the thread pool and is
    // applied when it returns, unless a later recompute has replaced it.
    void recompute();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void buildToolbar();
    void applySimulation(uint64_t run, RuinSimulation result);
    bool alarm() const;

    QDoubleSpinBox* winPercent = nullptr;
    QDoubleSpinBox* winR = nullptr;
    QDoubleSpinBox* lossR = nullptr;
    QDoubleSpinBox* riskPercent = nullptr;
    QDoubleSpinBox* targetR = nullptr;
    QSpinBox* horizonTrades = nullptr;
    QPushButton* resimButton = nullptr;

    RuinInputs used;
    RuinClosedForm closed;
    RuinSimulation simulated;
    bool pending = false;
    // The newest run; a worker whose run is older stops and its result is dropped.
    std::shared_ptr<std::atomic<uint64_t>> latestRun = std::make_shared<std::atomic<uint64_t>>(0);
};

// The simulation's horizon, in trades.
QString ruinHorizonText(int trades);
// The target row's label: reaching `target` R within `trades` trades.
QString ruinTargetLabel(const QString& target, int trades);

} // namespace veltrane
