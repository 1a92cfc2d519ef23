// The table of working orders behind the orders panel. Rows come from the engine's
// orders workspace, from the shell's live route (PENDING NEW on submission) and change
// through the shell's handling of execution reports, cancels and modifies.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

class OrdersV2Workspace;

struct OrderRow {
    QString orderId;  // client order id; the row's key
    QString symbol;
    uint8_t side = 0;         // 0 BUY, 1 SELL, 2 SHORT
    uint8_t status = 0;       // an OrdersModel::Status
    uint8_t orderType = 1;    // 0 MKT, 1 LMT, 2 STP, 3 STP LMT
    uint8_t timeInForce = 0;  // 0 DAY, 1 GTC, 2 IOC, 3 FOK
    double quantity = 0.0;
    double filled = 0.0;
    double limitPrice = 0.0;  // 0: none
    double stopPrice = 0.0;   // 0: none
    double averageFillPrice = 0.0;
    int64_t placedMs = 0;  // wall clock; 0: not recorded
};

class OrdersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Status : uint8_t {
        Working = 0,
        Partial = 1,
        Filled = 2,
        Cancelled = 3,
        Rejected = 4,
        PendingNew = 5,
        PendingCancel = 6,
        PendingModify = 7,
    };

    enum Role : int {
        SortValueRole = Qt::UserRole + 1,
        CancellableRole = Qt::UserRole + 2,
        OrderIdRole = Qt::UserRole + 3,
        ModifiableRole = Qt::UserRole + 4,
    };

    enum Column : int {
        TimeColumn = 0,
        SymbolColumn,
        SideColumn,
        TypeColumn,
        QtyColumn,
        FilledColumn,
        LimitColumn,
        StopColumn,
        StatusColumn,
        TifColumn,
        ActionsColumn,
        ColumnCount,
    };

    explicit OrdersModel(QObject* parent = nullptr);

    void setOrders(QList<OrderRow> rows);
    void setFromWorkspace(const OrdersV2Workspace& workspace);
    void appendOrder(OrderRow row);

    // The first row whose id equals the argument exactly; -1 when none.
    int rowForOrderId(const QString& orderId) const;
    const OrderRow& row(int row) const { return rows_.at(row); }

    // A final status (filled, cancelled, rejected) removes the row and returns -1;
    // otherwise the row. A negative or non-finite filled quantity, or an average that
    // is not above 0, leaves that field as it was. -1 for an unknown id.
    int updateOrder(const QString& orderId, uint8_t status, double filled, double averageFillPrice);

    // New terms of a replaced order; each value below 0 (or not finite) is left as it
    // was. Returns the row, -1 for an unknown id.
    int applyExecution(const QString& orderId, double quantity, double limitPrice, double stopPrice);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static bool isCancellable(uint8_t status) { return status == Working || status == Partial || status == PendingNew; }
    // The order may still fill: a cancel or a modify in flight can be refused, and until
    // the broker answers the order works as it was.
    static bool mayStillFill(uint8_t status)
    {
        return isCancellable(status) || status == PendingCancel || status == PendingModify;
    }
    static bool isModifiable(uint8_t status) { return status == Working || status == Partial; }

private:
    QVariant displayData(const OrderRow& order, int column) const;
    QVariant sortValue(const OrderRow& order, int column) const;
    QVariant foreground(const OrderRow& order, int column) const;

    QList<OrderRow> rows_;
};

} // namespace veltrane
