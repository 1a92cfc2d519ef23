/*
 * Keeps the quote rows and turns them into cells for a view. The setters change one row, work out
 * the move against the previous close again where needed, and announce just the affected columns;
 * data() hands each role to a small helper that reads the row. The flags hasQuote and hasBars tell
 * a true zero from a value that has not come yet. A changed last price also stamps a flash and
 * starts the shared timer, and onFlashDecay keeps announcing the flash until it has expired, then
 * stops the timer.
 */
#include "zorevav/WatchlistModel.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QFont>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace veltrane {
namespace {

constexpr char kWatchlistNoValue[] = "—";
// In percent, not as a fraction: a move smaller than 0.05 % leaves the row untinted.
constexpr double kWatchlistTintThresholdPct = 0.05;
// "Last" is a column title kept in English; the rest are translated.
constexpr std::array<const char*, WatchlistModel::ColumnCount> kWatchlistHeaders{
    "Symbol", "Last", "Chg", "%Chg", "Open", "High", "Low", "Volm", "Delta"};

// The dash is stored as UTF-8 bytes, so it must be read with fromUtf8; Latin-1 would turn it into
// several wrong characters.
QString watchlistDash()
{
    return QString::fromUtf8(kWatchlistNoValue);
}

// Zero stands for a price that has not come, so zero, negative and NaN values show the dash.
QString watchlistPriceCell(double value, const QString& symbol)
{
    return value > 0 ? formatPriceForSymbol(value, symbol) : watchlistDash();
}

// A signed change printed the way a price of the symbol is.
QString watchlistChangeText(double change, const QString& symbol)
{
    const double tick = tickSizeForSymbol(symbol);
    const QString body = priceFormatForSymbol(symbol) == 1 ? formatPrice32nds(change, tick)
                                                           : QString::number(change, 'f', decimalsForTick(tick));
    // Only a rise gets its sign here. With two decimals, 1.25 reads +1.25 and no change reads
    // 0.00.
    return (change > 0 ? QStringLiteral("+") : QString()) + body;
}

// Zero and NaN both fail the two comparisons and get the neutral colour.
QVariant watchlistSignColor(double value)
{
    const UiPalette& palette = uiPalette();
    if (value > 0)
        return palette.positive;
    if (value < 0)
        return palette.negative;
    return palette.textSecondary;
}

QVariant watchlistRowTint(const WatchlistRow& row)
{
    const double magnitude = std::abs(row.changePct);
    // Written as a negated comparison so that a NaN percentage also ends up without a tint.
    if (!(magnitude >= kWatchlistTintThresholdPct))
        return {};
    QColor tint = row.changePct > 0 ? uiPalette().positive : uiPalette().negative;
    // The tint grows with the move and is full from 5 %: 2.5 % gives 0.5 * 68 + 20 = 54, and 5 %
    // or more gives 88. The added 20 keeps a small move visible.
    tint.setAlpha(int(std::min(std::max(magnitude / 5.0, 0.0), 1.0) * 68.0 + 20.0));
    return tint;
}

// Without a last price there is no move: a previous close alone would read as a fall of
// 100 %, tinting and sorting a row whose cells show "—".
void recomputeWatchlistChange(WatchlistRow& row)
{
    if (!(row.last > 0)) {
        row.change = 0.0;
        row.changePct = 0.0;
        return;
    }
    row.change = row.last - row.prevClose;
    // A last price of 102 against a close of 100 gives a change of 2 and 2 %. A close of zero
    // gives 0 % instead of a division by zero.
    row.changePct = row.prevClose != 0 ? row.change / row.prevClose * 100.0 : 0.0;
}

// Each cell has its own test for a missing value. Prices go by being above zero, but a change or a
// delta of zero is a real reading, so those cells ask hasQuote and hasBars instead.
QVariant watchlistDisplay(const WatchlistRow& row, int column)
{
    switch (column) {
    case WatchlistModel::SymbolColumn:
        return row.symbol;
    case WatchlistModel::LastColumn:
        return watchlistPriceCell(row.last, row.symbol);
    case WatchlistModel::ChangeColumn:
        return row.hasQuote ? watchlistChangeText(row.change, row.symbol) : watchlistDash();
    case WatchlistModel::ChangePctColumn:
        if (!row.hasQuote)
            return watchlistDash();
        return QStringLiteral("%1%2%").arg(row.changePct > 0 ? QStringLiteral("+") : QString(),
                                           QString::number(row.changePct, 'f', 2));
    case WatchlistModel::OpenColumn:
        return watchlistPriceCell(row.open, row.symbol);
    case WatchlistModel::HighColumn:
        return watchlistPriceCell(row.high, row.symbol);
    case WatchlistModel::LowColumn:
        return watchlistPriceCell(row.low, row.symbol);
    case WatchlistModel::VolumeColumn:
        return !row.hasBars || row.volume < 0 ? watchlistDash() : dense::formatCount(row.volume);
    case WatchlistModel::DeltaColumn:
        if (!row.hasBars)
            return watchlistDash();
        // A delta of zero counts as positive here and reads +0.
        return (row.delta >= 0 ? QStringLiteral("+") : QString()) + dense::formatCount(row.delta);
    default:
        return {};
    }
}

// Raw numbers, so a sort does not compare formatted text. The symbol column yields an invalid
// variant, which tells the sorting proxy to fall back to the text. Rows still waiting for data
// sort as zero.
QVariant watchlistSortValue(const WatchlistRow& row, int column)
{
    switch (column) {
    case WatchlistModel::LastColumn: return row.last;
    case WatchlistModel::ChangeColumn: return row.change;
    case WatchlistModel::ChangePctColumn: return row.changePct;
    case WatchlistModel::OpenColumn: return row.open;
    case WatchlistModel::HighColumn: return row.high;
    case WatchlistModel::LowColumn: return row.low;
    case WatchlistModel::VolumeColumn: return row.volume;
    case WatchlistModel::DeltaColumn: return row.delta;
    default: return {};
    }
}

QVariant watchlistForeground(const WatchlistRow& row, int column)
{
    switch (column) {
    case WatchlistModel::ChangeColumn: return watchlistSignColor(row.change);
    case WatchlistModel::ChangePctColumn: return watchlistSignColor(row.changePct);
    case WatchlistModel::DeltaColumn: return watchlistSignColor(row.delta);
    default: return {};
    }
}

// Direction and start time travel in one signed number: a rise stamped at 5000 gives 5000, a fall
// gives -5000, and 0 means no flash. Only the last price and the two change columns flash.
QVariant watchlistFlash(const WatchlistRow& row, int column)
{
    if (column < WatchlistModel::LastColumn || column > WatchlistModel::ChangePctColumn || row.flashDirection == 0)
        return QVariant::fromValue<qint64>(0);
    return QVariant::fromValue<qint64>(row.flashDirection > 0 ? row.flashStartMs : -row.flashStartMs);
}

} // namespace

