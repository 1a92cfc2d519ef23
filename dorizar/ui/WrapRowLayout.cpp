#include "ui/WrapRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace veltrane {

WrapRowLayout::WrapRowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing)
{
}

WrapRowLayout::~WrapRowLayout()
{
    qDeleteAll(items_);
}

void WrapRowLayout::setRightAlignLast(bool on)
{
    rightAlignLast_ = on;
    invalidate();
}

void WrapRowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

QLayoutItem* WrapRowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrapRowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int WrapRowLayout::count() const
{
    return int(items_.size());
}

Qt::Orientations WrapRowLayout::expandingDirections() const
{
    return {};
}

bool WrapRowLayout::hasHeightForWidth() const
{
    return true;
}

int WrapRowLayout::heightForWidth(int width) const
{
    return layoutRows(QRect(0, 0, width, 0), false);
}

QSize WrapRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (visible > 0 ? horizontalSpacing_ : 0);
        height = std::max(height, hint.height());
        ++visible;
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrapRowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    layoutRows(rect, true);
}

int WrapRowLayout::layoutRows(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    const auto lastVisible = std::find_if(items_.crbegin(), items_.crend(),
                                          [](const QLayoutItem* item) { return !item->isEmpty(); });
    const QLayoutItem* last = lastVisible == items_.crend() ? nullptr : *lastVisible;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + verticalSpacing_;
            rowHeight = 0;
        }
        if (rightAlignLast_ && item == last)
            x = std::max(x, area.right() - hint.width() + 1);
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + horizontalSpacing_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y - area.y() + rowHeight + margins.top() + margins.bottom();
}

} // namespace veltrane
