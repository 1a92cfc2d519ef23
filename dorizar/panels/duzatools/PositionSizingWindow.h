// The position sizer: account, entry and stop turned into a share count by fixed risk, half
// Kelly or a volatility target, with the dollar risk, R multiples and notional, and a button
// that hands the count to the order ticket.
#pragma once

#include "marketdata/SymbolBus.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QTimer;

namespace veltrane {

class InstrumentPriceBox;

class PositionSizingWindow : public QWidget {
    Q_OBJECT
public:
    enum Mode { FixedRisk = 0, Kelly = 1, VolTargeted = 2 };

    // The entry and the stop show and step on the tick of the symbol the bus (its link
    // group) shows. The send names no symbol: the ticket keeps its own.
    explicit PositionSizingWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr);
    ~PositionSizingWindow() override;

    // The count the send button hands on, never negative.
    int shares() const { return shares_; }

    // numerator / denominator as a whole share count: truncated toward zero and held at the
    // int range (a tight stop on a large account is more shares than an int holds).
    static int sharesFor(double numerator, double denominator);

signals:
    void sendToOrderEntry(const QString& symbol, int shares, double entry, double stop);

public slots:
    void recompute();
    void onModeChanged(int index);
    void onSendToOrderEntry();

private:
    void restoreInputs();
    void saveInputs() const;

    QComboBox* mode_ = nullptr;
    QDoubleSpinBox* account_ = nullptr;
    InstrumentPriceBox* entry_ = nullptr;
    InstrumentPriceBox* stop_ = nullptr;
    QDoubleSpinBox* riskPct_ = nullptr;
    QDoubleSpinBox* winRate_ = nullptr;
    QDoubleSpinBox* avgWinR_ = nullptr;
    QDoubleSpinBox* avgLossR_ = nullptr;
    QDoubleSpinBox* atrPct_ = nullptr;
    QDoubleSpinBox* targetVol_ = nullptr;
    QGroupBox* fixedBox_ = nullptr;
    QGroupBox* kellyBox_ = nullptr;
    QGroupBox* volBox_ = nullptr;
    QLabel* sharesLine_ = nullptr;
    QLabel* riskLine_ = nullptr;
    QLabel* rLine_ = nullptr;
    QLabel* notionalLine_ = nullptr;
    QLabel* warningLine_ = nullptr;
    // Saves wait for a pause of 250 ms in the edits, and the last one runs at close.
    QTimer* saveTimer_ = nullptr;
    int shares_ = 0;
};

} // namespace veltrane
