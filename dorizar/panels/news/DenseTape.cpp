/*
 * Draws the upper part of a dense tape: a status for the panel header and the headline block
 * beneath it. drawTapeHeadline places its parts at fixed offsets below the header and returns
 * where the rows may begin, so the caller needs no knowledge of the block's height.
 */
#include "panels/news/DenseTape.h"

#include "ui/PaintedText.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

dense::ColoredText tapeHeaderStatus(const PanelFrameStatus& frame, std::int64_t nowMs)
{
    if (frame.hasData)
        return panelStatusPill(frame.lastOkMs, true, frame.errorText, nowMs);
    return {frame.status, uiPalette().textMuted};
}

int drawTapeHeadline(QPainter& painter, int headerBottom, int width, const TapeHeadline& headline)
{
    const UiPalette& palette = uiPalette();
    const int contentWidth = width - 20;
    const int top = headerBottom;
    const QFont heroFont = dense::painterFont(painter, 12, 700);
    painter.setFont(heroFont);
    painter.setPen(headline.heroColor);
    drawText(painter, QRect(10, top + 8, contentWidth, 32), Qt::AlignLeft | Qt::AlignVCenter, headline.hero);
    // Measured in the font the figure was drawn with, because the label is placed right after it.
    const int heroWidth = QFontMetrics(heroFont).horizontalAdvance(headline.hero);

    painter.setFont(dense::painterFont(painter, headline.labelPoints, 700));
    painter.setPen(palette.textMuted);
    // The label starts 8 pixels after the figure. At a width of 380 with a figure of 60 it runs
    // from 78 for 292 pixels and ends at 370, the right margin.
    const int labelWidth = headline.labelWidth >= 0 ? headline.labelWidth : contentWidth - heroWidth - 8;
    drawText(painter, QRect(heroWidth + 18, top + headline.labelTop, labelWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     headline.label);

    painter.setFont(dense::painterFont(painter, 8, 400));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, top + 40, contentWidth, 12), Qt::AlignLeft | Qt::AlignVCenter, headline.subtitle);

    return dense::drawSectionHeader(painter, 10, top + 58, contentWidth, headline.section, 15) + 1;
}

} // namespace veltrane
