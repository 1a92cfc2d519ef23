// Fixed-risk sizing: whole contracts that fit a share of the account between entry and
// stop, with 1R-3R targets. Hands the count to the order ticket; never submits.
#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace veltrane {

class PositionCalcWindow : public QWidget {
    Q_OBJECT
public:
    explicit PositionCalcWindow(QWidget* parent = nullptr);
    ~PositionCalcWindow() override;

    // B / P as a count: rounded down, and held at the int range when it would leave it.
    static int contractsFor(double budget, double riskPerContract);

    int contracts() const { return contracts_; }
    QDoubleSpinBox* accountBox() const { return account_; }
    QDoubleSpinBox* riskBox() const { return riskPct_; }
    QDoubleSpinBox* entryBox() const { return entry_; }
    QDoubleSpinBox* stopBox() const { return stop_; }
    QDoubleSpinBox* tickSizeBox() const { return tickSize_; }
    QDoubleSpinBox* tickValueBox() const { return tickValue_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QLabel* riskLabel() const { return riskLabel_; }
    QLabel* distanceLabel() const { return distanceLabel_; }
    QLabel* targetLabel(int r) const { return r >= 1 && r <= 3 ? targets_[r - 1] : nullptr; }
    QPushButton* sendButton() const { return sendButton_; }

signals:
    void sendToOrderEntry(int contracts, double entry, double stop);

public slots:
    void recompute();
    void onSendToOrderEntry();

private:
    // The entry and the stop step one typed tick and show its decimals.
    void onTickTyped();

    QDoubleSpinBox* account_ = nullptr;
    QDoubleSpinBox* riskPct_ = nullptr;
    QDoubleSpinBox* entry_ = nullptr;
    QDoubleSpinBox* stop_ = nullptr;
    QDoubleSpinBox* tickSize_ = nullptr;
    QDoubleSpinBox* tickValue_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* riskLabel_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    QLabel* targets_[3] = {nullptr, nullptr, nullptr};
    QPushButton* sendButton_ = nullptr;
    int contracts_ = 0;
};

} // namespace veltrane
