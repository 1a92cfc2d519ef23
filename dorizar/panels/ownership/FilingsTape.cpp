/*
 * Paints a filings document from top to bottom, from its arguments alone and with no state kept
 * between paints. The header's return value places the count, label and sub line, and the section
 * header's return value places the rows, so a change in either moves what lies below. Without data
 * the painting ends after the header and the empty text.
 */
#include "panels/ownership/FilingsTape.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QPainter>

namespace veltrane {

namespace {

constexpr int kTapeRowHeight = 17;

void paintTapeRow(QPainter& painter, const FilingRow& row, int index, int top, int contentWidth)
{
    const UiPalette& palette = uiPalette();
    const int c = contentWidth;
    dense::paintRowBackground(painter, QRect(10, top, c, kTapeRowHeight), index, 0.0, 0);
    const int align = Qt::AlignLeft | Qt::AlignVCenter;

    painter.setFont(filingsFont(painter, 8.5, true));
    painter.setPen(palette.textPrimary);
    // A filing's ticker and description as the filings feed gives them.
    drawDataText(painter, QRect(14, top, 50, kTapeRowHeight), align,
                     row.ticker.isEmpty() ? QStringLiteral("—") : row.ticker);

    painter.setFont(filingsFont(painter, 8.0, false));
    painter.setPen(palette.textMuted);
    // The text is cut two pixels short of its cell, measured in the font set just above. At a
    // content width of 340 the cell runs from 64 to 270, and the kind column starts at 274.
    drawDataText(painter, QRect(64, top, c - 134, kTapeRowHeight), align,
                     painter.fontMetrics().elidedText(row.detail, Qt::ElideRight, c - 136));

    painter.setFont(filingsFont(painter, 7.0, true));
    painter.setPen(row.isNew ? palette.positive : palette.textDim);
    drawText(painter, QRect(c - 66, top, 34, kTapeRowHeight), align, filingKindText(row.isNew));

    painter.setFont(filingsFont(painter, 7.5, false));
    painter.setPen(palette.textDim);
    // Ends at contentWidth + 10, the right edge of the row background, which itself starts at 10.
    drawText(painter, QRect(c - 32, top, 42, kTapeRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     filingShortDate(row.date));
}

} // namespace

QString filingKindText(bool isNew)
{
    // "AMD" is a ticker elsewhere: the amendment reads through its own row.
    return isNew ? translate(QStringLiteral("NEW"))
                 : translateKeyed(QStringLiteral("AMD"), QStringLiteral("AMD (amended filing)"));
}

QFont filingsFont(const QPainter& painter, double points, bool bold)
{
    // Starts from the painter's font, so the family carries over and only size and weight change.
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void paintFilingsTape(QPainter& painter, const QRect& rect, const FilingsDocument& tape, const PanelFrameStatus& frame,
                      const FilingsTapeTexts& texts)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);

    QString statusText = frame.status;
    QColor statusColor = palette.textMuted;
    if (frame.hasData) {
        // Worked out at paint time from the last good answer's time and the current time;
        // frame.status is shown only while no data is held.
        const dense::ColoredText pill = panelStatusPill(frame.lastOkMs, true, frame.errorText, dense::nowMs());
        statusText = pill.text;
        statusColor = pill.color;
    }
    const int top = dense::drawPanelHeader(painter, rect.width(), texts.title, statusText, statusColor);
    if (!frame.hasData) {
        dense::drawEmptyState(painter, QRect(rect.left() + 16, top, rect.width() - 32, rect.height() - top),
                              texts.emptyText);
        return;
    }

    // Ten pixels stay free on each side: a width of 360 gives 340.
    const int c = rect.width() - 20;
    painter.save();
    const QString number = QString::number(tape.newCount);
    painter.setFont(filingsFont(painter, 12.0, true));
    painter.setPen(tape.newCount > 0 ? palette.positive : palette.textPrimary);
    drawText(painter, QRect(10, top + 8, c, 32), Qt::AlignLeft | Qt::AlignVCenter, number);
    // Measured while the number's 12-point font is still set; after the next setFont the width
    // would be that of the label's font and the label would start in the wrong place.
    const int numberWidth = painter.fontMetrics().horizontalAdvance(number);

    painter.setFont(filingsFont(painter, 11.0, true));
    painter.setPen(palette.textMuted);
    // Calling an empty std::function throws, so a panel that gives none gets a width of 0.
    const int heroWidth = texts.heroWidth ? texts.heroWidth(c, numberWidth) : 0;
    drawText(painter, QRect(numberWidth + 18, top + 19, heroWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     texts.heroLabel);

    painter.setFont(filingsFont(painter, 8.0, false));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, top + 40, c, 12), Qt::AlignLeft | Qt::AlignVCenter, texts.sub);

    const int firstRowTop = dense::drawSectionHeader(painter, 10, top + 58, c, texts.sectionTitle, 15) + 1;
    // A row may start no lower than 34 above the bottom. At a height of 290 that is 256, so with
    // 17 per row the last one ends by 273 and the rest is left to the legend.
    const int lastTop = rect.height() - 34;
    const QList<FilingRow>& rows = tape.rows;
    for (int i = 0; i < rows.size(); ++i) {
        const int rowTop = firstRowTop + i * kTapeRowHeight;
        if (rowTop > lastTop)
            break;
        paintTapeRow(painter, rows.at(i), i, rowTop, c);
    }
    painter.restore();
    dense::drawLegendFooter(painter, rect, texts.legendCaption, {{translate(QStringLiteral("new")), palette.positive}},
                            true);
}

} // namespace veltrane
