#include "shell/OrderRegistryStore.h"

#include "fix/StoredNumberFile.h"
#include "services/Logger.h"
#include "shell/OrderRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {
namespace {

constexpr char kFileName[] = "order_registry.json";
constexpr char kArea[] = "order registry";
constexpr int kRegistryFormatVersion = 1;

constexpr char kVersionKey[] = "version";
constexpr char kOrdersKey[] = "orders";
constexpr char kIdKey[] = "clOrdId";
constexpr char kSymbolKey[] = "symbol";
constexpr char kSideKey[] = "side";
constexpr char kStatusKey[] = "status";
constexpr char kTypeKey[] = "type";
constexpr char kTifKey[] = "tif";
constexpr char kQuantityKey[] = "qty";
constexpr char kFilledKey[] = "filled";
constexpr char kLimitKey[] = "limit";
constexpr char kStopKey[] = "stop";
constexpr char kAverageKey[] = "avg";
constexpr char kPlacedKey[] = "placedMs";

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

bool isWorkingStatus(int status)
{
    return status == OrdersModel::Working || status == OrdersModel::Partial || status == OrdersModel::PendingNew
           || status == OrdersModel::PendingCancel || status == OrdersModel::PendingModify;
}

bool isFinalStatus(uint8_t status)
{
    return status == OrdersModel::Filled || status == OrdersModel::Cancelled || status == OrdersModel::Rejected;
}

// A whole number in [0, top] stored as a JSON number; -1 when it is anything else.
int smallCode(const QJsonValue& value, int top)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    return number >= 0 && number <= top && number == std::floor(number) ? int(number) : -1;
}

std::optional<double> amount(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return std::nullopt;
    return value.toDouble();
}

QJsonObject objectOf(const OrderRow& row)
{
    return QJsonObject{{key(kIdKey), row.orderId},           {key(kSymbolKey), row.symbol},
                       {key(kSideKey), int(row.side)},        {key(kStatusKey), int(row.status)},
                       {key(kTypeKey), int(row.orderType)},   {key(kTifKey), int(row.timeInForce)},
                       {key(kQuantityKey), row.quantity},     {key(kFilledKey), row.filled},
                       {key(kLimitKey), row.limitPrice},      {key(kStopKey), row.stopPrice},
                       {key(kAverageKey), row.averageFillPrice}, {key(kPlacedKey), double(row.placedMs)}};
}

std::optional<OrderRow> rowOf(const QJsonObject& o, QString* reason)
{
    OrderRow row;
    row.orderId = o.value(key(kIdKey)).toString();
    row.symbol = o.value(key(kSymbolKey)).toString();
    const int side = smallCode(o.value(key(kSideKey)), 2);
    const int status = smallCode(o.value(key(kStatusKey)), OrdersModel::PendingModify);
    const int type = smallCode(o.value(key(kTypeKey)), 3);
    const int tif = smallCode(o.value(key(kTifKey)), 3);
    const std::optional<double> quantity = amount(o.value(key(kQuantityKey)));
    const std::optional<double> filled = amount(o.value(key(kFilledKey)));
    const std::optional<double> limit = amount(o.value(key(kLimitKey)));
    const std::optional<double> stop = amount(o.value(key(kStopKey)));
    const std::optional<double> average = amount(o.value(key(kAverageKey)));
    const std::optional<double> placed = amount(o.value(key(kPlacedKey)));
    if (row.orderId.isEmpty() || row.symbol.isEmpty() || side < 0 || type < 0 || tif < 0 || !isWorkingStatus(status)
        || !quantity || !(*quantity > 0) || !filled || !limit || !stop || !average || !placed) {
        *reason = QStringLiteral("order %1 does not read cleanly").arg(row.orderId.isEmpty() ? QStringLiteral("?")
                                                                                            : row.orderId);
        return std::nullopt;
    }
    row.side = uint8_t(side);
    row.status = uint8_t(status);
    row.orderType = uint8_t(type);
    row.timeInForce = uint8_t(tif);
    row.quantity = *quantity;
    row.filled = *filled;
    row.limitPrice = *limit;
    row.stopPrice = *stop;
    row.averageFillPrice = *average;
    row.placedMs = int64_t(*placed);
    return row;
}

const FixSession::BrokerWorkingOrder* brokerOrderOf(const QList<FixSession::BrokerWorkingOrder>& orders,
                                                    const QString& id)
{
    const QByteArray wanted = id.toUtf8();
    for (const FixSession::BrokerWorkingOrder& order : orders) {
        if (order.clOrdId == wanted || (!order.origClOrdId.isEmpty() && order.origClOrdId == wanted))
            return &order;
    }
    return nullptr;
}

