/*
 * Lays the store's tags out as rows of chips, paints them and reports a press on one by its tag
 * id. relayout fills the slots that both painting and hit testing read, and runs on show, on
 * resize and at the start of each paint, so a press is tested against the last layout made. The
 * active ids only decide how a chip is drawn.
 */
#include "journal/TagChipWall.h"

#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

QString tagWallCaption(int kind)
{
    switch (kind) {
    case 0:
        return translate(QStringLiteral("SETUPS"));
    case 1:
        return translate(QStringLiteral("MISTAKES"));
    case 2:
        return translate(QStringLiteral("EMOTIONS"));
    case 3:
        return translate(QStringLiteral("CONTEXT"));
    default:
        // An unknown kind gets an empty caption, yet relayout still reserves its row.
        return {};
    }
}

} // namespace

TagChipWall::TagChipWall(bool grouped, QWidget* parent)
    : QWidget(parent)
    , grouped(grouped)
{
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TagChipWall::setActiveTags(const QList<int>& tagIds)
{
    activeTagIds = tagIds;
    update();
}

// Rebuilds the slots from nothing, with x and y as the corner of the next chip. Rows are 20 pixels
// apart: 16 for the chip and 4 for the gap.
void TagChipWall::relayout()
{
    chips.clear();
    groupCaptions.clear();
    const int w = std::max(width(), 60);
    int x = 4;
    int y = 4;
    int previousKind = -1;
    const QFontMetrics metrics(tagChipFontOf(font()));
    for (const JournalTag& tag : TradeStore::instance().tags()) {
        // A caption starts wherever the kind differs from the previous tag's, so each kind gets a
        // single caption only if the store lists its tags together. With one row per group,
        // captions sit at y = 4 and 36 and their chips at 16 and 48.
        if (grouped && tag.kind != previousKind) {
            if (previousKind != -1)
                y += 20;
            groupCaptions.append({QRect(4, y, w - 8, 11), tagWallCaption(tag.kind)});
            x = 4;
            previousKind = tag.kind;
            y += 12;
        }
        const int chipWidth = metrics.horizontalAdvance(tagShownName(tag.name)) + 10;
        // At a width of 200, a 60-pixel chip at x = 140 would end at 200, past 196, and wraps. The
        // test on x keeps a chip wider than the wall on the row it starts instead of leaving an
        // empty one above it.
        if (x + chipWidth > w - 4 && x > 4) {
            x = 4;
            y += 20;
        }
        chips.append({QRect(x, y, chipWidth, 16), tag.id});
        x += chipWidth + 4;
    }
    const int height = y + 20;
    // paintEvent calls this too, so the geometry is touched only when the height changes;
    // otherwise every paint could ask for another layout.
    if (height != minimumHeight()) {
        setMinimumHeight(height);
        setMaximumHeight(height);
        updateGeometry();
    }
}

void TagChipWall::paintEvent(QPaintEvent*)
{
    relayout();
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), palette.appBackground);
    QFont captionFont = painter.font();
    captionFont.setPointSize(7);
    painter.setFont(captionFont);
    painter.setPen(palette.textDim);
    for (const GroupCaption& caption : groupCaptions)
        drawText(painter, caption.rect, Qt::AlignLeft | Qt::AlignVCenter, caption.text);
    // The slots were measured with the chip font just now; paint into them.
    const QList<JournalTag>& tags = TradeStore::instance().tags();
    const QFont chipFont = tagChipFontOf(font());
    for (const TagChipSlot& slot : chips) {
        // Slots keep only the id, so name and colour are looked up at paint time.
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const JournalTag& t) { return t.id == slot.tagId; });
        if (tag == tags.end())
            continue;
        drawTagChipIn(painter, slot.rect, *tag, activeTagIds.contains(slot.tagId), chipFont);
    }
    if (chips.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette.textDim);
        drawText(painter, rect(), Qt::AlignCenter, translate(QString::fromUtf8("no tags — Manage Tags… to add")));
    }
}

void TagChipWall::mousePressEvent(QMouseEvent* event)
{
    for (const TagChipSlot& slot : chips) {
        if (slot.rect.contains(event->position().toPoint())) {
            emit tagToggled(slot.tagId);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TagChipWall::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TagChipWall::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
}

} // namespace veltrane
