// Asks the Rithmic history plant for a run of bars and logs the history events that come back.
#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace veltrane {

class RithmicSession;

class BackfillWindow : public QDialog {
    Q_OBJECT
public:
    // `session` is borrowed and may be null: every request then says no session is configured.
    explicit BackfillWindow(RithmicSession* session, QWidget* parent = nullptr);

    QLineEdit* symbolEdit = nullptr;
    QLineEdit* exchangeEdit = nullptr;
    QComboBox* barTypeCombo = nullptr;
    QSpinBox* periodSpin = nullptr;
    QSpinBox* countSpin = nullptr;
    QLabel* statusLabel = nullptr;
    QPlainTextEdit* eventLog = nullptr;
    int barCount = 0;

public slots:
    void onRequestBars();

private:
    void buildLayout();
    void onHistoryBar();
    void onHistoryComplete(const QJsonObject& payload);
    void onHistoryError(const QJsonObject& payload);

    QPointer<RithmicSession> session_;
};

} // namespace veltrane
