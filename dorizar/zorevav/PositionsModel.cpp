/*
 * Keeps one list of positions fed by fills, live broker pushes and broker snapshots, and works out
 * open P&L and greeks for each. Two flags settle which source may touch a row: a push is refused
 * on a row that is not brokerFed, and a new snapshot replaces only rows marked fromSnapshot. Every
 * path sets a row's inputs first, then calls refreshRow, and then lets the views know, so they
 * read finished figures. A changed price also lights the row, and a timer runs until no row is
 * lit.
 */
#include "zorevav/PositionsModel.h"

#include "engine/EngineError.h"
#include "engine/PositionsV2Workspace.h"
#include "marketdata/SideText.h"
#include "services/Logger.h"

#include <veltrane/boundary.h>
#include <veltrane/greeks.h>

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

// Turns days to expiry into the years the engine is given: 73 days become 0.2.
constexpr double kDaysPerYear = 365.0;
// Used when a workspace row brings no rate above 0.
constexpr double kDefaultRate = 0.05;
// At or below this cost a percentage would divide by almost nothing, so recomputePnl gives 0
// instead.
constexpr double kMinCost = 1e-9;

// What a print moves: Last, the P&L pair and the greeks, never symbol, size or average.
const QList<int>& markRoles()
{
    static const QList<int> roles = {Qt::DisplayRole, Qt::ForegroundRole, PositionsModel::SortValueRole,
                                     PositionsModel::FlashRole};
    return roles;
}

// A fading flash changes no figure, so this role alone is announced and the row's numbers do not
// count as changed.
const QList<int>& flashRoles()
{
    static const QList<int> roles = {PositionsModel::FlashRole};
    return roles;
}

int64_t wallClockMs()
{
    return static_cast<int64_t>(veltrane_wall_clock_ms());
}

// +1 lengthens, -1 shortens.
std::optional<int> fillDirection(const QString& side)
{
    const std::optional<bool> buy = sideTextIsBuy(side);
    // No value means the side text could not be read; the caller has to refuse the fill instead of
    // assuming a direction.
    if (!buy)
        return std::nullopt;
    return *buy ? 1 : -1;
}

bool isReadablePrice(double price)
{
    return std::isfinite(price) && price > 0.0;
}

// Workspace quantities are doubles; an unreadable or huge one must not wrap.
int32_t saturatedQuantity(double quantity)
{
    // NaN would pass through clamp and leave the cast undefined, so it is caught first, as are the
    // infinities. Otherwise 2.5 rounds to 3 and 3e9 stops at 2147483647.
    if (!std::isfinite(quantity))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::round(quantity), lo, hi));
}

// Derives P&L in one of three ways: none without a mark or broker figure, the broker's figure plus
// drift when there is one, or else the mark against the average. Quantity is signed, so a short
// gains when the price falls.
void recomputePnl(PositionRow& row)
{
    // Written as a negation so that a NaN mark counts as no mark. hasPnl is what tells an unknown
    // P&L from a real 0.
    if (!(row.mark > 0.0) && !row.brokerPnlValid) {
        row.hasPnl = false;
        row.openPnl = 0.0;
        row.openPnlPercent = 0.0;
        return;
    }
    row.hasPnl = true;
    if (row.brokerPnlValid) {
        // The broker's figure is true at the anchor; prints move it from there.
        const bool canDrift = row.anchorMark > 0.0 && row.mark > 0.0;
        // With a broker P&L of 120 at an anchor of 10, a mark of 10.5, quantity 100 and point
        // value 1, the drift is 50 and the open P&L 170. On an average of 10 the cost is 1000,
        // which makes 17 percent.
        const double drift = canDrift ? (row.mark - row.anchorMark) * row.quantity * row.pointValue : 0.0;
        row.openPnl = row.brokerPnl + drift;
        // Taken as an absolute value so that for a short, too, the percentage has the sign of the
        // P&L.
        const double cost = std::fabs(row.quantity * row.averagePrice * row.pointValue);
        row.openPnlPercent = cost > kMinCost ? row.openPnl / cost * 100.0 : 0.0;
        return;
    }
    row.openPnl = row.quantity * (row.mark - row.averagePrice) * row.pointValue;
    if (row.averagePrice == 0.0) {
        row.openPnlPercent = 0.0;
        return;
    }
    const double percent = (row.mark - row.averagePrice) / row.averagePrice * 100.0;
    // A short's percentage is turned round to agree with its P&L: quantity -2, average 50, mark 45
    // and point value 100 give +1000, and the price move of -10 percent becomes +10.
    row.openPnlPercent = row.quantity > 0 ? percent : -percent;
}

