// The call-outs the terminal spoke, newest first: time, call and price. Activating a
// row asks for a jump to that call-out's symbol and moment.
#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QTimer;

namespace veltrane {

class CalloutLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalloutLogWindow(QWidget* parent = nullptr);

    int rowCount() const;
    QString rowText(int row) const;
    // Rebuilds the rows when the log has grown since the last look.
    void refresh();
    // As a double-click or Enter on the row does.
    void activateRow(int row);

signals:
    void jumpRequested(const QString& symbol, qint64 timeMs);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onItemActivated(QListWidgetItem* item);

    QListWidget* list_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    qsizetype shownEntries_ = -1;
};

} // namespace veltrane
