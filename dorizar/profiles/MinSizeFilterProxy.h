// Hides tape prints below a minimum size; the raw size decides, so a 0.4 print is hidden
// by a minimum of 1.
#pragma once

#include <QSortFilterProxyModel>

namespace veltrane {

class MinSizeFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int minSize() const { return minSize_; }
    // 0 or less shows every print; the filter re-runs only when the value changes.
    void setMinSize(int minSize);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int minSize_ = 0;
};

} // namespace veltrane