void clearGreeks(PositionRow& row)
{
    row.delta = 0.0;
    row.gamma = 0.0;
    row.thetaPerDay = 0.0;
}

// The new average of a position moved by `signedQty` at `price`: a flip restarts at
// the fill, an add averages in, a reduce keeps the old average.
double averageAfterFill(const PositionRow& row, int64_t signedQty, int64_t newQty, double price)
{
    // Widened to 64 bits because abs() of the lowest int32 value does not fit in 32. newQty must
    // not be 0, since it is a divisor below; applyFill removes a flat row before it gets here.
    const int64_t oldQty = row.quantity;
    // Long 10 and a sale of 15 at 20 leaves short 5, all of it opened by this fill, so the average
    // is 20.
    if ((oldQty > 0) != (newQty > 0))
        return price;
    // Long 100 at 10 plus 50 at 13 gives (650 + 1000) / 150 = 11. The same sum works for shorts
    // because sizes are taken without sign.
    if ((oldQty > 0) == (signedQty > 0))
        return (std::abs(signedQty) * price + std::abs(oldQty) * row.averagePrice) / std::abs(newQty);
    return row.averagePrice;
}

} // namespace

// The timer gets its interval here but is not started; markRow does that on the first price
// change. A null engine is allowed and leaves option rows with zero greeks.
PositionsModel::PositionsModel(EngineHandle* engine, QObject* parent)
    : QAbstractTableModel(parent), engine_(engine), flashTimer_(new QTimer(this)), clock_(wallClockMs)
{
    flashTimer_->setInterval(kFlashIntervalMs);
    connect(flashTimer_, &QTimer::timeout, this, &PositionsModel::onFlashDecay);
}

PositionsModel::~PositionsModel() = default;

// The clock dates the flashes and decides when they end. An empty one puts the wall clock back, so
// clock_ can always be called.
void PositionsModel::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(wallClockMs);
}

int PositionsModel::rowForSymbol(const QString& symbol) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).symbol == symbol)
            return i;
    }
    return -1;
}

// The signed size, negative for a short; an unknown symbol counts as flat.
int PositionsModel::liveQty(const QString& symbol) const
{
    const int i = rowForSymbol(symbol);
    return i < 0 ? 0 : rows_.at(i).quantity;
}

// Books a fill into the symbol's row, opening, resizing or removing it. Returns the row, or -1
// both when the fill is refused and when it closes the position, so -1 alone does not mean
// failure. A fill on an existing row leaves its point value as it was.
int PositionsModel::applyFill(const QString& symbol, const QString& side, int qty, double price, double pointValue)
{
    // A point value of 0 or less would turn every move into no money or the wrong sign.
    if (qty < 1 || !isReadablePrice(price) || symbol.isEmpty() || !isReadablePrice(pointValue))
        return -1;
    const std::optional<int> direction = fillDirection(side);
    if (!direction) {
        logFormat(LogLevel::Warn, "PositionsModel::applyFill — unknown side \"{}\" for {}; fill not booked",
                  side.toStdString(), symbol.toStdString());
        return -1;
    }
    const int64_t signedQty = int64_t(*direction) * qty;
    const int i = rowForSymbol(symbol);
    if (i < 0) {
        PositionRow row;
        row.symbol = symbol;
        row.quantity = int32_t(signedQty);
        row.averagePrice = price;
        row.mark = price;
        row.underlyingPrice = price;
        row.pointValue = pointValue;
        return appendRow(std::move(row));
    }

    PositionRow& row = rows_[i];
    // Summed in 64 bits so that a total outside int32 is seen and refused before anything in the
    // row changes.
    const int64_t newQty = row.quantity + signedQty;
    if (newQty < std::numeric_limits<int32_t>::min() || newQty > std::numeric_limits<int32_t>::max())
        return -1;
    if (newQty == 0) {
        // The reference into rows_ is dead after the removal, hence the immediate return.
        removeRowAt(i);
        return -1;
    }
    row.averagePrice = averageAfterFill(row, signedQty, newQty, price);
    row.quantity = int32_t(newQty);
    row.mark = price;
    // An option's fill price is its premium, so it becomes the mark but must not stand in for the
    // price of the underlying.
    if (row.optionKind == 0)
        row.underlyingPrice = price;
    refreshRow(row);
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
    return i;
}

