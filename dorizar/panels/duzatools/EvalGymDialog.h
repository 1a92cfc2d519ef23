// The Eval Gym set-up: the symbol, an evaluation's money rules from a preset or edited,
// how many sessions, which part of each and the first session's date. The shell opens it
// without a nested loop and reads it on accepted.
#pragma once

#include "replay/EvalRun.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;

namespace veltrane {

class EvalGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit EvalGymDialog(QWidget* parent = nullptr);
    // The preset as shown; an edited one is named "Custom".
    EvalAccountRules currentSpec() const { return spec; }
    // The schedule builder the shell calls: one function, shared with the replay's tests,
    // reached here under the dialog's name.
    static QList<SessionWindow> buildSchedule(const QDate& firstDay, SessionSpan span, int maxSessions,
                                              qint64 nowMs, QStringList* labels)
    {
        return veltrane::buildSchedule(firstDay, span, maxSessions, nowMs, labels);
    }
    // Takes the controls into the members below, then accepts.
    void accept() override;

    EvalAccountRules spec;
    QDate firstSession = QDate::currentDate().addDays(-30);
    SessionSpan eachSession = SessionSpan::FullCash;
    QString symbol = QStringLiteral("ES");

private:
    void applyPreset(int index);
    void markCustomIfEdited();
    void showDefaultFirstSession();
    EvalAccountRules specOfControls() const;

    QComboBox* symbolBox_ = nullptr;
    QComboBox* account_ = nullptr;
    QSpinBox* startingBalance_ = nullptr;
    QSpinBox* profitTarget_ = nullptr;
    QSpinBox* dailyLoss_ = nullptr;
    QCheckBox* dailyLossFails_ = nullptr;
    QSpinBox* trailingDrawdown_ = nullptr;
    QComboBox* trailMode_ = nullptr;
    QSpinBox* maxContracts_ = nullptr;
    QSpinBox* minDays_ = nullptr;
    QSpinBox* sessions_ = nullptr;
    QComboBox* sessionKind_ = nullptr;
    QDateEdit* firstSessionEdit_ = nullptr;
    QDate newYorkYesterday_;
};

} // namespace veltrane
