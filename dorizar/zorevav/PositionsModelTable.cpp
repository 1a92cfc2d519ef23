// How the positions rows read as a table: texts, raw sort values, colours and flashes.
#include "zorevav/PositionsModel.h"
#include "ui/dense/DenseFormats.h"

#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QColor>
#include <QFont>

#include <cmath>

namespace veltrane {

namespace {

// One shared dash for cells with nothing to show: a row that was never marked, or one without P&L.
// The static is built on first use and returned by reference.
const QString& noValueText()
{
    static const QString dash = QStringLiteral("—");
    return dash;
}

// Kind 1 takes the C pattern and every other kind the P pattern, so the caller must rule out kind
// 0 first, as displayData does. A call on SPY with strike 450 reads "SPY 450C". Both values go in
// through one arg call, so a percent sign inside the symbol is not taken for a placeholder.
QString optionLabel(const PositionRow& row)
{
    const QString pattern = row.optionKind == 1 ? QStringLiteral("%1 %2C") : QStringLiteral("%1 %2P");
    return pattern.arg(row.symbol, QString::number(row.strike, 'f', 0));
}

QString quantityText(int32_t quantity)
{
    // Only the plus has to be added, since number() writes the minus itself: 3 gives "+3", -3
    // gives "-3" and 0 gives "0".
    return quantity > 0 ? QStringLiteral("+%1").arg(quantity) : QString::number(quantity);
}

// Zero, and NaN too because it fails both comparisons, falls through to the neutral secondary
// colour.
QColor signColour(double value)
{
    const UiPalette& palette = uiPalette();
    if (value > 0.0)
        return palette.positive;
    if (value < 0.0)
        return palette.negative;
    return palette.textSecondary;
}

QVariant boldFont()
{
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

QString pnlDollarText(double value)
{
    return dense::moneyText(value, {2, true});
}

QString pnlPercentText(double value)
{
    // The last percent sign has no digit after it, so arg leaves it as text: 12.5 becomes
    // "+12.50%".
    return QStringLiteral("%1%2%").arg(value > 0.0 ? QStringLiteral("+") : QString(),
                                       QString::number(value, 'f', 2));
}

int PositionsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: rows exist only under the invalid root index. Answering with the row
    // count for a valid parent would tell views that each cell has children of its own.
    return parent.isValid() ? 0 : int(rows_.size());
}

int PositionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags PositionsModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SymbolColumn: return translate(QStringLiteral("Symbol"));
    case QtyColumn: return translate(QStringLiteral("Qty"));
    case AvgPriceColumn: return translate(QStringLiteral("Avg Price"));
    case LastColumn: return QStringLiteral("Last");
    case PnlColumn: return translate(QStringLiteral("PnL"));
    case PnlPercentColumn: return translate(QStringLiteral("PnL %"));
    case DeltaColumn: return QStringLiteral("Δ");
    case GammaColumn: return QStringLiteral("Γ");
    case ThetaColumn: return QStringLiteral("Θ/d");
    default: return {};
    }
}

QVariant PositionsModel::data(const QModelIndex& index, int role) const
{
    // An index can outlive its row, for instance after a removal, so the bounds are checked before
    // at(), which requires a valid position.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size() || index.column() < 0
        || index.column() >= ColumnCount)
        return {};
    const PositionRow& row = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return displayData(row, column);
    case SortValueRole: return sortValue(row, column);
    case FlashRole: return flashValue(row, column);
    case Qt::ForegroundRole: return foreground(row, column);
    case Qt::FontRole:
        // An invalid QVariant leaves the view's own font in place for the other columns.
        return column == SymbolColumn || column == QtyColumn || column == PnlColumn ? boldFont() : QVariant();
    case Qt::TextAlignmentRole:
        return column == SymbolColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant PositionsModel::displayData(const PositionRow& row, int column) const
{
    switch (column) {
    case SymbolColumn: return row.optionKind == 0 ? row.symbol : optionLabel(row);
    case QtyColumn: return quantityText(row.quantity);
    case AvgPriceColumn: return formatPriceForSymbol(row.averagePrice, row.symbol);
    // A mark of 0 means never marked and shows the dash, while sortValue still returns 0 for it,
    // so such a row sorts below every row with a positive mark.
    case LastColumn: return row.mark > 0.0 ? formatPriceForSymbol(row.mark, row.symbol) : noValueText();
    case PnlColumn: return row.hasPnl ? pnlDollarText(row.openPnl) : noValueText();
    case PnlPercentColumn: return row.hasPnl ? pnlPercentText(row.openPnlPercent) : noValueText();
    case DeltaColumn: return QString::number(row.delta, 'f', 3);
    case GammaColumn: return QString::number(row.gamma, 'f', 4);
    case ThetaColumn: return QString::number(row.thetaPerDay, 'f', 2);
    default: return {};
    }
}

// Numbers, not the display texts, are what a sort has to compare: as text "10" comes before "9". A
// row without P&L yields an invalid value, which stays distinct from a real P&L of 0. The symbol
// column has no number and also returns an invalid value.
QVariant PositionsModel::sortValue(const PositionRow& row, int column) const
{
    switch (column) {
    case QtyColumn: return row.quantity;
    case AvgPriceColumn: return row.averagePrice;
    case LastColumn: return row.mark;
    case PnlColumn: return row.hasPnl ? QVariant(row.openPnl) : QVariant();
    case PnlPercentColumn: return row.hasPnl ? QVariant(row.openPnlPercent) : QVariant();
    case DeltaColumn: return row.delta;
    case GammaColumn: return row.gamma;
    case ThetaColumn: return row.thetaPerDay;
    default: return {};
    }
}

QVariant PositionsModel::foreground(const PositionRow& row, int column) const
{
    // This grey is fixed, whereas the signed columns ask the palette again at every call.
    static const QColor greekGrey(176, 176, 176);
    switch (column) {
    case QtyColumn: return signColour(row.quantity);
    case PnlColumn: return row.hasPnl ? signColour(row.openPnl) : uiPalette().textSecondary;
    case PnlPercentColumn: return row.hasPnl ? signColour(row.openPnlPercent) : uiPalette().textSecondary;
    case DeltaColumn: return signColour(row.delta);
    case GammaColumn:
    case ThetaColumn: return greekGrey;
    default: return {};
    }
}

// Packs start time and direction into one number: a start of 5000 reads 5000 for an up move and
// -5000 for a down move. Zero means no flash, and is also the answer for columns outside the list.
// fromValue pins the type to qint64 in all cases, so a reader can rely on it.
QVariant PositionsModel::flashValue(const PositionRow& row, int column) const
{
    const bool flashes = column == QtyColumn || column == LastColumn || column == PnlColumn
                         || column == PnlPercentColumn || column == DeltaColumn;
    if (!flashes || row.flashDirection == 0)
        return QVariant::fromValue<qint64>(0);
    return QVariant::fromValue<qint64>(row.flashDirection > 0 ? row.flashStartMs : -row.flashStartMs);
}

} // namespace veltrane
