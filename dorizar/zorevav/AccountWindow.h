// The account summary: id and type, cash, buying power, equity, the day's P&L in
// dollars and percent and the open positions, written from the engine's record of the
// stored account snapshot each time the snapshot store reports a new one; with none
// stored, it says no broker account is connected. GUI thread only.
#pragma once

#include <veltrane/account_v2.h>

#include <QString>
#include <QWidget>

class QLabel;

namespace veltrane {

class EngineHandle;

class AccountWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }

    // The value label of a row ("Cash Balance"); null for an unknown row.
    QLabel* valueLabel(const QString& rowLabel) const;
    QLabel* footerLabel() const { return footer_; }

    static QString usMoneyText(double value);
    static QString signedUsMoneyText(double value);
    static QString signedPercentText(double fraction);
    static void setMoneyLabel(QLabel* label, double value);
    static void setSignedMoneyLabel(QLabel* label, double value);
    static void setSignedPercentLabel(QLabel* label, double fraction);

    void applySnapshot(const AccountV2Result& record);
    // Every value the broker's record filled goes back to the dash.
    void clearSnapshot();

public slots:
    void onAccountIngested();

private:
    void buildForm();
    QLabel* makeRowLabel(const QString& text);

    EngineHandle* engine_ = nullptr;  // kept for the shell; the record comes from the engine's C interface
    QLabel* accountId_ = nullptr;
    QLabel* accountType_ = nullptr;
    QLabel* cashBalance_ = nullptr;
    QLabel* buyingPower_ = nullptr;
    QLabel* equity_ = nullptr;
    QLabel* dayPnl_ = nullptr;
    QLabel* dayPnlPercent_ = nullptr;
    QLabel* openPositions_ = nullptr;
    QLabel* openOrders_ = nullptr;
    QLabel* footer_ = nullptr;
};

} // namespace veltrane
