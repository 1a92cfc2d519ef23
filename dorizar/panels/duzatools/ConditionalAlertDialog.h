// The conditional-alert editor: a symbol, a bar timeframe, a note, a re-arm delay and up to
// six conditions on the price or any watchable study output, joined by AND or OR. It
// evaluates nothing; the caller reads the finished rule with `entry()` after acceptance.
#pragma once

#include "alerts/AlertEntry.h"
#include "alerts/AlertVocabulary.h"
#include "alerts/AlertsWindow.h"
#include "alerts/AlertableStudyOutputs.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace veltrane {

class InstrumentPriceBox;

class ConditionalAlertDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 6;

    // No entry: a new rule on "ES" at "1D".
    explicit ConditionalAlertDialog(QWidget* parent = nullptr, const AlertEntry* editing = nullptr);

    // The rule filled by the last acceptance.
    AlertEntry entry() const { return working; }
    int rowCount() const { return int(rows.size()); }
    // Why OK is refused, empty when it is not.
    QString refusal() const;

public slots:
    void addRow();
    void removeLastRow();
    void refreshTimeframeAvailability();
    // Fills the rule and closes with Accepted; refused while `refusal()` is not empty.
    void accept() override;

private:
    struct ConditionRow {
        QWidget* widget = nullptr;
        QComboBox* joiner = nullptr;
        QComboBox* field = nullptr;
        QComboBox* op = nullptr;
        QDoubleSpinBox* value = nullptr;  // a study's number
        InstrumentPriceBox* price = nullptr;  // a price, on the symbol's tick
    };

    static bool isPriceRow(const ConditionRow& row);
    static void showValueKind(const ConditionRow& row);

    ConditionRow buildRow(int position);
    void loadCondition(const ConditionRow& row, const AlertCondition& condition);
    void refreshValidity();

    QLineEdit* symbolEdit = nullptr;
    QComboBox* timeframeBox = nullptr;
    QLabel* hintLabel = nullptr;
    QLineEdit* noteEdit = nullptr;
    QSpinBox* rearmBox = nullptr;
    QVBoxLayout* rowsLayout = nullptr;
    QLabel* validationLabel = nullptr;
    QPushButton* okButton = nullptr;
    std::vector<ConditionRow> rows;
    std::vector<AlertableStudyOutput> catalogue;
    AlertEntry working;
    QString carriedId;
    bool carriedArmed = true;
    bool carriedFired = false;
    QDateTime carriedCreated;
    int64_t carriedNextEligibleMs = 0;
};

// The alerts window's conditional-rule editor: opens the dialog on `editing` (null for a new
// rule, which starts on "ES" whatever `symbol` says) without a nested loop; `accepted` gets
// the rule once the user accepts.
void openConditionalAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol,
                                AlertsWindow::AlertAccepted accepted);

} // namespace veltrane
