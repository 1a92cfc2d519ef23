/*
 * Paints the shared top of a direct-feed panel: surface, header band, translated title and status
 * word.
 */
#include "panels/publicfeeds/DirectFeedPanel.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

void drawDirectFeedTitleBand(QPainter& painter, const QRect& rect, int bandHeight, const char* title,
                             const QString& statusText, const QColor& statusColour, double statusPoints, int rightInset)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The panels are set to paint opaquely, so Qt clears nothing beforehand and this fill has to
    // cover the whole rect.
    painter.fillRect(rect, palette.panelBackground);
    // The band and both texts are placed from the painter's origin and take only the width from
    // rect, so rect is expected to start at 0,0.
    painter.fillRect(QRect(0, 0, width, bandHeight), palette.raisedBackground);
    QFont titleFont = dense::painterFont(painter, 10, 700);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, width - 20, bandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8(title)));
    painter.setFont(dense::painterFont(painter, statusPoints, 400));
    painter.setPen(statusColour);
    drawText(painter, QRect(0, 0, width - rightInset, bandHeight), Qt::AlignRight | Qt::AlignVCenter, statusText);
}

} // namespace veltrane