// Takes a new price for one row. A row out of range or a price that is not finite is ignored, but
// 0 and negatives are stored, unlike in applyFill.
void PositionsModel::markRow(int row, double price)
{
    if (row < 0 || row >= rows_.size() || !std::isfinite(price))
        return;
    PositionRow& target = rows_[row];
    const double oldMark = target.mark;
    target.mark = price;
    if (target.optionKind == 0)
        target.underlyingPrice = price;
    refreshRow(target);
    // A repeat of the same price starts no flash, yet the row is still announced below. A second
    // change while the row is lit restarts its time and sets the new direction.
    if (price != oldMark) {
        target.flashStartMs = clock_();
        target.flashDirection = price > oldMark ? 1 : -1;
        if (!flashTimer_->isActive())
            flashTimer_->start();
    }
    announceRow(row, LastColumn, ThetaColumn, markRoles());
}

// Applies a live broker push. Returns the row, -1 when no row is left or the push is not applied,
// and -2 when the symbol belongs to a row that is not broker-fed.
int PositionsModel::applyBrokerPosition(const QString& symbol, int32_t qty, double averagePrice, double pointValue,
                                        bool brokerPnlValid, double brokerPnl)
{
    if (symbol.isEmpty())
        return -1;
    const int i = rowForSymbol(symbol);
    // Tested before the zero quantity, so a broker reporting flat cannot remove a row it does not
    // feed.
    if (i >= 0 && !rows_.at(i).brokerFed)
        return -2;
    if (qty == 0) {
        if (i >= 0)
            removeRowAt(i);
        return -1;
    }
    // An unreadable figure is treated as not sent.
    const bool pnlValid = brokerPnlValid && std::isfinite(brokerPnl);
    const double pnl = pnlValid ? brokerPnl : 0.0;
    if (i < 0) {
        // A row without a readable average or point value would mark every print into a
        // P&L of the whole price.
        if (!isReadablePrice(averagePrice) || !isReadablePrice(pointValue)) {
            logFormat(LogLevel::Warn,
                      "PositionsModel::applyBrokerPosition — unreadable average {} or point value {} for {}; "
                      "push not applied",
                      averagePrice, pointValue, symbol.toStdString());
            return -1;
        }
        PositionRow row;
        row.symbol = symbol;
        row.quantity = qty;
        row.averagePrice = averagePrice;
        // No print has come yet, so the average serves as mark and anchor alike. The drift is then
        // 0 and the row first shows exactly the broker's P&L, or 0 if none was sent.
        row.mark = row.averagePrice;
        row.underlyingPrice = row.averagePrice;
        row.pointValue = pointValue;
        row.brokerFed = true;
        row.brokerPnlValid = pnlValid;
        row.brokerPnl = pnl;
        row.anchorMark = row.averagePrice;
        return appendRow(std::move(row));
    }

    PositionRow& row = rows_[i];
    row.quantity = qty;
    // On an existing row an unreadable average or point value keeps the old one, while the new
    // quantity still applies.
    if (isReadablePrice(averagePrice))
        row.averagePrice = averagePrice;
    if (isReadablePrice(pointValue))
        row.pointValue = pointValue;
    if (!(row.mark > 0.0))
        row.mark = row.averagePrice;
    row.brokerFed = true;
    // The row now belongs to the live feed: the next snapshot keeps it and skips its own row for
    // the symbol.
    row.fromSnapshot = false;
    row.brokerPnlValid = pnlValid;
    row.brokerPnl = pnl;
    // Every push re-anchors: the broker's P&L is taken as true at the current mark.
    row.anchorMark = row.mark;
    if (row.optionKind == 0 && !(row.underlyingPrice > 0.0))
        row.underlyingPrice = row.mark;
    refreshRow(row);
    emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
    return i;
}

