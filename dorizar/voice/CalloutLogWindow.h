// The call-outs of this run, newest on top: time in New York, symbol, price and the line.
// A click on a line asks to point the charts at that symbol and moment.
#pragma once

#include <QWidget>

class QLabel;
class QModelIndex;
class QTableView;

namespace veltrane {

class CalloutLogModel;

class CalloutLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalloutLogWindow(QWidget* parent = nullptr);

    void refreshCount();
    int rowCount() const;
    // Newest first; empty outside the rows.
    QString textAt(int row) const;

signals:
    void jumpRequested(const QString& symbol, qint64 ms);

private:
    void onRowClicked(const QModelIndex& index);
    void onAppended();

    CalloutLogModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* emptyNotice_ = nullptr;
};

} // namespace veltrane
