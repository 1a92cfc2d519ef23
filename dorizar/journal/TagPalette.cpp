/*
 * Names the tag colours, measures tag chips and paints them. Measuring and painting both go
 * through tagChipFont and tagShownName, so the width tagChipWidth gives matches what drawTagChip
 * paints for the same name and base font. drawTagChip works out the font and the rectangle and
 * hands them to drawTagChipIn, which expects a font that is already at chip size.
 */
#include "journal/TagPalette.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QPainter>

namespace veltrane {

namespace {

QFont tagChipFont(const QFont& baseFont)
{
    QFont font = baseFont;
    font.setPointSize(8);
    return font;
}

} // namespace

QString TagPalette::name(int index)
{
    static const char* const kNames[kJournalChipCount] = {"Green", "Red",    "Yellow", "Slate", "Sky",  "Indigo",
                                                          "Magenta", "Orange", "Teal", "Lime",  "Cyan", "Pink"};
    // An index outside the palette reads the fallback entry, so kNames is never read past its
    // ends.
    return QString::fromLatin1(kNames[isJournalChipIndex(index) ? index : kJournalChipFallback]);
}

QString tagShownName(const QString& name)
{
    return translateOrKeep(name);
}

int tagChipWidth(const QString& name, const QFont& baseFont)
{
    return QFontMetrics(tagChipFont(baseFont)).horizontalAdvance(tagShownName(name)) + 10;
}

int drawTagChip(QPainter& painter, int x, int y, int height, const JournalTag& tag, bool filled, const QFont& baseFont)
{
    const QFont font = tagChipFont(baseFont);
    // The same sum as in tagChipWidth; change both together, or laid-out chips and painted chips
    // drift apart.
    const int width = QFontMetrics(font).horizontalAdvance(tagShownName(tag.name)) + 10;
    drawTagChipIn(painter, QRect(x, y, width, height), tag, filled, font);
    return width;
}

void drawTagChipIn(QPainter& painter, const QRect& rect, const JournalTag& tag, bool filled, const QFont& chipFont)
{
    const QFont& font = chipFont;
    const QColor colour = TagPalette::color(tag.colorIndex);
    const UiPalette& palette = uiPalette();
    // Pairs with restore() below, so the caller's font, pen and antialiasing survive the chip.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect, filled ? colour : palette.raisedBackground);
    painter.setPen(filled ? palette.panelBackground : colour);
    drawText(painter, rect, Qt::AlignCenter, tagShownName(tag.name));
    painter.restore();
}

QFont tagChipFontOf(const QFont& baseFont)
{
    return tagChipFont(baseFont);
}

} // namespace veltrane