void PositionsModel::resetRows(QList<PositionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Refreshed before the reset ends, because views read the rows again as soon as it does.
    for (PositionRow& row : rows_)
        refreshRow(row);
    endResetModel();
}

// Turns engine records into rows and leaves the merging to replaceSnapshotRows. A null result
// counts as no rows, which clears the earlier snapshot rows and spares the others.
void PositionsModel::setFromWorkspace(const PositionsV2Workspace& workspace)
{
    QList<PositionRow> rows;
    const PositionsV2Result* result = workspace.result();
    const uint64_t count = result ? result->row_count : 0;
    rows.reserve(qsizetype(count));
    for (uint64_t k = 0; k < count; ++k) {
        const PositionsV2Row& source = result->rows[k];
        PositionRow row;
        row.symbol = QString::fromUtf8(source.symbol, qsizetype(strnlen(source.symbol, sizeof source.symbol)));
        row.quantity = saturatedQuantity(source.qty);
        row.averagePrice = source.avg;
        row.mark = source.mark;
        row.pointValue = source.mult;
        // Kinds 1 and 2 are options; any other code is handled as a plain position.
        row.optionKind = source.kind == 1 || source.kind == 2 ? source.kind : 0;
        row.strike = source.strike;
        row.daysToExpiry = source.dte;
        row.volatility = source.iv;
        // An option takes the spot price when there is one. Without it, and for plain positions,
        // the mark is used.
        row.underlyingPrice = row.optionKind != 0 && source.spot > 0.0 ? source.spot : source.mark;
        row.rate = source.rate > 0.0 ? source.rate : kDefaultRate;
        rows.append(std::move(row));
    }
    replaceSnapshotRows(std::move(rows));
}

// Merges a snapshot into the list. Existing rows are split into those to keep and the positions of
// earlier snapshot rows; an incoming symbol that a kept row holds is dropped, so a position is not
// shown or summed twice.
void PositionsModel::replaceSnapshotRows(QList<PositionRow> incoming)
{
    QList<PositionRow> kept;
    QList<int> snapshotAt;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).fromSnapshot)
            snapshotAt.append(i);
        else
            kept.append(rows_.at(i));
    }
    QList<PositionRow> taken;
    for (PositionRow& row : incoming) {
        const auto holds = [&row](const PositionRow& other) { return other.symbol == row.symbol; };
        if (std::any_of(kept.cbegin(), kept.cend(), holds)) {
            logFormat(LogLevel::Warn,
                      "PositionsModel::replaceSnapshotRows — the panel already holds a PAPER or live row for {}; "
                      "the broker's snapshot row is not shown",
                      row.symbol.toStdString());
            continue;
        }
        row.brokerFed = true;
        row.fromSnapshot = true;
        // A broker that sends no mark keeps the one the prints gave.
        const int previous = rowForSymbol(row.symbol);
        // Has to run while rows_ still holds the old list, since that is where the last mark is.
        if (!(row.mark > 0.0) && previous >= 0 && rows_.at(previous).fromSnapshot) {
            row.mark = rows_.at(previous).mark;
            if (row.optionKind == 0)
                row.underlyingPrice = row.mark;
        }
        taken.append(std::move(row));
    }

    // The same symbols again update in place, so a poll that only moves prices keeps the
    // table's selection.
    const bool sameSymbols = snapshotAt.size() == taken.size()
                             && std::equal(snapshotAt.cbegin(), snapshotAt.cend(), taken.cbegin(),
                                           [this](int i, const PositionRow& row) { return rows_.at(i).symbol == row.symbol; });
    if (sameSymbols) {
        for (qsizetype k = 0; k < taken.size(); ++k) {
            PositionRow& target = rows_[snapshotAt.at(k)];
            // Copied over before the move overwrites the target; otherwise each poll would cut a
            // running flash short.
            taken[k].flashStartMs = target.flashStartMs;
            taken[k].flashDirection = target.flashDirection;
            target = std::move(taken[k]);
            refreshRow(target);
            emit dataChanged(index(snapshotAt.at(k), 0), index(snapshotAt.at(k), ColumnCount - 1));
        }
        return;
    }
    // After a reset the kept rows come first and the snapshot rows follow them.
    kept.append(std::move(taken));
    resetRows(std::move(kept));
}

