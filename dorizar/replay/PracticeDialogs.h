// The Eval Gym and Vir Ado (SimGym) set-up dialogs as the shell reads them. Until they are
// built their choices are plain members the shell reads after an accepted exec.
#pragma once

#include "replay/EvalRun.h"
#include "ui/Translate.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

namespace veltrane {

class EvalGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit EvalGymDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Eval Gym"));
        spec.name = QStringLiteral("Custom");
    }
    // The preset as shown; an edited one is named "Custom".
    EvalAccountRules currentSpec() const { return spec; }

    EvalAccountRules spec;
    QDate firstSession = QDate::currentDate().addDays(-30);
    SessionSpan eachSession = SessionSpan::FullCash;
    QString symbol = QStringLiteral("ES");
};

class SimGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit SimGymDialog(QWidget* parent = nullptr) : QDialog(parent) { setWindowTitle(QStringLiteral("Vir Ado")); }

    // "BLIND DRILL", "DRILL · <scenario>" or "SIM DRILL".
    QString drillTitle() const
    {
        if (blind)
            return QStringLiteral("BLIND DRILL");
        if (!scenario.isEmpty())
            return translate(QStringLiteral("DRILL · %1")).arg(scenario);
        return translate(QStringLiteral("SIM DRILL"));
    }

    QString symbol;
    QDateTime start;  // local time
    int durationMinutes = 60;
    QString scenario;
    bool blind = false;
    // Filled when a blind drill is started.
    qint64 drillStartMs = 0;
    qint64 drillEndMs = 0;
};

} // namespace veltrane
