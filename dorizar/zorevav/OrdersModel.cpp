/*
 * Holds order rows as a Qt table model and turns their raw codes, prices and times into the text,
 * colour, sort value or flag a view asks for. A full load copies the workspace's fixed-size
 * records into rows and swaps the list under a model reset. Single orders are then added, changed
 * or removed by order id with narrower notices, so a view need not rebuild. data() is the entry
 * for cells and hands display, sort and colour requests to private helpers. The Column enum
 * indexes the header and alignment tables, so all three must keep one order.
 */
#include "zorevav/OrdersModel.h"

#include "engine/OrdersV2Workspace.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFont>

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace veltrane {

namespace {

// Indexed by OrdersModel::Status, so the words must stay in the enum's order: status 6,
// PendingCancel, reads "PENDING CXL".
constexpr std::array<const char*, 8> kStatusWords{"WORKING",  "PARTIAL",     "FILLED",      "CANCELLED",
                                                  "REJECTED", "PENDING NEW", "PENDING CXL", "PENDING MOD"};
constexpr std::array<const char*, 3> kSideWords{"BUY", "SELL", "SHORT"};
constexpr std::array<const char*, 4> kTypeWords{"MKT", "LMT", "STP", "STP LMT"};
constexpr std::array<const char*, 4> kTifWords{"DAY", "GTC", "IOC", "FOK"};

constexpr std::array<const char*, OrdersModel::ColumnCount> kHeaders{
    "Time", "Symbol", "Side", "Type", "Qty", "Filled", "Limit", "Stop", "Status", "TIF", "Actions"};

// Holds the horizontal part alone; data() adds the vertical centring to it.
constexpr std::array<Qt::Alignment::Int, OrdersModel::ColumnCount> kAlignments{
    Qt::AlignLeft,  Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
    Qt::AlignRight, Qt::AlignRight,   Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter};

// Stands for an absent price or time, so that a stored 0 is not shown as a real value.
const QString kNoValue = QStringLiteral("\u2014");

// Codes outside a table show no word rather than a guess.
QString wordOf(std::span<const char* const> words, uint8_t code)
{
    // The size check comes before the read: a status of 9 gives an empty cell, not a read past the
    // eight words.
    return code < words.size() ? QString::fromLatin1(words[code]) : QString();
}

QString fixedText(const char* field, std::size_t size)
{
    // The text ends at the first zero byte or at the end of the buffer, whichever comes first, so
    // a completely filled field needs no terminator.
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

// The stored time counts milliseconds from the UTC epoch and is converted to the display zone
// before formatting. Only the time of day is shown, so orders of different days can read alike;
// sorting uses the raw milliseconds.
QString placedText(int64_t placedMs)
{
    if (placedMs <= 0)
        return kNoValue;
    return toDisplayTime(QDateTime::fromMSecsSinceEpoch(placedMs, Qt::UTC)).toString(QStringLiteral("HH:mm:ss"));
}

// Zero, a negative price and NaN all fail the comparison and show the dash.
QString priceText(double price, const QString& symbol)
{
    return price > 0.0 ? formatPriceForSymbol(price, symbol) : kNoValue;
}

QColor statusColor(uint8_t status)
{
    const UiPalette& palette = uiPalette();
    switch (status) {
    case OrdersModel::Partial:
    case OrdersModel::Filled:
        return palette.positive;
    case OrdersModel::Cancelled:
        return palette.textDim;  // #707780, the kit's muted text
    case OrdersModel::Rejected:
        return palette.negative;
    case OrdersModel::Working:
    case OrdersModel::PendingNew:
    case OrdersModel::PendingCancel:
    case OrdersModel::PendingModify:
        return palette.textMuted;  // #a0a5aa, the kit's dim text
    default:
        // An invalid colour makes foreground() return an empty value, which leaves the view's own
        // text colour in place.
        return {};
    }
}

QColor sideColor(uint8_t side)
{
    const UiPalette& palette = uiPalette();
    switch (side) {
    case 0:
        return palette.positive;
    // SELL and SHORT share a colour, so the word in the cell is what tells them apart.
    case 1:
    case 2:
        return palette.negative;
    default:
        return palette.textMuted;
    }
}

// Both ends of the range are included. With first 1, last 7 and fallback 0, a status of 7 stays 7
// and one of 8 becomes 0.
uint8_t codeOrDefault(uint8_t code, uint8_t first, uint8_t last, uint8_t fallback)
{
    return code >= first && code <= last ? code : fallback;
}

// Copies one engine record into a row that owns its text, so the rows can outlive the workspace.
// Codes are brought into range here, so a loaded row has a word for its side, type, status and
// time in force.
OrderRow rowFromWorkspace(const OrdersV2Row& source)
{
    OrderRow row;
    row.orderId = fixedText(source.id, sizeof source.id);
    row.symbol = fixedText(source.symbol, sizeof source.symbol);
    row.side = codeOrDefault(source.side, 1, 2, 0);
    row.status = codeOrDefault(source.status, 1, 7, OrdersModel::Working);
    // Market and the two stop types are taken as they are; anything else reads as a limit.
    row.orderType = source.order_type == 0 || source.order_type == 2 || source.order_type == 3 ? source.order_type : 1;
    row.timeInForce = codeOrDefault(source.tif, 1, 3, 0);
    row.quantity = source.qty;
    row.filled = source.filled;
    row.limitPrice = source.limit;
    row.stopPrice = source.stop;
    row.averageFillPrice = source.avg_fill;
    row.placedMs = source.placed_ms;
    return row;
}

// Zero passes, because nothing filled or no limit price is a real value; negatives, NaN and the
// infinities do not.
bool isUsableAmount(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

} // namespace

OrdersModel::OrdersModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces every row at once. A reset makes views drop their selection and indexes, so it suits a
// whole snapshot and not a change to one order.
void OrdersModel::setOrders(QList<OrderRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A null result or one without rows still reaches setOrders with an empty list, so the previous
// orders are cleared.
void OrdersModel::setFromWorkspace(const OrdersV2Workspace& workspace)
{
    QList<OrderRow> rows;
    if (const OrdersV2Result* result = workspace.result(); result != nullptr && result->row_count > 0) {
        rows.reserve(qsizetype(result->row_count));
        for (uint64_t i = 0; i < result->row_count; ++i)
            rows.append(rowFromWorkspace(result->rows[i]));
    }
    setOrders(std::move(rows));
}

// The caller has to bring an id that is not in the table yet. No check is made here, and the id
// lookup stops at the first match, so later updates would not reach a second row with the same id.
void OrdersModel::appendOrder(OrderRow row)
{
    const int at = rowCount();
    // The list may change only between the begin and end calls; that pairing keeps the views'
    // indexes in step with the rows.
    beginInsertRows({}, at, at);
    rows_.append(std::move(row));
    endInsertRows();
}

int OrdersModel::rowForOrderId(const QString& orderId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (rows_.at(row).orderId == orderId)
            return row;
    }
    return -1;
}

int OrdersModel::updateOrder(const QString& orderId, uint8_t status, double filled, double averageFillPrice)
{
    const int row = rowForOrderId(orderId);
    if (row < 0)
        return -1;
    // A final status ends the order's row before the fill figures are looked at. Loading a
    // workspace applies no such filter, so a FILLED row from a snapshot stays until an update or
    // the next load removes it.
    if (status == Filled || status == Cancelled || status == Rejected) {
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
        return -1;
    }
    OrderRow& order = rows_[row];
    order.status = status;
    if (isUsableAmount(filled))
        order.filled = filled;
    if (std::isfinite(averageFillPrice) && averageFillPrice > 0.0)
        order.averageFillPrice = averageFillPrice;
    // The range runs to the Actions column because a new status can change whether the order may
    // be cancelled or modified. Font and alignment do not depend on the values, so their roles are
    // left out.
    emit dataChanged(index(row, FilledColumn), index(row, ActionsColumn),
                     {Qt::DisplayRole, Qt::ForegroundRole, SortValueRole, CancellableRole, ModifiableRole});
    return row;
}

// Changes the terms and leaves status and filled quantity alone. A limit of 0 is accepted and then
// shows as a dash, while -1 or NaN keeps the old limit.
int OrdersModel::applyExecution(const QString& orderId, double quantity, double limitPrice, double stopPrice)
{
    const int row = rowForOrderId(orderId);
    if (row < 0)
        return -1;
    OrderRow& order = rows_[row];
    if (isUsableAmount(quantity))
        order.quantity = quantity;
    if (isUsableAmount(limitPrice))
        order.limitPrice = limitPrice;
    if (isUsableAmount(stopPrice))
        order.stopPrice = stopPrice;
    emit dataChanged(index(row, QtyColumn), index(row, StopColumn), {Qt::DisplayRole, SortValueRole});
    return row;
}

int OrdersModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has to answer 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int OrdersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrdersModel::data(const QModelIndex& index, int role) const
{
    // Guards the reads of rows_ and kAlignments below, which take the row and column as plain
    // positions.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const OrderRow& order = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(order, column);
    case SortValueRole:
        return sortValue(order, column);
    case CancellableRole:
        return isCancellable(order.status);
    case OrderIdRole:
        return order.orderId;
    case ModifiableRole:
        return isModifiable(order.status);
    case Qt::TextAlignmentRole:
        return int(kAlignments[std::size_t(column)] | Qt::AlignVCenter);
    case Qt::FontRole:
        if (column == SymbolColumn || column == SideColumn || column == StatusColumn) {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        return foreground(order, column);
    default:
        return {};
    }
}

QVariant OrdersModel::displayData(const OrderRow& order, int column) const
{
    switch (column) {
    case TimeColumn:
        return placedText(order.placedMs);
    case SymbolColumn:
        return order.symbol;
    case SideColumn:
        return wordOf(kSideWords, order.side);
    case TypeColumn:
        return wordOf(kTypeWords, order.orderType);
    case QtyColumn:
        return QString::number(order.quantity, 'f', 0);
    case FilledColumn:
        return QString::number(order.filled, 'f', 0);
    case LimitColumn:
        return priceText(order.limitPrice, order.symbol);
    case StopColumn:
        return priceText(order.stopPrice, order.symbol);
    case StatusColumn:
        return wordOf(kStatusWords, order.status);
    case TifColumn:
        return wordOf(kTifWords, order.timeInForce);
    default:
        return {};  // the Actions cell is the delegate's button
    }
}

// Gives numbers where text would sort wrongly: as strings, "1000" comes before "200". Symbol and
// the coded words other than status return an empty value, so a sorter needs another key for them.
QVariant OrdersModel::sortValue(const OrderRow& order, int column) const
{
    switch (column) {
    case TimeColumn:
        return qint64(order.placedMs);
    case QtyColumn:
        return order.quantity;
    case FilledColumn:
        return order.filled;
    case LimitColumn:
        return order.limitPrice;
    case StopColumn:
        return order.stopPrice;
    case StatusColumn:
        // Orders by the enum's value and not by the word, so WORKING (0) comes before CANCELLED
        // (3).
        return int(order.status);
    default:
        return {};
    }
}

QVariant OrdersModel::foreground(const OrderRow& order, int column) const
{
    if (column == SideColumn)
        return sideColor(order.side);
    if (column == StatusColumn) {
        const QColor color = statusColor(order.status);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    return {};
}

QVariant OrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    const QString header = QString::fromLatin1(kHeaders[std::size_t(section)]);
    // The column holds the order's stop price, not a stop-loss.
    if (section == StopColumn)
        return translateKeyed(header, QStringLiteral("Stop (stop price)"));
    return translate(header);
}

Qt::ItemFlags OrdersModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The view hands clicks on an editable cell to the delegate, which owns the button.
    return index.column() == ActionsColumn ? base | Qt::ItemIsEditable : base;
}

} // namespace veltrane
