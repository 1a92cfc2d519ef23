// The tape's size and side filter.
#pragma once

#include <QSortFilterProxyModel>

namespace veltrane {

class TapeFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int minSize = 0;
    int sideFilter = 0; // 0 all, 1 buy only, 2 sell only

    // Re-runs the filter after minSize or sideFilter changed.
    void refilter() { invalidate(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

} // namespace veltrane
