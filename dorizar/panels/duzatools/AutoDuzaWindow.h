// The "Auto Duza" dock: arms and disarms the automated duza, resets its record, and shows
// its status line, its plan, today's levels and a running log of its lines.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace veltrane {

class AutoDuza;

class AutoDuzaWindow : public QWidget {
    Q_OBJECT
public:
    explicit AutoDuzaWindow(AutoDuza* duza, QWidget* parent = nullptr);

    // Asks before the record is reset; a message box unless a test replaces it.
    std::function<bool(QWidget* parent)> confirmReset;

    // Rewrites the labels from the duza's current state.
    void refresh();
    // One line of the duza, stamped with the local time.
    void appendLog(const QString& line);
    void onArmClicked();
    void onResetClicked();

private:
    QPointer<AutoDuza> duza_;
    QPushButton* arm_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* plan_ = nullptr;
    QLabel* levels_ = nullptr;
    QTextBrowser* log_ = nullptr;
};

} // namespace veltrane
