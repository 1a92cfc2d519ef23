#pragma once

// The preview of a duza in the welcome chooser: how many panels it opens and one chip per
// panel caption, wrapped over the lines that fit, with a "+N" chip for the rest.

#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace veltrane {

struct DuzaTileChip {
    QRect rect;
    QString text;
    bool overflow = false;
};

// Chips from (left, top) inside `card`: 20 high, text width + 14 wide, 5 apart; a chip
// that would pass card.right() - 12 starts a new line 24 lower, and no line starts below
// card.bottom() - 32. Captions left over go into a "+N" chip on the last line, dropping
// placed chips until it fits.
inline QList<DuzaTileChip> layoutDuzaTileChips(const QStringList& captions, const QFontMetrics& metrics,
                                               const QRect& card, int left, int top)
{
    constexpr int kChipPad = 14;
    constexpr int kChipHeight = 20;
    constexpr int kChipGap = 5;
    constexpr int kLineStep = 24;
    constexpr int kOverflowGap = 6;
    const int rightLimit = card.right() - 12;
    const int lastLineTop = card.bottom() - 32;
    QList<DuzaTileChip> chips;
    int x = left;
    int y = top;
    for (const QString& caption : captions) {
        const int w = metrics.horizontalAdvance(caption) + kChipPad;
        if (x + w > rightLimit && x != left) {
            x = left;
            y += kLineStep;
        }
        if (y > lastLineTop)
            break;
        chips.append({QRect(x, y, w, kChipHeight), caption, false});
        x += w + kChipGap;
    }
    int rest = int(captions.size() - chips.size());
    while (rest > 0 && !chips.isEmpty()) {
        const QString text = QStringLiteral("+%1").arg(rest);
        const QRect last = chips.last().rect;
        const QRect overflow(last.right() + 1 + kOverflowGap, last.top(), metrics.horizontalAdvance(text) + kChipPad,
                             kChipHeight);
        if (overflow.right() + 1 <= rightLimit) {
            chips.append({overflow, text, true});
            break;
        }
        chips.removeLast();
        ++rest;
    }
    return chips;
}

class DuzaTilesPreview : public QWidget {
public:
    explicit DuzaTilesPreview(QWidget* parent = nullptr) : QWidget(parent) { setMinimumSize(360, 140); }

    void setCaptions(QStringList captions)
    {
        captions_ = std::move(captions);
        update();
    }
    const QStringList& captions() const { return captions_; }

    // "%1 PANELS OPEN" with the count; empty for a duza without captions.
    QString headline() const
    {
        if (captions_.isEmpty())
            return {};
        return translate(QStringLiteral("%1 PANELS OPEN")).arg(captions_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const UiPalette& palette = uiPalette();
        painter.fillRect(rect(), palette.raisedBackground);
        if (captions_.isEmpty())
            return;
        constexpr int kLeft = 14;
        constexpr int kTop = 10;
        QFont font = panelFont(8, 600);
        painter.setFont(font);
        painter.setPen(palette.textMuted);
        painter.drawText(QRect(kLeft, kTop, width() - 2 * kLeft, 14), Qt::AlignLeft | Qt::AlignVCenter, headline());
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        painter.setFont(font);
        const QList<DuzaTileChip> chips =
            layoutDuzaTileChips(captions_, QFontMetrics(font), rect(), kLeft, kTop + 16);
        for (const DuzaTileChip& chip : chips) {
            painter.setPen(chip.overflow ? palette.border : palette.accentDeep);
            painter.setBrush(chip.overflow ? palette.raisedBackground : palette.insetBackground);
            painter.drawRect(chip.rect.adjusted(0, 0, -1, -1));
            painter.setPen(chip.overflow ? palette.textMuted : palette.textPrimary);
            painter.drawText(chip.rect, Qt::AlignCenter, chip.text);
        }
    }

private:
    QStringList captions_;
};

} // namespace veltrane
