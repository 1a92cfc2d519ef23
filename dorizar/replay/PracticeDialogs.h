// The Vir Ado (SimGym) set-up dialog; the shell reads it after an accepted exec.
#pragma once

#include "replay/DrillScenario.h"
#include "replay/EvalRun.h"
#include "ui/Translate.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrane {

class SimGymDialog : public QDialog {
    Q_OBJECT
public:
    explicit SimGymDialog(QWidget* parent = nullptr);

    // The blind window once Start Drill picked one, else the form's window (local time).
    qint64 fromMs() const;
    qint64 toMs() const;
    bool isBlind() const { return blind; }
    // The suffix of the film window's header: "BLIND DRILL", "DRILL · <name>" or "SIM DRILL".
    QString contextLine() const;
    // The symbol field as typed.
    QString symbolText() const;

    // The saved drills are read on the file writer, after any change handed to it; the list
    // fills, with `selectAfter` selected, once they are back.
    void refreshLibrary(const QString& selectAfter = QString());
    QString selectedId() const;
    void selectById(const QString& id);
    void loadIntoForm(const DrillScenario& drill);
    void updateCoverageLabel(qint64 windowStartMs);

    void saveCurrentAs();
    void importDrill();
    void exportSelected();
    void renameSelected();
    void deleteSelected();
    void startDrill();

    // File dialogs; tests answer them instead. Each returns the chosen path, empty when cancelled.
    std::function<QString(QWidget*, const QString& title, const QString& dir, const QString& filter)> pickOpenPath;
    std::function<QString(QWidget*, const QString& title, const QString& path, const QString& filter)> pickSavePath;

    bool blind = false;
    qint64 blindFromMs = 0;
    qint64 blindToMs = 0;

private:
    void onSelectionChanged();
    void onFormEdited();
    void onRowDoubleClicked(QTreeWidgetItem* item);
    void addDrillRow(QTreeWidgetItem* section, const DrillScenario& drill, qint64 nowMs);
    void fillLibrary(const QVector<DrillScenario>& saved);
    void showStoreError(const QString& title, const QString& error);
    qint64 formFromMs() const;

    QLineEdit* symbolEdit_ = nullptr;
    QDateEdit* dateEdit_ = nullptr;
    QTimeEdit* startEdit_ = nullptr;
    QSpinBox* durationEdit_ = nullptr;
    QTreeWidget* library_ = nullptr;
    QLabel* coverageLabel_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QString drillName_;
    QString fitNote_;
    bool loadingForm_ = false;
    QCheckBox* blindBox_ = nullptr;
    // Only the newest reading fills the list.
    int libraryReads_ = 0;
};

} // namespace veltrane
