// The options payoff diagram: a textbook strategy laid out as option legs around a spot,
// with its expiry payoff, the extremes, the break-evens and a hover read-out. No market data.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

namespace veltrane {

struct PayoffLeg {
    int kind = 0; // 0 long call, 1 short call, 2 long put, 3 short put
    double strike = 0.0;
    double premium = 0.0; // per share
    int qty = 0;          // contracts of 100 shares
};

// "Long Call", "Short Call", "Long Put", "Short Put", "?".
QString legKindText(int kind);
// The expiry value of the legs at price x, in currency.
double payoffAt(const QList<PayoffLeg>& legs, double x);
// The legs of preset `index` around spot s; empty for an unknown index.
QList<PayoffLeg> presetLegs(int index, double s);
// Where the payoff crosses zero between lo and hi, read off the 200-step grid by linear
// interpolation between the two grid prices around each crossing.
QList<double> payoffBreakEvens(const QList<PayoffLeg>& legs, double lo, double hi);

class OptionsPayoffWindow : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPayoffWindow(QWidget* parent = nullptr);

    const QList<PayoffLeg>& legs() const { return legs_; }
    double spot() const { return spot_; }
    QComboBox* presetCombo() const { return presetCombo_; }
    QDoubleSpinBox* spotSpin() const { return spotSpin_; }
    QTableWidget* legsTable() const { return legsTable_; }
    QLabel* maxProfitLabel() const { return maxProfitLabel_; }
    QLabel* maxLossLabel() const { return maxLossLabel_; }
    QLabel* breakEvenLabel() const { return breakEvenLabel_; }

    double payoffAt(double x) const { return veltrane::payoffAt(legs_, x); }

public slots:
    void onPresetChanged(int index);
    void onSpotChanged(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyPreset(int index);
    void refreshSummary();

    QComboBox* presetCombo_ = nullptr;
    QDoubleSpinBox* spotSpin_ = nullptr;
    QTableWidget* legsTable_ = nullptr;
    QLabel* maxProfitLabel_ = nullptr;
    QLabel* maxLossLabel_ = nullptr;
    QLabel* breakEvenLabel_ = nullptr;
    QList<PayoffLeg> legs_;
    double spot_ = 100.0;
    int hoverX_ = -1;
};

} // namespace veltrane
