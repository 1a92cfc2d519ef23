#include "journal/JournalBlotterView.h"

#include "journal/BlotterCellCache.h"
#include "ui/dense/DenseKit.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace veltrane {

namespace {

// The stock cell drawing, kept per look of a cell: most of a paint is laying out the same texts.
class JournalBlotterCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        cache_.paint(painter, cell, {},
                     [&](QPainter* target) { style->drawControl(QStyle::CE_ItemViewItem, &cell, target, widget); });
    }

private:
    mutable BlotterCellCache cache_;
};

} // namespace

JournalBlotterView::JournalBlotterView(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new JournalBlotterCellDelegate(this));
}

void JournalBlotterView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!model() || model()->rowCount(rootIndex()) != 0)
        return;
    QPainter painter(viewport());
    dense::drawEmptyState(painter, viewport()->rect(), QString::fromUtf8(kBlotterEmptyNotice));
}

} // namespace veltrane