// Rows without a known P&L are left out, so the total covers only what could be valued.
double PositionsModel::totalOpenPnl() const
{
    double total = 0.0;
    for (const PositionRow& row : rows_) {
        if (row.hasPnl)
            total += row.openPnl;
    }
    return total;
}

// The same sum without broker-fed rows.
double PositionsModel::paperOpenPnl() const
{
    double total = 0.0;
    for (const PositionRow& row : rows_) {
        if (row.hasPnl && !row.brokerFed)
            total += row.openPnl;
    }
    return total;
}

// Copies the rows by value, so a holder is not affected by later changes. A P&L of 0 must be read
// with the flag beside it, which says whether it is known.
QList<PositionSnapshotRow> PositionsModel::snapshot() const
{
    QList<PositionSnapshotRow> copy;
    copy.reserve(rows_.size());
    for (const PositionRow& row : rows_) {
        copy.append(PositionSnapshotRow{row.symbol, row.quantity, row.optionKind, row.optionKind != 0, row.delta,
                                        row.gamma, row.thetaPerDay, row.underlyingPrice, row.pointValue, row.mark,
                                        row.averagePrice, row.hasPnl ? row.openPnl : 0.0, row.hasPnl});
    }
    return copy;
}

bool PositionsModel::isFlashTimerActive() const
{
    return flashTimer_->isActive();
}

// Runs on each timer tick. Lit rows are announced even before they expire, so a view can redraw
// the fade, and a row whose age equals the lifetime is cleared. The tick that finds no row still
// lit stops the timer until markRow starts it again.
void PositionsModel::onFlashDecay()
{
    const int64_t now = clock_();
    bool anyActive = false;
    for (int i = 0; i < rows_.size(); ++i) {
        PositionRow& row = rows_[i];
        if (row.flashDirection == 0)
            continue;
        if (now - row.flashStartMs >= kFlashLifetimeMs) {
            row.flashStartMs = 0;
            row.flashDirection = 0;
        } else {
            anyActive = true;
        }
        announceRow(i, LastColumn, PnlPercentColumn, flashRoles());
    }
    if (!anyActive)
        flashTimer_->stop();
}

int PositionsModel::appendRow(PositionRow row)
{
    // Worked out before the insertion is announced, so the new row arrives complete.
    refreshRow(row);
    const int at = int(rows_.size());
    beginInsertRows(QModelIndex(), at, at);
    rows_.append(std::move(row));
    endInsertRows();
    return at;
}

void PositionsModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

// Needs mark, average, quantity and underlying price already set; changing one of them without
// this call leaves old figures in the row.
void PositionsModel::refreshRow(PositionRow& row) const
{
    recomputePnl(row);
    computeGreeks(row);
}

void PositionsModel::computeGreeks(PositionRow& row) const
{
    if (row.optionKind == 0) {
        // A plain position moves one for one with its price, so delta is the signed quantity:
        // short 50 gives -50.
        row.delta = row.quantity;
        row.gamma = 0.0;
        row.thetaPerDay = 0.0;
        return;
    }
    // The engine is asked only when every input is above 0, so an option with 0 days left shows
    // zero greeks.
    const bool priced = engine_ && row.strike > 0.0 && row.daysToExpiry > 0.0 && row.volatility > 0.0
                        && row.underlyingPrice > 0.0;
    if (!priced) {
        clearGreeks(row);
        return;
    }
    OptionGreeks perContract{};
    try {
        throwIfEngineError(veltrane_compute_greeks(row.underlyingPrice, row.strike, row.daysToExpiry / kDaysPerYear,
                                                   row.volatility, row.rate, row.optionKind == 1, &perContract),
                           "computeGreeks");
    } catch (const EngineError&) {
        // A row the engine cannot price shows flat greeks; the table keeps working.
        clearGreeks(row);
        return;
    }
    // Per-contract figures are scaled by signed quantity: a delta of 0.4 on -3 contracts gives
    // -1.2. The point value is not included; snapshot() passes it on separately.
    row.delta = perContract.delta * row.quantity;
    row.gamma = perContract.gamma * row.quantity;
    row.thetaPerDay = perContract.theta * row.quantity;
}

void PositionsModel::announceRow(int row, int firstColumn, int lastColumn, const QList<int>& roles)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn), roles);
}

} // namespace veltrane
