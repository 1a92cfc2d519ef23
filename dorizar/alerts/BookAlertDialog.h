// The dealer-book alert form: which book metric of a symbol to watch, its threshold (and
// direction for the 0DTE share), re-arm delay and note, with the rule explained as typed.
#pragma once

#include "alerts/AlertVocabulary.h"
#include "alerts/AlertsWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace veltrane {

class BookAlertDialog : public QDialog {
    Q_OBJECT
public:
    BookAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& defaultSymbol);

    AlertEntry toEntry() const;
    int selectedMetric() const;

public slots:
    // Rows shown for the metric, threshold suffix, explanation and whether OK is allowed.
    void refreshForm();

private:
    QLineEdit* symbolBox = nullptr;
    QComboBox* metricBox = nullptr;
    QComboBox* directionBox = nullptr;
    QLabel* directionLabel = nullptr;
    QDoubleSpinBox* thresholdBox = nullptr;
    QLabel* thresholdLabel = nullptr;
    QSpinBox* rearmBox = nullptr;
    QLineEdit* noteBox = nullptr;
    QLabel* explanationLabel = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QString keptId;
    bool keptArmed = true;
    QDateTime keptCreated;
};

// The alerts window's book-rule editor: opens the dialog on `editing` (null for a new rule on
// `symbol`) without a nested loop; `accepted` gets the rule once the user accepts.
void openBookAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol,
                         AlertsWindow::AlertAccepted accepted);

} // namespace veltrane
