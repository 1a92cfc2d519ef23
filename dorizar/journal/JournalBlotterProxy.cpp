#include "journal/JournalBlotterProxy.h"

#include "journal/JournalBlotterModel.h"

namespace veltrane {

JournalBlotterProxy::JournalBlotterProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(SortKeyRole);
    setDynamicSortFilter(true);
}

bool JournalBlotterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const bool leftOpen = left.data(IsOpenRole).toBool();
    const bool rightOpen = right.data(IsOpenRole).toBool();
    if (leftOpen != rightOpen)
        return sortOrder() == Qt::DescendingOrder ? rightOpen : leftOpen;
    const QVariant leftKey = left.data(SortKeyRole);
    const QVariant rightKey = right.data(SortKeyRole);
    if (leftKey.typeId() == QMetaType::QString || rightKey.typeId() == QMetaType::QString)
        return QString::compare(leftKey.toString(), rightKey.toString(), Qt::CaseInsensitive) < 0;
    return leftKey.toDouble() < rightKey.toDouble();
}

} // namespace veltrane
