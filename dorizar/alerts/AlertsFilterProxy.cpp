/*
 * Narrows the alert rows to those whose symbol or note contains the typed text, ignoring case, and
 * orders the threshold column by value. Both work on the displayed text of the source model.
 */
#include "alerts/AlertsFilterProxy.h"

namespace veltrane {

namespace {
// These positions must match the column order of AlertsModel.
constexpr int kAlertsSymbolColumn = 0;
constexpr int kAlertsThresholdColumn = 2;
constexpr int kAlertsNoteColumn = 7;
} // namespace

void AlertsFilterProxy::setFilterText(const QString& text)
{
    filterText_ = text.trimmed();
    invalidateFilter();
}

bool AlertsFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // An empty filter, or one of blanks only after trimming, lets every row through.
    if (filterText_.isEmpty())
        return true;
    const QAbstractItemModel* model = sourceModel();
    const auto contains = [&](int column) {
        return model->index(sourceRow, column, sourceParent)
            .data(Qt::DisplayRole)
            .toString()
            .contains(filterText_, Qt::CaseInsensitive);
    };
    return contains(kAlertsSymbolColumn) || contains(kAlertsNoteColumn);
}

bool AlertsFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Book thresholds and 32nds are not numbers and sort together as 0.
    if (left.column() == kAlertsThresholdColumn && right.column() == kAlertsThresholdColumn)
        return left.data(Qt::DisplayRole).toString().toDouble() < right.data(Qt::DisplayRole).toString().toDouble();
    // Other columns keep Qt's own comparison of the sort role.
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace veltrane
