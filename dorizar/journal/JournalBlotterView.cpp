#include "journal/JournalBlotterView.h"

#include "journal/BlotterCellCache.h"
#include "ui/dense/DenseKit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>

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

void JournalBlotterView::fitColumnsToCells(const QList<int>& columns, int rows)
{
    fittedColumns_ = columns;
    fittedRows_ = rows;
    if (QAbstractItemModel* source = model()) {
        connect(source, &QAbstractItemModel::modelReset, this, &JournalBlotterView::fitCells);
        connect(source, &QAbstractItemModel::rowsInserted, this, &JournalBlotterView::fitCells);
        connect(source, &QAbstractItemModel::dataChanged, this, &JournalBlotterView::fitCells);
        connect(source, &QAbstractItemModel::layoutChanged, this, &JournalBlotterView::fitCells);
    }
    fitCells();
}

void JournalBlotterView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // A style sheet brings its font and its item padding when the view is polished, often
    // after the rows were measured.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCells();
}

void JournalBlotterView::fitCells()
{
    const QAbstractItemModel* source = model();
    if (fitting_ || !source || fittedColumns_.isEmpty())
        return;
    fitting_ = true;
    // The font and the padding the cells are painted with.
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = std::min(source->rowCount(rootIndex()), fittedRows_);
    for (const int column : std::as_const(fittedColumns_)) {
        int widest = 0;
        int around = -1;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex cell = source->index(row, column, rootIndex());
            QFont font = option.font;
            if (const QVariant own = cell.data(Qt::FontRole); own.isValid())
                font = font.resolve(own.value<QFont>());
            const int text = QFontMetrics(font).horizontalAdvance(cell.data().toString());
            // The room around the text (the item's padding and the text's margins) is the
            // style's, the same for every cell of the column: asked of one.
            if (around < 0) {
                const QAbstractItemDelegate* delegate = itemDelegateForIndex(cell);
                around = delegate ? std::max(0, delegate->sizeHint(option, cell).width() - text) : 0;
            }
            widest = std::max(widest, text);
        }
        const int needed = rows > 0 ? widest + around : 0;
        if (needed > columnWidth(column))
            setColumnWidth(column, needed);
    }
    fitting_ = false;
}

} // namespace veltrane
