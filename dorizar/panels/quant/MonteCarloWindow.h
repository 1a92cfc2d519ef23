// The "Monte Carlo" panel: geometric Brownian motion paths from a typed spot, drift and
// volatility, drawn as a faint fan with its 10/90 and 16/84 percentile bands and median, the
// share of paths whose daily close touches a barrier, and a read-out of the day under the mouse.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/quant/MonteCarloRandom.h"

#include <QImage>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace veltrane {

using MonteCarloPaths = std::vector<std::vector<double>>;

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

// What the faint fan of paths is drawn for: the plot's size in device pixels, its value
// range, the held run and the line colour. A paint whose key differs asks for a new image.
struct MonteCarloFanKey {
    QSize pixels;
    qreal dpr = 1;
    double lo = 0;
    double hi = 1;
    quint64 run = 0;
    QRgb pathColour = 0;
    QRgb coneColour = 0;
    bool operator==(const MonteCarloFanKey&) const = default;
};

// What the fan image shows: the paths, and the 10/90 and 16/84 percentile bands around them.
struct MonteCarloFan {
    std::shared_ptr<const MonteCarloPaths> paths;
    std::vector<double> p10, p16, p84, p90;
};

// An even sample of the paths as faint lines, the bands and their edges, over a transparent
// image of the key's size; any thread.
QImage drawMonteCarloFan(const MonteCarloFan& fan, const MonteCarloFanKey& key);

// The hovered day for a mouse x on a panel `panelWidth` wide with `steps` values per path
// (day 0 included); -1 when outside the plot's span.
int monteCarloHoverIndex(int x, int panelWidth, int steps);

class MonteCarloWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit MonteCarloWindow(QWidget* parent = nullptr);
    ~MonteCarloWindow() override;

    const MonteCarloPaths& simulatedPaths() const { return *paths; }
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
    // The fan of paths and its bands are drawn on the thread pool; until its image lands the last one is
    // shown. True while one is out.
    bool isDrawingFan() const { return requestedFan.has_value() && !(*requestedFan == fanKey); }
    bool hasFanImage() const { return !fanImage.isNull(); }
    // The thread that drew the image shown, and how many were drawn.
    QThread* fanDrawnOn() const { return fanThread; }
    int fanImagesDrawn() const { return fanDrawnCount; }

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
    // Shows the fan image held for `frameRect` (stretched while a newer one is drawn) and
    // asks the pool for one when the key has changed.
    void paintFan(QPainter& painter, const QRectF& frameRect, const MonteCarloFanKey& key);
    void requestFan(const MonteCarloFanKey& key);

    QDoubleSpinBox* spotSpin = nullptr;
    QDoubleSpinBox* muSpin = nullptr;
    QDoubleSpinBox* sigmaSpin = nullptr;
    QSpinBox* daysSpin = nullptr;
    QSpinBox* pathsSpin = nullptr;
    QDoubleSpinBox* barrierSpin = nullptr;
    QPushButton* resimButton = nullptr;
    // Shared with the fan's drawing on the pool; replaced whole, never changed in place.
    std::shared_ptr<const MonteCarloPaths> paths = std::make_shared<const MonteCarloPaths>();
    quint64 heldRun = 0;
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
    QImage fanImage;
    MonteCarloFanKey fanKey;
    std::optional<MonteCarloFanKey> requestedFan;
    QThread* fanThread = nullptr;
    int fanDrawnCount = 0;
};

// The fan's head and legend, with the paths it drew.
QString monteCarloHeadText(qsizetype paths, int days);
QString monteCarloFooterText(qsizetype paths);
// The fan's status: where its median drifted, and the paths it drew.
QString monteCarloStatusText(const QString& drift, qsizetype paths);

} // namespace veltrane
