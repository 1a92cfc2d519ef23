// The Greeks Slide dock: the book's P&L, delta and gamma over a common -10 % to +10 % move of
// every underlying, from each position's delta and gamma as the positions table holds them
// (a delta-gamma approximation; no repricing). Shows the best and worst outcome, the
// break-even move and the P&L at a move the trader picks.
#pragma once

#include <QWidget>

#include <vector>

class QDoubleSpinBox;
class QLabel;

namespace veltrane {

class PositionsModel;

struct SlideRow {
    double positionDelta = 0.0;
    double positionGamma = 0.0;
    double underlyingPrice = 0.0;
    double multiplier = 1.0;
};

class GreeksSlideWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGridPoints = 41;

    // The model may be null while the shell has no Positions window.
    explicit GreeksSlideWindow(PositionsModel* positionsModel, QWidget* parent = nullptr);

    PositionsModel* positionsModel() const { return positionsModel_; }
    QDoubleSpinBox* shockSpin() const { return shockSpin_; }
    QLabel* maxLossLabel() const { return maxLossLabel_; }
    QLabel* maxGainLabel() const { return maxGainLabel_; }
    QLabel* pnlLabel() const { return pnlLabel_; }
    QLabel* breakEvenLabel() const { return breakEvenLabel_; }

    std::vector<SlideRow> rows;
    std::vector<double> pnlCurve;
    std::vector<double> shocks;
    std::vector<double> deltaCurve;
    std::vector<double> gammaCurve;
    double refSpot = 0.0;

    // shock_i = i x 0.2 / 40 - 0.1.
    static double gridShock(int i);

public slots:
    void recompute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildUi();
    void loadPositions();
    void showNoData();
    double pnlAt(double shock) const;

    PositionsModel* positionsModel_ = nullptr;
    QDoubleSpinBox* shockSpin_ = nullptr;
    QLabel* maxLossLabel_ = nullptr;
    QLabel* maxGainLabel_ = nullptr;
    QLabel* pnlLabel_ = nullptr;
    QLabel* breakEvenLabel_ = nullptr;
};

} // namespace veltrane