WatchlistModel::WatchlistModel(QObject* parent)
    : QAbstractTableModel(parent), flashTimer_(new QTimer(this)), clock_(depthClockMs)
{
    flashTimer_->setInterval(kFlashIntervalMs);
    connect(flashTimer_, &QTimer::timeout, this, &WatchlistModel::onFlashDecay);
}

WatchlistModel::~WatchlistModel() = default;

// An empty function brings back the depth clock, so clock_ can be called without a check. Flash
// stamps and their expiry both read it, and must do so for the ages to make sense.
void WatchlistModel::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(depthClockMs);
}

int WatchlistModel::rowForSymbol(const QString& symbol) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).symbol == symbol)
            return i;
    }
    return -1;
}

QStringList WatchlistModel::symbols() const
{
    QStringList list;
    list.reserve(rows_.size());
    for (const WatchlistRow& row : rows_)
        list.append(row.symbol);
    return list;
}

// The change fields of the passed rows are overwritten from their last price and previous close.
// The model reset also makes attached views drop their selection and current row.
void WatchlistModel::setRows(QList<WatchlistRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    for (WatchlistRow& row : rows_)
        recomputeWatchlistChange(row);
    endResetModel();
}

// Duplicates are not checked here; the caller asks rowForSymbol first. The new row holds nothing
// but its symbol, so its other cells show dashes.
void WatchlistModel::appendSymbol(const QString& symbol)
{
    const int at = int(rows_.size());
    beginInsertRows(QModelIndex(), at, at);
    rows_.append(WatchlistRow{symbol});
    endInsertRows();
}

