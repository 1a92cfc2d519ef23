/*
 * Paints a card from top to bottom out of a view whose figures are already formatted: header,
 * headline, table, chart and legend, or the header and a notice alone when the view is not live.
 * It keeps no state of its own; the chart's place is returned so that the caller can match the
 * mouse against it.
 */
#include "panels/rates/CreditTableCard.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

// An empty list gives 1, so the result can be divided by without a check.
double creditHeatScale(const std::vector<double>& magnitudes)
{
    double scale = 1.0;
    for (const double value : magnitudes)
        scale = std::max(scale, std::fabs(value));
    return scale;
}

QRect paintCreditTableCard(QPainter& painter, const QRect& rect, const CreditTableCardView& view)
{
    const UiPalette& palette = uiPalette();
    const int h = drawCardHeader(painter, rect, palette.appBackground, view.title, view.status);
    if (!view.live) {
        drawCardNotice(painter, rect, h, view.notice);
        return {};
    }
    const int width = rect.width() - 20;
    drawCardHeadline(painter, h + 8, width, view.headline);
    const int bandBottom = dense::drawSectionHeader(painter, 10, h + 58, width, view.band, 15);

    const int headingY = bandBottom + 2;
    painter.setFont(cardFont(painter, 7.5, 700));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(16, headingY, 160, 13), Qt::AlignLeft | Qt::AlignVCenter, view.headings[0]);
    // The three right-aligned headings share one left edge, and their widths decide where they
    // end. At a width of 360 they end at 220, 292 and 366.
    drawText(painter, QRect(10, headingY, width - 150, 13), Qt::AlignRight | Qt::AlignVCenter, view.headings[1]);
    drawText(painter, QRect(10, headingY, width - 78, 13), Qt::AlignRight | Qt::AlignVCenter, view.headings[2]);
    drawText(painter, QRect(10, headingY, width - 4, 13), Qt::AlignRight | Qt::AlignVCenter, view.headings[3]);

    int y = bandBottom + 16;
    int index = 0;
    for (const CreditTableRowView& row : view.rows) {
        const QRect r(10, y, width, 18);
        dense::paintRowBackground(painter, r, index++, 0, 0);
        drawCardText(painter, r.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.label),
                     palette.textMuted, 8.5, 400);
        drawCardText(painter, QRect(r.x(), r.y(), r.width() - 146, 18), Qt::AlignRight | Qt::AlignVCenter, row.level,
                     palette.textPrimary, 9, 700);
        drawCardText(painter, QRect(r.right() - 140, r.y(), 64, 18), Qt::AlignRight | Qt::AlignVCenter, row.change,
                     row.changeColor, 8, 400);
        const QRect cell(r.right() - 72, r.y(), 72, 18);
        // NaN marks a row without a yearly change; its cell keeps the plain row background.
        if (std::isfinite(row.heat))
            dense::fillHeatCell(painter, cell.adjusted(2, 2, -2, -2), row.heat);
        drawCardText(painter, cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, row.yoy,
                     palette.textPrimary, 8.5, 700);
        y += 18;
    }

    QRect chartRect;
    // The chart gets only the space the rows leave and needs two points to make a line. At a
    // height of 300 it is drawn while y is below 247; otherwise the returned rect stays null.
    if (view.trend.values && view.trend.values->size() >= 2 && y + 6 < rect.height() - 47)
        chartRect = drawCardTrend(painter, rect, y + 6, view.trend);
    dense::drawLegendFooter(painter, rect, view.footer, view.legend, true);
    return chartRect;
}

} // namespace veltrane
