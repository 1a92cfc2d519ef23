/*
 * Serves a flat, read-only table of scan rows to Qt views. setRows swaps the whole vector inside a
 * model reset, and data then answers each role from the row it finds: formatted text for display,
 * raw values for sorting, and colour, font and alignment for looks. The column numbers 0 to 5 tie
 * the switches together, so a moved or added column has to change in each of them and in the
 * header.
 */
#include "panels/framework/ScannerModel.h"

#include "ui/Translate.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr int kScannerColumnCount = 6;
const QColor kScannerGrey(144, 144, 154);
const QColor kScannerUp(59, 130, 246);
const QColor kScannerDown(239, 68, 68);

// QString::number supplies the minus sign, so only the plus is added here: 1.5 gives "+1.50%",
// -1.5 gives "-1.50%" and 0 gives "+0.00%".
QString scannerSignedPercentText(double value)
{
    return QStringLiteral("%1%2%").arg(value >= 0 ? QStringLiteral("+") : QString(), QString::number(value, 'f', 2));
}

QBrush scannerSignBrush(double value)
{
    return QBrush(value >= 0 ? kScannerUp : kScannerDown);
}

QString scannerDisplayText(const ScannerRow& row, int column)
{
    switch (column) {
    case 0:
        return row.symbol;
    case 1:
        return translateOrKeep(row.sector);
    case 2:
        // Prices above 100 take two decimals and the rest four: 250.5 reads "250.50", while 100
        // itself reads "100.0000".
        return QString::number(row.last, 'f', row.last > 100 ? 2 : 4);
    case 3:
        return scannerSignedPercentText(row.changePct);
    case 4:
        return scannerVolumeText(row.volume);
    case 5:
        return std::isnan(row.gapPct) ? QString::fromUtf8("—") : scannerSignedPercentText(row.gapPct);
    default:
        return {};
    }
}

// Numbers go out as doubles, so 9 sorts below 10, which their texts would not do. The sector goes
// out as the raw name, so its order need not follow the translated text on display.
QVariant scannerSortValue(const ScannerRow& row, int column)
{
    switch (column) {
    case 0:
        return row.symbol;
    case 1:
        return row.sector;
    case 2:
        return row.last;
    case 3:
        return row.changePct;
    case 4:
        return row.volume;
    case 5:
        // Rows without a gap sort below every gap.
        return std::isnan(row.gapPct) ? -std::numeric_limits<double>::infinity() : row.gapPct;
    default:
        return {};
    }
}

QVariant scannerForeground(const ScannerRow& row, int column)
{
    switch (column) {
    case 1:
        return QBrush(kScannerGrey);
    case 3:
        return scannerSignBrush(row.changePct);
    case 5:
        return std::isnan(row.gapPct) ? QBrush(kScannerGrey) : scannerSignBrush(row.gapPct);
    default:
        return {};
    }
}

} // namespace

// The unit is picked before rounding: 1,500 gives "1.5K" and 2,340,000 gives "2.3M", but 999,999
// gives "1000.0K" and not "1.0M".
QString scannerVolumeText(double volume)
{
    if (volume >= 1e9)
        return QStringLiteral("%1B").arg(QString::number(volume / 1e9, 'f', 2));
    if (volume >= 1e6)
        return QStringLiteral("%1M").arg(QString::number(volume / 1e6, 'f', 1));
    if (volume >= 1000)
        return QStringLiteral("%1K").arg(QString::number(volume / 1000, 'f', 1));
    return QString::number(volume, 'f', 0);
}

ScannerModel::~ScannerModel() = default;

void ScannerModel::setRows(std::vector<ScannerRow> rows)
{
    // rows_ may change only between these two calls; otherwise views and proxies would keep
    // indexes into rows that are gone.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ScannerModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ScannerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kScannerColumnCount;
}

QVariant ScannerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() >= kScannerColumnCount)
        return {};
    const ScannerRow& row = rows_[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return scannerDisplayText(row, column);
    case kScannerSortRole:
        return scannerSortValue(row, column);
    case Qt::ForegroundRole:
        return scannerForeground(row, column);
    case Qt::FontRole:
        if (column == 0) {
            QFont bold;
            bold.setWeight(QFont::Bold);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Column 1 is the sector and columns 2 to 5 are numbers; the symbol keeps the view's
        // default alignment.
        if (column == 1)
            return int(Qt::AlignCenter);
        if (column >= 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ScannerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return translate(QStringLiteral("Sym"));
    case 1:
        return translate(QStringLiteral("Sector"));
    case 2:
        return translate(QStringLiteral("Last"));
    case 3:
        return translate(QStringLiteral("Chg%"));
    case 4:
        return translate(QStringLiteral("Vol"));
    case 5:
        return translate(QStringLiteral("Gap%"));
    default:
        return {};
    }
}

Qt::ItemFlags ScannerModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace veltrane
