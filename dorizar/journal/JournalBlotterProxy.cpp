/*
 * Orders two rows by the same three rules on either of two paths, one reading the blotter model's
 * trades and one reading item roles from any other source: open state first, then symbols as text,
 * then numbers. A change to one path must be made in the other.
 */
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
    // The blotter's own model is compared on its trades directly: the same keys as its
    // roles, without a QVariant per comparison.
    if (const auto* model = qobject_cast<const JournalBlotterModel*>(left.model());
        model && right.model() == model && left.row() < model->trades.size() && right.row() < model->trades.size()) {
        const JournalTrade& a = model->trades.at(left.row());
        const JournalTrade& b = model->trades.at(right.row());
        // Qt swaps the arguments for a descending sort, so the answer is turned round too: with a
        // closed and b open it returns true, and the swap puts b on top.
        if (a.isOpen() != b.isOpen())
            return sortOrder() == Qt::DescendingOrder ? b.isOpen() : a.isOpen();
        // Must come before the numeric keys, which are 0.0 for every symbol.
        if (left.column() == BlotterSymbol)
            return QString::compare(a.symbol, b.symbol, Qt::CaseInsensitive) < 0;
        return model->numericSortKey(a, left.column()) < model->numericSortKey(b, left.column());
    }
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
