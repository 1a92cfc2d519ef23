// Paints a trade's tags as filled chips in the blotter's TAGS column, as many as fit, then "…".
#pragma once

#include "journal/BlotterCellCache.h"

#include <QStyledItemDelegate>

namespace veltrane {

class TagChipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable BlotterCellCache cache_;
};

} // namespace veltrane
