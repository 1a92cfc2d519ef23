// The conditional-alert editor: a symbol, a bar timeframe, a condition on the price or on
// any watchable study output, a re-arm delay and a note. Its least form holds one
// condition row; the caller reads the finished rule with `entry()` after acceptance.
#pragma once

#include "alerts/AlertVocabulary.h"
#include "alerts/AlertableStudyOutputs.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace veltrane {

class ConditionalAlertDialog : public QDialog {
    Q_OBJECT
public:
    // No entry: a new rule on "ES" at "1D".
    explicit ConditionalAlertDialog(QWidget* parent = nullptr, const AlertEntry* editing = nullptr);

    // The rule filled by the last acceptance.
    AlertEntry entry() const { return working; }

public slots:
    // Fills the rule; with no condition the dialog is rejected instead.
    void accept() override;

private:
    std::vector<AlertCondition> conditionsFromRows() const;
    void showCondition(const AlertCondition& condition);

    QLineEdit* symbolEdit = nullptr;
    QComboBox* timeframeBox = nullptr;
    QComboBox* fieldBox = nullptr;
    QComboBox* opBox = nullptr;
    QDoubleSpinBox* valueBox = nullptr;
    QSpinBox* rearmBox = nullptr;
    QLineEdit* noteEdit = nullptr;
    AlertEntry working;
    QString carriedId;
    bool carriedArmed = true;
    bool carriedFired = false;
    QDateTime carriedCreated;
    int64_t carriedNextEligibleMs = 0;
};

// The alerts window's conditional-rule editor: runs the dialog modally on `editing` (null for
// a new rule, which starts on "ES" whatever `symbol` says) and, when accepted, fills `out`
// and returns true.
bool runConditionalAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol, AlertEntry* out);

} // namespace veltrane
