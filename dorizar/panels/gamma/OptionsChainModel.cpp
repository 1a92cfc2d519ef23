/*
 * Serves one workspace of chain rows to a table view as a read-only flat grid. setRows() swaps the
 * workspace and finds the row nearest the spot; from then on the view pulls cells through data(),
 * which takes a value from chainRawValue() and turns it into text by the column's kind. The column
 * table and the switch in chainRawValue() are two halves of one layout and are joined only by
 * column number. Raw values and the distance from the at-the-money row go out under roles of their
 * own, so that other code need not parse display text.
 */
#include "panels/gamma/OptionsChainModel.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QBrush>
#include <QColor>

#include <cmath>

namespace veltrane {

namespace {

enum class ChainCellKind { Count, Price, Iv, Greek3, Greek4 };

struct ChainColumnSpec {
    const char* header;
    bool translated;
    ChainCellKind kind;
};

// The position in this list is the column number, so a column moved here must also move in
// chainRawValue(), and the strike must stay at kStrikeColumn. The sides mirror each other: column
// c and column 18 - c hold the same quantity, as with 2 and 16 for the bids.
constexpr ChainColumnSpec kChainColumns[OptionsChainModel::kColumnCount] = {
    {"Volm", true, ChainCellKind::Count},    {"OI", false, ChainCellKind::Count},
    {"Bid", true, ChainCellKind::Price},     {"Ask", true, ChainCellKind::Price},
    {"IV", true, ChainCellKind::Iv},         {"Δ", false, ChainCellKind::Greek3},
    {"Γ", false, ChainCellKind::Greek4},     {"Θ", false, ChainCellKind::Greek3},
    {"V", false, ChainCellKind::Greek3},     {"Strike", false, ChainCellKind::Price},
    {"V", false, ChainCellKind::Greek3},     {"Θ", false, ChainCellKind::Greek3},
    {"Γ", false, ChainCellKind::Greek4},     {"Δ", false, ChainCellKind::Greek3},
    {"IV", true, ChainCellKind::Iv},         {"Ask", true, ChainCellKind::Price},
    {"Bid", true, ChainCellKind::Price},     {"OI", false, ChainCellKind::Count},
    {"Volm", false, ChainCellKind::Count},
};

// Counts come back as unsigned, everything else as double.
QVariant chainRawValue(const ChainRow& row, int column)
{
    switch (column) {
    case 0: return row.call_volume;
    case 1: return row.call_oi;
    case 2: return row.call_bid;
    case 3: return row.call_ask;
    case 4: return row.call_iv;
    case 5: return row.call_delta;
    case 6: return row.call_gamma;
    case 7: return row.call_theta;
    case 8: return row.call_vega;
    case 9: return row.strike;
    case 10: return row.put_vega;
    case 11: return row.put_theta;
    case 12: return row.put_gamma;
    case 13: return row.put_delta;
    case 14: return row.put_iv;
    case 15: return row.put_ask;
    case 16: return row.put_bid;
    case 17: return row.put_oi;
    case 18: return row.put_volume;
    default: return {};
    }
}

QString chainCellText(const QVariant& raw, ChainCellKind kind)
{
    switch (kind) {
    case ChainCellKind::Count: {
        // A count of 0 shows as a dash, which keeps empty contracts apart from traded ones at a
        // glance.
        const uint count = raw.toUInt();
        return count == 0 ? QStringLiteral("\u2014") : dense::formatCount(double(count));
    }
    case ChainCellKind::Price: return QString::number(raw.toDouble(), 'f', 2);
    // The value is printed as it stands, without a factor of 100: 23.46 becomes "23.5%".
    case ChainCellKind::Iv: return QString::number(raw.toDouble(), 'f', 1) + QLatin1Char('%');
    case ChainCellKind::Greek3: return QString::number(raw.toDouble(), 'f', 3);
    case ChainCellKind::Greek4: return QString::number(raw.toDouble(), 'f', 4);
    }
    return {};
}

} // namespace

OptionsChainModel::OptionsChainModel(QObject* parent) : QAbstractTableModel(parent) {}

OptionsChainModel::~OptionsChainModel() = default;

void OptionsChainModel::setRows(std::optional<OptionsChainV2Workspace> workspace)
{
    // The new workspace and its at-the-money row both change inside the reset, so a view never
    // pairs new rows with the old highlight.
    beginResetModel();
    workspace_ = std::move(workspace);
    atmRow_ = -1;
    // Without rows or a spot above 0 there is nothing to measure from, and atmRow_ stays -1.
    if (workspace_ && workspace_->rowCount() > 0 && workspace_->spot() > 0.0) {
        const double spot = workspace_->spot();
        double best = 0.0;
        for (quint64 i = 0; i < workspace_->rowCount(); ++i) {
            const double distance = std::abs(workspace_->rows()[i].strike - spot);
            // The comparison is strict, so a tie keeps the earlier row: strikes 95, 100 and 105
            // with the spot at 102.5 give distances 7.5, 2.5 and 2.5, and row 1 is kept.
            if (atmRow_ < 0 || distance < best) {
                atmRow_ = int(i);
                best = distance;
            }
        }
    }
    endResetModel();
}

int OptionsChainModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() || !workspace_ ? 0 : int(workspace_->rowCount());
}

int OptionsChainModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant OptionsChainModel::data(const QModelIndex& index, int role) const
{
    // rowCount() is 0 without a workspace, so an empty model returns here and the reads of
    // workspace_ below always have one.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= kColumnCount)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return chainCellText(chainRawValue(workspace_->rows()[index.row()], column), kChainColumns[column].kind);
    case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return index.row() == atmRow_ ? QVariant(QBrush(QColor(46, 40, 22))) : QVariant();
    case Qt::ForegroundRole: {
        const UiPalette& palette = uiPalette();
        if (column == kStrikeColumn)
            return palette.textPrimary;
        return column < kStrikeColumn ? palette.positive : palette.negative;
    }
    case kRawValueRole: return chainRawValue(workspace_->rows()[index.row()], column);
    // Signed distance in rows: with the at-the-money row at 12, row 10 gives -2. When no such row
    // is known every row gives 0, and atmRow() tells the two cases apart.
    case kAtmDistanceRole: return atmRow_ < 0 ? 0 : index.row() - atmRow_;
    default: return {};
    }
}

QVariant OptionsChainModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    const ChainColumnSpec& spec = kChainColumns[section];
    // The Greek letters in the headers are UTF-8, which a Latin-1 conversion would garble.
    const QString text = QString::fromUtf8(spec.header);
    return spec.translated ? translate(text) : text;
}

} // namespace veltrane
