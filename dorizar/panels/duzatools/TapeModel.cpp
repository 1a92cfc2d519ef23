/*
 * Serves the tape's rows to Qt views as a flat four-column table: time, price, size and side. New
 * rows enter at the front and the oldest drop off the back, each change wrapped in the matching
 * begin and end calls so that views and proxies stay in step. Display text is formatted on request
 * from the raw values in rows_, which Qt::UserRole hands out for filtering.
 */
#include "panels/duzatools/TapeModel.h"

#include "marketdata/CompactNumber.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QColor>

namespace veltrane {

TapeModel::TapeModel(QObject* parent) : QAbstractTableModel(parent) {}

void TapeModel::prependRow(const TapeRow& row)
{
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.push_front(row);
    endInsertRows();
    // The trim is announced as a removal of its own after the insertion has ended. At the limit,
    // the insertion makes 501 rows and row 500, the last, is then removed.
    if (int(rows_.size()) > kMaxRows) {
        beginRemoveRows(QModelIndex(), kMaxRows, int(rows_.size()) - 1);
        rows_.resize(kMaxRows);
        endRemoveRows();
    }
}

void TapeModel::clearRows()
{
    // Skips the reset when there is nothing to clear, since a reset makes views drop their
    // selection and scroll state.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int TapeModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell is asked for children, and a flat table has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TapeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TapeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const TapeRow& row = rows_[std::size_t(index.row())];
    const int column = index.column();
    const UiPalette& p = uiPalette();
    const QColor sideColor = row.isBuy ? p.positive : p.negative;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return toDisplayTime(row.time).toString(QStringLiteral("HH:mm:ss.zzz"));
        case 1: return formatPriceForSymbol(row.price, row.symbol);
        case 2: return formatCompactNumber(row.size);
        case 3: return translate(row.isBuy ? QStringLiteral("BUY") : QStringLiteral("SELL"));
        default: return {};
        }
    case Qt::ForegroundRole:
        switch (column) {
        case 0:
        case 2: return p.textSecondary;
        case 1:
        case 3: return sideColor;
        default: return {};
        }
    case Qt::TextAlignmentRole:
        switch (column) {
        case 0:
        case 3: return int(Qt::AlignCenter);
        case 1:
        case 2: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return {};
        }
    case Qt::UserRole:
        // What the filter reads: the size, and the side whatever the language shows.
        return column == 2 ? QVariant(row.size) : column == 3 ? QVariant(row.isBuy) : QVariant();
    default:
        return {};
    }
}

QVariant TapeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return translate(QStringLiteral("Time (%1)")).arg(displayZoneName());
    case 1: return translate(QStringLiteral("Price"));
    case 2: return translate(QStringLiteral("Size"));
    case 3: return translate(QStringLiteral("Side"));
    default: return {};
    }
}

} // namespace veltrane
