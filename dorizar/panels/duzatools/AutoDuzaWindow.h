// The "Auto Duza" dock: what the automated duza is watching and a running log of its lines.
// It only reads the duza.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTextBrowser;

namespace veltrane {

class AutoDuza;

class AutoDuzaWindow : public QWidget {
    Q_OBJECT
public:
    explicit AutoDuzaWindow(AutoDuza* duza, QWidget* parent = nullptr);

    // Rewrites the labels from the duza's current state.
    void refresh();
    // One line of the duza, stamped with the local time.
    void appendLog(const QString& line);

private:
    QPointer<AutoDuza> duza_;
    QLabel* status_ = nullptr;
    QLabel* levels_ = nullptr;
    QTextBrowser* log_ = nullptr;
};

} // namespace veltrane
