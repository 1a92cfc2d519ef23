// The dockable "Orders" panel: working orders with a Cancel button per row, a right-click
// menu to cancel or modify, an empty-state notice and a count line of the last snapshot.
// It sends nothing itself: requests leave as signals for the shell's routing.
#pragma once

#include "zorevav/OrdersModel.h"

#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QTableView;

namespace veltrane {

class CancelButtonDelegate;

class OrdersWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrdersWindow(QWidget* parent = nullptr);

    // The shell appends, updates and reads rows here.
    OrdersModel* model() { return model_; }

    // The empty-state notice shows exactly while the table is empty, and the count line
    // then reads "—" (an empty snapshot never shows "0 rows").
    void refreshEmptyState();

signals:
    void cancelRequested(const QString& orderId);
    void modifyRequested(const QString& orderId);

public slots:
    void onOrdersIngested();
    void onContextMenuRequested(const QPoint& pos);

private:
    void buildTable();
    void rebuildWorkspace();

    OrdersModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    CancelButtonDelegate* cancelDelegate_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    QLabel* emptyStateLabel_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

// The footer's counts: the rows shown, and of them the working, filled and cancelled.
QString ordersCountsText(int rows, int working, int filled, int cancelled);

} // namespace veltrane
