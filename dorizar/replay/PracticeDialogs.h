// The Eval Gym and Vir Ado (SimGym) set-up dialogs. Their controls are copied into the
// plain members below when OK is pressed; the shell reads those after an accepted exec.
#pragma once

#include "replay/EvalRun.h"
#include "ui/Translate.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace veltrane {

class EvalGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit EvalGymDialog(QWidget* parent = nullptr);
    // The preset as shown; an edited one is named "Custom".
    EvalAccountRules currentSpec() const { return spec; }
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

class SimGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit SimGymDialog(QWidget* parent = nullptr);

    // "BLIND DRILL", "DRILL · <scenario>" or "SIM DRILL".
    QString drillTitle() const
    {
        if (blind)
            return QStringLiteral("BLIND DRILL");
        if (!scenario.isEmpty())
            return translate(QStringLiteral("DRILL · %1")).arg(scenario);
        return translate(QStringLiteral("SIM DRILL"));
    }
    // Start Drill: a blank symbol keeps the dialog open; else the form becomes the members.
    void accept() override;

    QString symbol;
    QDateTime start;  // local time
    int durationMinutes = 60;
    QString scenario;
    bool blind = false;
    // Filled when a blind drill is started.
    qint64 drillStartMs = 0;
    qint64 drillEndMs = 0;

private:
    QLineEdit* symbolEdit_ = nullptr;
    QDateEdit* dateEdit_ = nullptr;
    QTimeEdit* startEdit_ = nullptr;
    QSpinBox* durationEdit_ = nullptr;
    QCheckBox* blindBox_ = nullptr;
};

} // namespace veltrane