// The status a confirmed row takes: a request still out keeps its pending state.
uint8_t confirmedStatus(const OrderRow& row, double filled)
{
    if (OrderRegistry::isPending(row.status))
        return row.status;
    return filled > 0 ? OrdersModel::Partial : OrdersModel::Working;
}

} // namespace

OrderRegistryStore::OrderRegistryStore(OrderRegistry& registry, QString path, QObject* parent)
    : QObject(parent), registry_(registry), path_(std::move(path))
{
}

OrderRegistryStore::~OrderRegistryStore()
{
    // The window that would send the orders waiting for their row, or tell a failed write,
    // is going: what lands now is only logged.
    waiters_.clear();
    blockSignals(true);
    flush();
}

QString OrderRegistryStore::markerPath(const QString& path)
{
    return storedNumberMarker(path);
}

QString OrderRegistryStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
           + QString::fromLatin1(kFileName);
}

QByteArray OrderRegistryStore::documentOf(const QList<OrderRow>& rows)
{
    QJsonArray orders;
    for (const OrderRow& row : rows)
        orders.append(objectOf(row));
    return QJsonDocument(QJsonObject{{key(kVersionKey), kRegistryFormatVersion}, {key(kOrdersKey), orders}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QList<OrderRow>> OrderRegistryStore::rowsOf(const QByteArray& document, QString* reason)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (!doc.isObject()) {
        *reason = error.error == QJsonParseError::NoError ? QStringLiteral("the root is not an object")
                                                          : error.errorString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    if (root.value(key(kVersionKey)).toInt() != kRegistryFormatVersion || !root.value(key(kOrdersKey)).isArray()) {
        *reason = QStringLiteral("not a version %1 list of orders").arg(kRegistryFormatVersion);
        return std::nullopt;
    }
    QList<OrderRow> rows;
    QSet<QString> ids;
    for (const QJsonValue& element : root.value(key(kOrdersKey)).toArray()) {
        std::optional<OrderRow> row = element.isObject() ? rowOf(element.toObject(), reason) : std::nullopt;
        if (!row) {
            if (!element.isObject())
                *reason = QStringLiteral("an order is not an object");
            return std::nullopt;
        }
        if (ids.contains(row->orderId)) {
            *reason = QStringLiteral("order %1 is there twice").arg(row->orderId);
            return std::nullopt;
        }
        ids.insert(row->orderId);
        rows.append(*row);
    }
    return rows;
}

OrderRegistryStore::Restore OrderRegistryStore::restore()
{
    if (std::exchange(restored_, true))
        return Restore::Fresh;
    if (!QFileInfo::exists(path_)) {
        if (QFileInfo::exists(markerPath(path_)))
            return reportMissing();
        follow();
        return Restore::Fresh;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return refuseDamaged(file.errorString());
    QString reason;
    const std::optional<QList<OrderRow>> rows = rowsOf(file.readAll(), &reason);
    file.close();
    if (!rows)
        return refuseDamaged(reason);
    for (const OrderRow& row : *rows) {
        registry_.append(row);
        unconfirmed_.insert(row.orderId);
    }
    if (!rows->isEmpty())
        logFormat(LogLevel::Info, "order registry: {} working broker order(s) of the last run restored from {}",
                  rows->size(), path_.toStdString());
    follow();
    return Restore::Restored;
}

OrderRegistryStore::Restore OrderRegistryStore::refuseDamaged(const QString& reason)
{
    damageReason_ = reason;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    const QString aside = path_ + QStringLiteral(".damaged-") + stamp;
    if (!QFile::rename(path_, aside)) {
        // The file is the only trace of those orders: nothing writes over it.
        locked_ = true;
        logFormat(LogLevel::Error,
                  "order registry: {} cannot be read ({}) and cannot be set aside — the working broker orders of the "
                  "last run are NOT known, and this run does not write over the file",
                  path_.toStdString(), reason.toStdString());
        follow();
        return Restore::Locked;
    }
    setAsidePath_ = aside;
    // The next start finds no file, and that was told now.
    QFile::remove(markerPath(path_));
    logFormat(LogLevel::Error,
              "order registry: {} cannot be read ({}) — set aside as {}; the working broker orders of the last run "
              "are NOT known",
              path_.toStdString(), reason.toStdString(), aside.toStdString());
    follow();
    return Restore::Damaged;
}

OrderRegistryStore::Restore OrderRegistryStore::reportMissing()
{
    logFormat(LogLevel::Warn,
              "order registry: {} is missing although working broker orders were stored there before — the working "
              "broker orders of the last run are NOT known",
              path_.toStdString());
    // Told once: the marker comes back with this run's first list.
    QFile::remove(markerPath(path_));
    follow();
    return Restore::Missing;
}

void OrderRegistryStore::follow()
{
    connect(&registry_, &OrderRegistry::orderAdded, this, [this] { save(); });
    connect(&registry_, &OrderRegistry::orderUpdated, this, [this](const QString& id, uint8_t status) {
        if (isFinalStatus(status))
            unconfirmed_.remove(id);
        save();
    });
    connect(&registry_, &OrderRegistry::orderTermsChanged, this, [this] { save(); });
    connect(&registry_, &OrderRegistry::orderRekeyed, this, [this](const QString& from, const QString& to) {
        if (unconfirmed_.remove(from))
            unconfirmed_.insert(to);
        save();
    });
}

void OrderRegistryStore::save()
{
    if (locked_)
        return;
    if (!writer_) {
        const auto report = [this](const StateFileWriter::Outcome& outcome) { onWritten(outcome); };
        writer_ = std::make_unique<StateFileWriter>(this, kArea, report);
        // Every change is handed over at once; the writer keeps only the newest list waiting.
        writer_->setSpacingMs(0);
        // From the first landed list on, a missing file is a lost one, not a first start.
        writer_->setCommit([marker = markerPath(path_)](const QString& path, const QByteArray& document,
                                                        StateFileWriter::Stage* stage) {
            const QString reason = StateFileWriter::writeNow(kArea, path, document, stage);
            if (reason.isEmpty() && !QFileInfo::exists(marker))
                StateFileWriter::writeNow(kArea, marker, QByteArrayLiteral("started\n"));
            return reason;
        });
    }
    handedSerial_ = writer_->write(path_, documentOf(registry_.rows()));
}

void OrderRegistryStore::onWritten(const StateFileWriter::Outcome& outcome)
{
    answeredSerial_ = std::max(answeredSerial_, outcome.serial);
    lastLanded_ = outcome.landed();
    const Landing landing = lastLanded_ ? Landing::Landed : Landing::Failed;
    // A list replaced before its turn has no outcome: the newer one that took its place answers for it.
    QList<Waiter> due;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (it->serial <= outcome.serial) {
            due.append(std::move(*it));
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    if (!outcome.landed())
        emit writeFailed(outcome.path, outcome.reason);
    for (const Waiter& waiter : std::as_const(due))
        waiter.then(landing);
}

void OrderRegistryStore::whenStored(LandingReport then)
{
    if (locked_) {
        tellLater(then, Landing::NotKept);
        return;
    }
    if (handedSerial_ <= answeredSerial_) {
        tellLater(then, lastLanded_ ? Landing::Landed : Landing::Failed);
        return;
    }
    waiters_.append(Waiter{handedSerial_, std::move(then)});
}

void OrderRegistryStore::tellLater(const LandingReport& then, Landing landing)
{
    QMetaObject::invokeMethod(this, [then, landing] { then(landing); }, Qt::QueuedConnection);
}

void OrderRegistryStore::flush()
{
    if (writer_)
        writer_->flush();
}

OrderRegistryStore::Confirmation
OrderRegistryStore::confirmWithBroker(const QList<FixSession::BrokerWorkingOrder>& brokerOrders)
{
    Confirmation result;
    const QList<OrderRow> rows = registry_.rows();
    for (const OrderRow& row : rows) {
        if (!unconfirmed_.contains(row.orderId))
            continue;
        unconfirmed_.remove(row.orderId);
        const FixSession::BrokerWorkingOrder* order = brokerOrderOf(brokerOrders, row.orderId);
        if (!order) {
            registry_.updateOrder(row.orderId, OrdersModel::Cancelled, -1.0, 0.0);
            result.ended.append(row.orderId);
            continue;
        }
        const double quantity = order->hasOrderQty && order->orderQty > 0 ? order->orderQty : row.quantity;
        const double filled =
            order->hasLeavesQty && order->leavesQty >= 0 ? std::max(0.0, quantity - order->leavesQty) : row.filled;
        const bool limited = row.orderType == 1 || row.orderType == 3;
        const double limit = limited && order->hasPrice && order->price > 0 ? order->price : -1.0;
        registry_.applyExecution(row.orderId, quantity, limit, -1.0);
        registry_.updateOrder(row.orderId, confirmedStatus(row, filled), filled, 0.0);
        const QString brokerId = QString::fromUtf8(order->clOrdId);
        // A replace that went through while we were away: the broker knows the order by the new id.
        const bool rekeyed = brokerId != row.orderId && registry_.rekey(row.orderId, brokerId);
        result.confirmed.append(rekeyed ? brokerId : row.orderId);
    }
    return result;
}

} // namespace veltrane
