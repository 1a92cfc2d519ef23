// The order slicer: a parent order planned as a TWAP, VWAP or POV schedule of child
// slices, painted as a chart and a table. It routes nothing: START says live routing is
// unavailable.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace veltrane {

struct ChildSlice {
    std::int32_t qty = 0;
    std::int64_t offsetMs = 0;
};

// algorithm: 0 TWAP, 1 VWAP, 2 POV%.
std::vector<ChildSlice> planChildSlices(int parentQty, int sliceCount, std::int64_t durationMs, int algorithm,
                                        double povPct);

class TwapSlicerWindow : public QWidget {
    Q_OBJECT
public:
    explicit TwapSlicerWindow(QWidget* parent = nullptr);

    std::vector<ChildSlice> slices;
    QString statusText;
    QColor statusColor;

    QLineEdit* symbolEdit() const { return symbol_; }
    QComboBox* sideBox() const { return side_; }
    QSpinBox* qtyBox() const { return qty_; }
    QSpinBox* durationBox() const { return duration_; }
    QSpinBox* slicesBox() const { return sliceCount_; }
    QComboBox* algoBox() const { return algo_; }
    QDoubleSpinBox* povBox() const { return pov_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void onParamsChanged();
    void onStart();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildToolbar();
    void rebuildSchedule();

    QLineEdit* symbol_ = nullptr;
    QComboBox* side_ = nullptr;
    QSpinBox* qty_ = nullptr;
    QSpinBox* duration_ = nullptr;
    QSpinBox* sliceCount_ = nullptr;
    QComboBox* algo_ = nullptr;
    QDoubleSpinBox* pov_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace veltrane
