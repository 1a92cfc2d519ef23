// The twelve tag colours by name (the tag editor lists them) and the one painter of a tag
// chip that every journal screen uses. The colours are the journal's chip palette; they
// do not follow the theme.
#pragma once

#include "journal/JournalChipPalette.h"
#include "journal/JournalRecords.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace veltrane {

struct TagPalette {
    static constexpr int count = kJournalChipCount;
    // An index outside 0..11 means Slate.
    static QColor color(int index) { return journalChipColor(index); }
    static QString name(int index);
};

// Paints one chip at (x, y) and returns its width: the name at 8 pt plus 10 px, filled
// in the tag colour, or the tag colour on the raised surface when not filled.
int drawTagChip(QPainter& painter, int x, int y, int height, const JournalTag& tag, bool filled, const QFont& baseFont);

// The chip font of a base font, and a chip painted into a rectangle already measured with it.
QFont tagChipFontOf(const QFont& baseFont);
void drawTagChipIn(QPainter& painter, const QRect& rect, const JournalTag& tag, bool filled, const QFont& chipFont);

// The name a chip shows: a seeded tag's in the language shown, a trader's own as typed.
QString tagShownName(const QString& name);

// The width drawTagChip gives the name.
int tagChipWidth(const QString& name, const QFont& baseFont);

} // namespace veltrane
