#pragma once

#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace veltrane {

// The captions of the panels a duza opens, upper-case English, in opening order; the
// first-launch chooser shows them as the duza's preview. Empty for any other id.
QStringList duzaTileLabels(const QString& duzaId);

struct DuzaTileChip {
    QRect rect;
    QString text;
    bool overflow = false;
};

// Chips from (left, top) inside `card`: 20 high, text width + 14 wide, 5 apart; a chip
// that would pass card.right() - 12 starts a new line 24 lower, and no line starts below
// card.bottom() - 32. Captions left over go into a "+N" chip on the last line, dropping
// placed chips until it fits.
QList<DuzaTileChip> layoutDuzaTileChips(const QStringList& captions, const QFontMetrics& metrics, const QRect& card,
                                        int left, int top);

} // namespace veltrane
