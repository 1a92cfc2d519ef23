#include "journal/TagChipDelegate.h"

#include "journal/JournalBlotterModel.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

void TagChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QList<int> tagIds = index.data(TagIdsRole).value<QList<int>>();
    if (tagIds.isEmpty())
        return;
    const QRect cell = option.rect;
    const QList<JournalTag>& tags = TradeStore::instance().tags();
    const int height = cell.height() - 4;
    const int top = cell.top() + 2;
    int x = cell.left() + 4;
    painter->save();
    painter->setClipRect(cell);
    for (const int tagId : tagIds) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const JournalTag& t) { return t.id == tagId; });
        if (tag == tags.end())
            continue;
        if (x >= cell.right() - 8) {
            painter->setPen(uiPalette().textMuted);
            painter->drawText(QRect(x, cell.top(), cell.right() - x + 1, cell.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("…"));
            break;
        }
        x += drawTagChip(*painter, x, top, height, *tag, true, option.font) + 3;
    }
    painter->restore();
}

} // namespace veltrane
