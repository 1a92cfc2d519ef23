// A trade put into the journal by hand: the form, a one-line preview of point value, net,
// risk and R, and a submit that writes the planned stop and target and the entry and exit
// fills through the trade store, which builds and stores the round trip itself.
#pragma once

#include "marketdata/InstrumentPriceBox.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace veltrane {

// The price step the dialog gives a symbol's price boxes: the instrument's tick from the
// catalogue, as every other price box has it.
double manualPriceStep(const QString& symbol);
// The decimals the catalogue shows a tick with (`decimalsForTick`).
int manualPriceDecimals(double step);

class AddTradeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr auto kDefaultAccount = "MANUAL";
    static constexpr auto kReservedAccount = "IMPORT";

    explicit AddTradeDialog(QWidget* parent = nullptr);
    ~AddTradeDialog() override;

    // The child widgets, in form order; owned through the parent tree.
    QLineEdit* symbolEdit = nullptr;
    QComboBox* sideCombo = nullptr;
    QSpinBox* qtySpin = nullptr;
    InstrumentPriceBox* entryPriceSpin = nullptr;
    QDateTimeEdit* entryTimeEdit = nullptr;
    QCheckBox* stillOpenCheck = nullptr;
    InstrumentPriceBox* exitPriceSpin = nullptr;
    QDateTimeEdit* exitTimeEdit = nullptr;
    QDoubleSpinBox* feesSpin = nullptr;
    InstrumentPriceBox* stopSpin = nullptr;
    InstrumentPriceBox* targetSpin = nullptr;
    QLineEdit* accountEdit = nullptr;
    QLabel* previewLabel = nullptr;
    QLabel* errorLabel = nullptr;

public slots:
    void onSymbolChanged();
    void onStillOpenToggled(bool stillOpen);
    void updatePreview();
    void onSubmit();

private:
    QString normalizedSymbol() const;
    QString normalizedAccount() const;
    // Shows the message under the form; the dialog stays open.
    void refuse(const QString& message);
};

} // namespace veltrane
