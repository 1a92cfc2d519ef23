// The shell's book of the broker orders it has sent and not yet seen end. It lives
// with the main window, whether or not the orders panel is open: fills, cues and the
// journal follow the broker's answers from here, and the panel only mirrors it.
#pragma once

#include "zorevav/OrdersModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

class OrderRegistry : public QObject {
    Q_OBJECT
public:
    explicit OrderRegistry(QObject* parent = nullptr);

    const QList<OrderRow>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    // The row of an id, -1 when none; ids are compared exactly.
    int indexOf(const QString& orderId) const;
    const OrderRow* find(const QString& orderId) const;

    void append(OrderRow row);

    // As OrdersModel::updateOrder: a final status (filled, cancelled, rejected) removes
    // the row and returns -1; a negative or non-finite filled quantity, or an average not
    // above 0, leaves that field. -1 for an unknown id.
    int updateOrder(const QString& orderId, uint8_t status, double filled, double averageFillPrice);

    // New terms of a replaced order; values below 0 (or not finite) are left. -1 when unknown.
    int applyExecution(const QString& orderId, double quantity, double limitPrice, double stopPrice);

    // A replaced order is known by its new ClOrdID from then on. False when `from` is
    // unknown or `to` is empty or already taken.
    bool rekey(const QString& from, const QString& to);

    // Ends a PENDING CXL or PENDING MOD that the broker refused: the row goes back to the
    // status it had before (WORKING, or PARTIAL once something filled). False when unknown.
    bool restoreFromPending(const QString& orderId);

    // The status a row had before it went pending; WORKING when it never did.
    uint8_t statusBeforePending(const QString& orderId) const;

    static bool isPending(uint8_t status)
    {
        return status == OrdersModel::PendingCancel || status == OrdersModel::PendingModify;
    }

signals:
    void orderAdded(const veltrane::OrderRow& row);
    // Mirrors of the three edits, with the arguments as given.
    void orderUpdated(const QString& orderId, uint8_t status, double filled, double averageFillPrice);
    void orderTermsChanged(const QString& orderId, double quantity, double limitPrice, double stopPrice);
    void orderRekeyed(const QString& from, const QString& to);

private:
    QList<OrderRow> rows_;
    QHash<QString, uint8_t> beforePending_;
};

// The orders panel's model shows every registry row once, after the panel's own rows:
// rows already there are left, missing ones appended. Used when the panel is made and
// whenever its model is reset from the orders snapshot.
void mirrorRegistryIntoModel(const OrderRegistry& registry, OrdersModel& model);

// Keeps `model` following `registry` for as long as both live.
void connectRegistryMirror(OrderRegistry& registry, OrdersModel& model);

} // namespace veltrane
