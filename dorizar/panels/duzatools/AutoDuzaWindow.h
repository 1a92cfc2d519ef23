// The "Auto Duza" dock: arms and disarms the automated duza, resets its record, and shows
// its status line, today's figures, the whole record, the open trade, today's levels, a
// running log of its lines and a footnote. It trades nothing itself.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

namespace veltrane {

class AutoDuza;

class AutoDuzaWindow : public QWidget {
    Q_OBJECT
public:
    explicit AutoDuzaWindow(AutoDuza* duza, QWidget* parent = nullptr);

    // Answers the reset question at once when set (tests); otherwise a window-modal
    // question box, answered without a nested event loop.
    std::function<bool(QWidget* parent)> confirmReset;

    // Rewrites every label from the duza's current state.
    void refresh();
    // One line of the duza, stamped with the Eastern clock.
    void appendLog(const QString& line);
    void onArmClicked();
    void onResetClicked();

    // Milliseconds since the epoch for the log's stamps; the wall clock unless a test pins it.
    std::function<qint64()> now;

private:
    void buildFigures(QVBoxLayout* layout);
    void refreshFigures(const QString& today);
    void refreshRecord();
    void refreshOpenTrade();
    void refreshLevels(const QString& today);

    QPointer<AutoDuza> duza_;
    QLabel* status_ = nullptr;
    QPushButton* arm_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* todayPoints_ = nullptr;
    QLabel* todayWinsLosses_ = nullptr;
    QLabel* todayDollars_ = nullptr;
    QLabel* record_ = nullptr;
    QLabel* openTrade_ = nullptr;
    QLabel* levels_ = nullptr;
    QTextBrowser* log_ = nullptr;
    QLabel* foot_ = nullptr;
};

// The record's days traded, in the language's number form.
QString recordDaysText(int days);

} // namespace veltrane