void WatchlistModel::removeRowAt(int row)
{
    if (!validRow(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

// The first price of a row becomes its previous close if none is known: 100 gives a change of 0,
// and a following 101 gives +1 and +1 %. That first price still flashes upwards, because the old
// value was 0.
void WatchlistModel::setLastPrice(int row, double price)
{
    if (!validRow(row))
        return;
    WatchlistRow& target = rows_[row];
    const double old = target.last;
    // Prints repeat prices: one that shows what the row shows changes no cell.
    if (target.hasQuote && price == old)
        return;
    // Must come before the change is worked out, or the first price would be measured against a
    // close of zero.
    if (target.prevClose <= 0)
        target.prevClose = price;
    target.last = price;
    target.hasQuote = true;
    recomputeWatchlistChange(target);
    if (!(price == old)) {
        target.flashStartMs = clock_();
        target.flashDirection = price > old ? 1 : -1;
        // Starting a running QTimer restarts its interval; with prices coming faster than every 33
        // ms it would then never fire, and flashes would not expire.
        if (!flashTimer_->isActive())
            flashTimer_->start();
    }
    announce(row, LastColumn, ChangePctColumn,
             {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole, SortValueRole, FlashRole});
}

void WatchlistModel::setPrevClose(int row, double price)
{
    if (!validRow(row) || !(price > 0))
        return;
    WatchlistRow& target = rows_[row];
    if (price == target.prevClose)
        return;
    target.prevClose = price;
    recomputeWatchlistChange(target);
    announce(row, LastColumn, ChangePctColumn, {Qt::DisplayRole, Qt::ForegroundRole, SortValueRole});
}

void WatchlistModel::setBarStats(int row, double open, double high, double low, double volume, double delta)
{
    if (!validRow(row))
        return;
    WatchlistRow& target = rows_[row];
    // Asking hasBars first lets a first set of all zeros through, so that the volume cell changes
    // from a dash to 0.
    if (target.hasBars && target.open == open && target.high == high && target.low == low
        && target.volume == volume && target.delta == delta)
        return;
    target.open = open;
    target.high = high;
    target.low = low;
    target.volume = volume;
    target.delta = delta;
    target.hasBars = true;
    announce(row, OpenColumn, DeltaColumn, {Qt::DisplayRole, Qt::ForegroundRole, SortValueRole});
}

bool WatchlistModel::isFlashTimerActive() const
{
    return flashTimer_->isActive();
}

// A flash stamped at 1000 is still alive at 1297, aged 297 ms, and ends at 1330, aged 330 ms.
void WatchlistModel::onFlashDecay()
{
    const int64_t now = clock_();
    bool anyActive = false;
    for (int i = 0; i < rows_.size(); ++i) {
        WatchlistRow& row = rows_[i];
        if (row.flashDirection == 0)
            continue;
        if (now - row.flashStartMs < kFlashLifetimeMs) {
            anyActive = true;
        } else {
            row.flashDirection = 0;
            row.flashStartMs = 0;
        }
        // Announced on the ending tick as well, so the view repaints the cell once more without
        // its flash.
        announce(i, LastColumn, ChangePctColumn, {FlashRole});
    }
    // setLastPrice starts the timer again with the next price change.
    if (!anyActive)
        flashTimer_->stop();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int WatchlistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WatchlistModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// An invalid variant means the view uses its own default. The tint ignores the column and so
// covers the whole row.
QVariant WatchlistModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const WatchlistRow& row = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return watchlistDisplay(row, column);
    case Qt::FontRole: {
        if (column != SymbolColumn)
            return {};
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::TextAlignmentRole:
        return column == SymbolColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return watchlistRowTint(row);
    case Qt::ForegroundRole:
        return watchlistForeground(row, column);
    case SortValueRole:
        return watchlistSortValue(row, column);
    case FlashRole:
        return watchlistFlash(row, column);
    default:
        return {};
    }
}

QVariant WatchlistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    const QString title = QString::fromLatin1(kWatchlistHeaders.at(size_t(section)));
    if (section == LastColumn)
        return title;
    // The opening price, not the verb a button says.
    return section == OpenColumn ? translateKeyed(title, QStringLiteral("Open (opening price)")) : translate(title);
}

Qt::ItemFlags WatchlistModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void WatchlistModel::announce(int row, int firstColumn, int lastColumn, const QList<int>& roles)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn), roles);
}

} // namespace veltrane
