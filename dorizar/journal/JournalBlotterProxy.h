// Sorts the blotter on its sort-key role and keeps open trips above closed trades in
// either direction. It does not filter: the store query does.
#pragma once

#include <QSortFilterProxyModel>

namespace veltrane {

class JournalBlotterProxy : public QSortFilterProxyModel {
public:
    explicit JournalBlotterProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace veltrane
