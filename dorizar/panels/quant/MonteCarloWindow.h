// The "Monte Carlo" panel: geometric Brownian motion paths from a typed spot, drift and
// volatility, drawn as a faint fan with its 10/90 and 16/84 percentile bands and median, the
// share of paths whose daily close touches a barrier, and a read-out of the day under the mouse.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/quant/MonteCarloRandom.h"

#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace veltrane {

// One simulation's inputs and what it produced; plain values, so it runs on any thread.
struct MonteCarloRun {
    double spot = 100;
    double muPct = 8;
    double sigmaPct = 25;
    int days = 30;
    int pathCount = 200;
    double barrier = 110;
    std::vector<std::vector<double>> paths;
    std::vector<double> p10, p16, p50, p84, p90;
    double touchProbability = 0;
};

// Fills the run's paths, percentiles and touch share from its inputs, drawing from `random`.
void simulateMonteCarlo(MonteCarloRun& run, MonteCarloRandom& random);

// The hovered day for a mouse x on a panel `panelWidth` wide with `steps` values per path
// (day 0 included); -1 when outside the plot's span.
int monteCarloHoverIndex(int x, int panelWidth, int steps);

class MonteCarloWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit MonteCarloWindow(QWidget* parent = nullptr);
    ~MonteCarloWindow() override;

    const std::vector<std::vector<double>>& simulatedPaths() const { return paths; }
    const std::vector<double>& median() const { return p50; }
    const std::vector<double>& band(int percentile) const;
    double touchShare() const { return touchProbability; }
    int hoveredDay() const { return hoverIndex; }
    QDoubleSpinBox* spotBox() const { return spotSpin; }
    QDoubleSpinBox* muBox() const { return muSpin; }
    QDoubleSpinBox* sigmaBox() const { return sigmaSpin; }
    QSpinBox* daysBox() const { return daysSpin; }
    QSpinBox* pathsBox() const { return pathsSpin; }
    QDoubleSpinBox* barrierBox() const { return barrierSpin; }
    // Continues the panel's own generator from a known seed, for repeatable runs.
    void reseedForTest(uint64_t seed) { rng.seed(seed); }

    // Simulates on this thread and holds the result.
    void simulate();
    // True while a RE-SIM runs on the thread pool.
    bool isSimulating() const { return pendingGeneration != heldGeneration; }

public slots:
    void onResimulate();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildUi();
    MonteCarloRun inputs() const;
    void hold(MonteCarloRun&& run);
    void paintHover(QPainter& painter, const QRectF& frameRect, double lo, double hi, int n);

    QDoubleSpinBox* spotSpin = nullptr;
    QDoubleSpinBox* muSpin = nullptr;
    QDoubleSpinBox* sigmaSpin = nullptr;
    QSpinBox* daysSpin = nullptr;
    QSpinBox* pathsSpin = nullptr;
    QDoubleSpinBox* barrierSpin = nullptr;
    QPushButton* resimButton = nullptr;
    std::vector<std::vector<double>> paths;
    std::vector<double> p10;
    std::vector<double> p50;
    std::vector<double> p90;
    std::vector<double> p16;
    std::vector<double> p84;
    double touchProbability = 0;
    MonteCarloRandom rng;
    int hoverIndex = -1;
    quint64 pendingGeneration = 0;
    quint64 heldGeneration = 0;
};

} // namespace veltrane
