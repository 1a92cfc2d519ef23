/*
 * Resolves the cell's tag ids against the store, builds a byte key from what the chips look like,
 * and hands the cache that key with a function that draws the cell. The drawing puts the chips
 * over the standard item painting, so whatever changes the chips' look has to go into the key as
 * well.
 */
#include "journal/TagChipDelegate.h"

#include "journal/JournalBlotterModel.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// Copies the value's raw bytes, so it suits plain values such as the int and QRgb passed here, not
// types that hold pointers.
template <typename T>
void tagChipKeyAppend(QByteArray& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace

void TagChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QList<int> tagIds = index.data(TagIdsRole).value<QList<int>>();
    const QList<JournalTag>& tags = TradeStore::instance().tags();
    QList<const JournalTag*> shown;
    shown.reserve(tagIds.size());
    // An id the store no longer knows is dropped, leaving neither a chip nor a gap.
    for (const int tagId : tagIds) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const JournalTag& t) { return t.id == tagId; });
        if (tag != tags.end())
            shown.append(&*tag);
    }

    // The chips' look: each shown tag's name and colour and the palette they are drawn in.
    QByteArray key;
    const UiPalette& palette = uiPalette();
    for (const QColor& colour : {palette.textMuted, palette.panelBackground, palette.raisedBackground})
        tagChipKeyAppend(key, colour.rgba());
    for (const JournalTag* tag : shown) {
        tagChipKeyAppend(key, TagPalette::color(tag->colorIndex).rgba());
        // The length goes before the characters, so the end of one name and the start of the next
        // tag cannot be read two ways.
        tagChipKeyAppend(key, int(tag->name.size()));
        key.append(reinterpret_cast<const char*>(tag->name.constData()), tag->name.size() * int(sizeof(QChar)));
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);

    cache_.paint(painter, cell, key, [&](QPainter* target) {
        QStyledItemDelegate::paint(target, option, index);
        if (shown.isEmpty())
            return;
        const QRect rect = option.rect;
        const int height = rect.height() - 4;
        const int top = rect.top() + 2;
        int x = rect.left() + 4;
        target->save();
        target->setClipRect(rect);
        for (const JournalTag* tag : shown) {
            // Tested before each chip: in a cell from 0 to 99, a chip due at x = 91 or later gives
            // way to the ellipsis, while one that starts earlier may be cut by the clip.
            if (x >= rect.right() - 8) {
                target->setPen(palette.textMuted);
                drawText(*target, QRect(x, rect.top(), rect.right() - x + 1, rect.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("…"));
                break;
            }
            x += drawTagChip(*target, x, top, height, *tag, true, option.font) + 3;
        }
        target->restore();
    });
}

} // namespace veltrane
