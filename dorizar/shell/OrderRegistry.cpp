#include "shell/OrderRegistry.h"

#include <QSet>

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

bool isFinal(uint8_t status)
{
    return status == OrdersModel::Filled || status == OrdersModel::Cancelled || status == OrdersModel::Rejected;
}

bool isUsableAmount(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

} // namespace

OrderRegistry::OrderRegistry(QObject* parent) : QObject(parent) {}

int OrderRegistry::indexOf(const QString& orderId) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).orderId == orderId)
            return i;
    }
    return -1;
}

const OrderRow* OrderRegistry::find(const QString& orderId) const
{
    const int at = indexOf(orderId);
    return at < 0 ? nullptr : &rows_.at(at);
}

void OrderRegistry::append(OrderRow row)
{
    rows_.append(row);
    emit orderAdded(row);
}

int OrderRegistry::updateOrder(const QString& orderId, uint8_t status, double filled, double averageFillPrice)
{
    const int at = indexOf(orderId);
    if (at < 0)
        return -1;
    if (isFinal(status)) {
        rows_.removeAt(at);
        beforePending_.remove(orderId);
        emit orderUpdated(orderId, status, filled, averageFillPrice);
        return -1;
    }
    OrderRow& row = rows_[at];
    if (isPending(status) && !isPending(row.status))
        beforePending_.insert(orderId, row.status);
    else if (!isPending(status))
        beforePending_.remove(orderId);
    row.status = status;
    if (isUsableAmount(filled))
        row.filled = filled;
    if (std::isfinite(averageFillPrice) && averageFillPrice > 0.0)
        row.averageFillPrice = averageFillPrice;
    emit orderUpdated(orderId, status, filled, averageFillPrice);
    return at;
}

int OrderRegistry::applyExecution(const QString& orderId, double quantity, double limitPrice, double stopPrice)
{
    const int at = indexOf(orderId);
    if (at < 0)
        return -1;
    OrderRow& row = rows_[at];
    if (isUsableAmount(quantity))
        row.quantity = quantity;
    if (isUsableAmount(limitPrice))
        row.limitPrice = limitPrice;
    if (isUsableAmount(stopPrice))
        row.stopPrice = stopPrice;
    emit orderTermsChanged(orderId, quantity, limitPrice, stopPrice);
    return at;
}

bool OrderRegistry::rekey(const QString& from, const QString& to)
{
    const int at = indexOf(from);
    if (at < 0 || to.isEmpty() || from == to || indexOf(to) >= 0)
        return false;
    rows_[at].orderId = to;
    if (beforePending_.contains(from))
        beforePending_.insert(to, beforePending_.take(from));
    emit orderRekeyed(from, to);
    return true;
}

uint8_t OrderRegistry::statusBeforePending(const QString& orderId) const
{
    return beforePending_.value(orderId, OrdersModel::Working);
}

bool OrderRegistry::restoreFromPending(const QString& orderId)
{
    const OrderRow* row = find(orderId);
    if (!row)
        return false;
    uint8_t status = row->status;
    if (isPending(status) || status == OrdersModel::PendingNew) {
        status = statusBeforePending(orderId);
        if (isPending(status) || status == OrdersModel::PendingNew)
            status = OrdersModel::Working;
        // Something filled while the request was out: the order is partly done, not fresh.
        if (status == OrdersModel::Working && row->filled > 0)
            status = OrdersModel::Partial;
    }
    updateOrder(orderId, status, -1.0, 0.0);
    return true;
}

void mirrorRegistryIntoModel(const OrderRegistry& registry, OrdersModel& model)
{
    QSet<QString> shown;
    for (int i = 0; i < model.rowCount(); ++i)
        shown.insert(model.row(i).orderId);
    for (const OrderRow& row : registry.rows()) {
        if (!shown.contains(row.orderId))
            model.appendOrder(row);
    }
}

void connectRegistryMirror(OrderRegistry& registry, OrdersModel& model)
{
    mirrorRegistryIntoModel(registry, model);
    QObject::connect(&registry, &OrderRegistry::orderAdded, &model, [&model](const OrderRow& row) {
        if (model.rowForOrderId(row.orderId) < 0)
            model.appendOrder(row);
    });
    QObject::connect(&registry, &OrderRegistry::orderUpdated, &model,
                     [&model](const QString& id, uint8_t status, double filled, double average) {
                         model.updateOrder(id, status, filled, average);
                     });
    QObject::connect(&registry, &OrderRegistry::orderTermsChanged, &model,
                     [&model](const QString& id, double quantity, double limit, double stop) {
                         model.applyExecution(id, quantity, limit, stop);
                     });
    // Rare: the model has no rename, so its rows are handed back whole with the new key.
    QObject::connect(&registry, &OrderRegistry::orderRekeyed, &model, [&model](const QString& from, const QString& to) {
        QList<OrderRow> rows;
        rows.reserve(model.rowCount());
        for (int i = 0; i < model.rowCount(); ++i) {
            rows.append(model.row(i));
            if (rows.last().orderId == from)
                rows.last().orderId = to;
        }
        model.setOrders(std::move(rows));
    });
    // The panel reloads its rows from the orders snapshot; the broker orders come back after it.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &registry,
                     [&registry, &model] { mirrorRegistryIntoModel(registry, model); });
}

} // namespace veltrane
