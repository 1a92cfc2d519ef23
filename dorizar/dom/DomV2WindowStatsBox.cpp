// The session statistics box painted on the ladder: as a box at the ladder's left or a
// strip across the window, laid out by DomStatsBox.
#include "dom/DomV2Window.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

// Builds the statistics afresh for each paint, has DomStatsBox lay them out in the room the ladder
// leaves, and draws the result as a box or a strip. Layout and drawing measure text with the same
// fonts, so the widths reserved match the widths drawn. Nothing is painted while the placement is
// 0 or zorevavEnabled() is false.
void DomV2Window::paintStatsBox(QPainter& painter)
{
    if (!trading_.zorevavEnabled() || settings_.statsBoxPlacement == 0)
        return;
    DomStatsBoxContent box = statsBoxContent();
    const DomStatsInks ink = domStatsInks();
    const SkFont labelFont = makeMonoSkFont(9, false);
    const SkFont valueFont = makeMonoSkFont(10, true);
    const SkFont titleFont = makeMonoSkFont(9, true);
    const SkFont noteFont = makeMonoSkFont(9, false);
    // Returns references to the fonts above, so the lambda must not outlive this call. Note leaves
    // the switch and meets the final return, which gives every value a font.
    const auto fontOf = [&](DomStatsFont font) -> const SkFont& {
        switch (font) {
        case DomStatsFont::Label:
            return labelFont;
        case DomStatsFont::Value:
            return valueFont;
        case DomStatsFont::Title:
            return titleFont;
        case DomStatsFont::Note:
            break;
        }
        return noteFont;
    };
    const DomStatsBox::Measure measure = [&](const QString& text, DomStatsFont font) {
        return textImages_.shapedAdvance(text, fontOf(font));
    };
    // The 12 taken off the width leaves 6 pixels on either side of the box, which starts at x = 6.
    // The height is what lies between the top of the rows and the footer, less 2. A strip may use
    // the full width.
    DomStatsBoxRoom room;
    room.width = surface_.width - 12;
    room.height = surface_.height - kDomFooterHeight - grid_.rowsTop() - 2;
    room.stripWidth = surface_.width;
    const DomStatsBoxLayout layout = DomStatsBox::layOut(box, settings_.statsBoxPlacement, room, measure);
    const int rows = int(box.rows.size());
    constexpr double kPitch = DomStatsBox::kPitch;
    constexpr double kGap = DomStatsBox::kGap;

    // From here on the layout's placement counts, not the setting's: 1 is the box, 2 the strip at
    // the top, and anything else the strip at the bottom.
    if (layout.placement == 1) {
        const double y0 = grid_.rowsTop() + 1;
        const double boxW = layout.boxWidth;
        painter.save();
        // Keeps the one-pixel border crisp; save() and restore() confine this and the pen to the
        // frame.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(6, y0, boxW, layout.boxHeight), argbColor(DomPalette::headerBg));
        painter.setPen(QPen(argbColor(DomPalette::border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(6, y0, boxW, layout.boxHeight));
        painter.restore();
        textImages_.drawShaped(painter, box.title, 13, y0 + 11, titleFont, DomPalette::accent);
        painter.fillRect(QRectF(7, y0 + 15, boxW - 2, 1), argbColor(DomPalette::border));
        for (int i = 0; i < rows; ++i) {
            const double baseline = y0 + 28 + kPitch * i;
            textImages_.drawShaped(painter, box.rows[i].label, 13, baseline, labelFont, ink.secondary);
            const double w = textImages_.shapedAdvance(box.rows[i].value, valueFont);
            // Right-aligns the value 7 pixels inside the border, matching the labels' inset on the
            // left. With boxW 150 and w 40 it runs from 109 to 149, and the border is at 156.
            textImages_.drawShaped(painter, box.rows[i].value, boxW - 1 - w, baseline, valueFont, box.rows[i].color);
        }
        // Notes continue at the row pitch straight after the last row; a null session note takes
        // up no line.
        double noteY = y0 + 28 + kPitch * rows;
        if (!layout.sessionNote.isNull()) {
            textImages_.drawShaped(painter, layout.sessionNote, 13, noteY, noteFont, ink.muted);
            noteY += kPitch;
        }
        for (const QString& note : std::as_const(box.edgeNotes)) {
            textImages_.drawShaped(painter, note, 13, noteY, noteFont, ink.muted);
            noteY += kPitch;
        }
        return;
    }

    const bool top = layout.placement == 2;
    const double y = top ? grid_.rowsTop() : surface_.height - kDomFooterHeight - DomStatsBox::kStripHeight;
    painter.fillRect(QRectF(0, y, surface_.width, DomStatsBox::kStripHeight), argbColor(DomPalette::headerBg));
    // The rule sits on the edge facing the rows: the strip's last pixel line at the top, its first
    // at the bottom.
    painter.fillRect(QRectF(0, top ? y + DomStatsBox::kStripHeight - 1 : y, surface_.width, 1),
                     argbColor(DomPalette::border));
    // The strip has room for one session note and takes the last in the list; an empty list gives
    // a null string, which is skipped below.
    const QString shortest = box.sessionNotes.isEmpty() ? QString() : box.sessionNotes.last();
    const int shown = layout.stripRows;
    const double baseline = y + 13;
    double cursor = 7;
    textImages_.drawShaped(painter, box.title, cursor, baseline, titleFont, DomPalette::accent);
    cursor += layout.titleWidth;
    // Only the rows the layout found room for are drawn. Each item adds its gap in front of
    // itself, so none trails after the last one.
    for (int i = 0; i < shown; ++i) {
        cursor += kGap;
        textImages_.drawShaped(painter, box.rows[i].label, cursor, baseline, labelFont, ink.secondary);
        cursor += textImages_.shapedAdvance(box.rows[i].label, labelFont) + DomStatsBox::kLabelGap;
        textImages_.drawShaped(painter, box.rows[i].value, cursor, baseline, valueFont, box.rows[i].color);
        cursor += textImages_.shapedAdvance(box.rows[i].value, valueFont);
    }
    if (!shortest.isNull()) {
        cursor += kGap;
        textImages_.drawShaped(painter, shortest, cursor, baseline, noteFont, ink.muted);
        cursor += textImages_.shapedAdvance(shortest, noteFont);
    }
    // Edge notes appear only when at least one row beyond the session rows is shown: with 4
    // session rows, 5 shown rows bring them and 4 do not.
    if (!box.edgeNotes.isEmpty() && shown > box.sessionRows) {
        for (const QString& note : std::as_const(box.edgeNotes)) {
            cursor += kGap;
            textImages_.drawShaped(painter, note, cursor, baseline, noteFont, ink.muted);
            cursor += textImages_.shapedAdvance(note, noteFont);
        }
    }
}

} // namespace veltrane
