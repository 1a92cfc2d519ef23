/*
 * Compares the size that the source model reports for column 0 of each row with the minimum,
 * keeping rows equal to it, and refilters when that minimum changes.
 */
#include "profiles/MinSizeFilterProxy.h"

#include "profiles/TimeSalesModel.h"

namespace veltrane {

void MinSizeFilterProxy::setMinSize(int minSize)
{
    if (minSize == minSize_)
        return;
    minSize_ = minSize;
    invalidateFilter();
}

bool MinSizeFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (minSize_ <= 0)
        return true;
    const QModelIndex cell = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(cell, TimeSalesModel::SizeRole).toDouble() >= minSize_;
}

} // namespace veltrane
