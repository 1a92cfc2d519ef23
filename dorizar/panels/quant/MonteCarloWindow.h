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

    void simulate();

public slots:
    void onResimulate();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildUi();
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
};

} // namespace veltrane
