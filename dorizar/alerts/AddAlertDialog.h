// The price-alert form: symbol, comparison, threshold (in the symbol's price precision),
// re-arm delay and note. It holds no model and saves nothing; the caller reads the
// finished rule with `toEntry`.
#pragma once

#include "alerts/AlertVocabulary.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace veltrane {

class InstrumentPriceBox;

class AddAlertDialog : public QDialog {
    Q_OBJECT
public:
    // No entry: a "New Alert" on `symbol` at `threshold`; an entry: its edit form, showing
    // the entry's own symbol and threshold.
    explicit AddAlertDialog(QWidget* parent = nullptr, const AlertEntry* editing = nullptr,
                            const QString& symbol = QStringLiteral("ES"), double threshold = 0.0);

    // A new id on every call for a new alert; the edited entry's otherwise.
    AlertEntry toEntry() const;

private:
    // The threshold in the symbol's format, stepping by its tick.
    void fitThresholdToSymbol();

    QLineEdit* symbolEdit = nullptr;
    QComboBox* conditionBox = nullptr;
    InstrumentPriceBox* thresholdBox = nullptr;
    QSpinBox* rearmBox = nullptr;
    QLineEdit* noteEdit = nullptr;
    QString carriedId;
    bool carriedArmed = true;
    bool carriedFired = false;
    QDateTime carriedCreated;
    int64_t carriedNextEligibleMs = 0;
    QString carriedTimeframe = QStringLiteral("1D");
};

} // namespace veltrane
