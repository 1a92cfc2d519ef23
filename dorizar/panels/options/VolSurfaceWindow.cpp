/*
 * Draws implied volatilities as a heat grid, one row per strike and one column per expiry.
 * paintContent has the inherited paintFrame draw the header first, since the y it returns places
 * everything below, then shows either a notice or the grid. paintGrid goes over the inherited grid
 * twice: the first pass finds the range of positive values, the second maps each cell into that
 * range. Neither pass changes the grid.
 */
#include "panels/options/VolSurfaceWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

QFont gridFont(const QFont& base, bool bold)
{
    QFont font = base;
    font.setPointSizeF(8);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

VolSurfaceWindow::VolSurfaceWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : VolSurfacePanel(engine, symbolBus, kTransferTimeoutMs, parent)
{
    setMinimumSize(620, 280);
}

void VolSurfaceWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const int top = paintFrame(painter, rect, "VOL SURFACE — %1", "VOL SURFACE — %1 · proxy for %2");
    if (!grid.drawable()) {
        dense::drawTranslatedEmptyState(
            painter, rect.adjusted(16, top, -16, 0),
            warmingUp ? translate(QStringLiteral("Chain snapshot warming up — the first grid lands within a minute"))
                      : translate(QStringLiteral("No chain snapshot for %1 yet")).arg(proxy));
        return;
    }
    paintGrid(painter, rect, top);
}

void VolSurfaceWindow::paintGrid(QPainter& painter, const QRect& rect, int top) const
{
    const UiPalette& palette = uiPalette();
    const int nS = int(grid.strikes.size());
    const int nD = int(grid.dtes.size());
    // The 94 px are the 84 px left of the first column plus 10 spare, and max(1, nD) keeps the
    // division defined without expiries. At 620 px and 5 expiries a column is 526 / 5 = 105 px,
    // while 12 expiries would give 43, raised to 46.
    const int colW = std::max(46, (rect.width() - 94) / std::max(1, nD));
    const int rowH = std::max(14, std::min(22, (rect.height() - top - 40) / std::max(1, nS)));

    double low = 0.0, high = 0.0;
    bool any = false;
    // Values at or below zero stay out of the range, because the cell loop shows them as dashes;
    // the first positive value seeds both ends.
    for (const QList<double>& expiry : grid.ivGrid)
        for (double v : expiry)
            if (v > 0) {
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
    // One distinct value makes high - low zero, so such a grid takes the middle heat instead of
    // dividing.
    const bool flat = !any || !(low < high);

    const QFont normal = gridFont(painter.font(), false);
    const QFont bold = gridFont(painter.font(), true);
    const int y0 = top + 2;
    painter.setFont(bold);
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(10, y0, 70, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("STRIKE")));
    for (int j = 0; j < nD; ++j)
        drawText(painter, QRect(84 + j * colW, y0, colW - 3, 15), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1d").arg(grid.dtes[j]));

    const qsizetype atm = grid.atmIndex();
    int y = y0 + 15;
    for (int k = nS - 1; k >= 0; --k) {
        // Rows stop short of the bottom 17 px, where the footer goes, so a low window drops the
        // strikes with the smallest indexes.
        if (y + rowH > rect.height() - 17)
            break;
        const bool isAtm = k == atm;
        const double strike = grid.strikes[k];
        painter.setFont(isAtm ? bold : normal);
        painter.setPen(isAtm ? palette.accent : palette.textMuted);
        drawText(painter, QRect(10, y, 70, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(strike, 'f', strike >= 1000 ? 0 : 2));
        for (int j = 0; j < nD; ++j) {
            const QRect cell(84 + j * colW, y, colW - 2, rowH - 1);
            const QRect text = cell.adjusted(0, 0, -3, 0);
            const double v = grid.iv(j, k);
            if (v > 0) {
                // With a range of 10 to 30, a volatility of 15 gets heat 5 / 20 = 0.25.
                dense::fillHeatCell(painter, cell, flat ? 0.5 : (v - low) / (high - low));
                painter.setFont(isAtm ? bold : normal);
                painter.setPen(palette.textPrimary);
                drawText(painter, text, Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.1f", v));
            } else {
                // Set again per cell, as a filled neighbour in the at-the-money row leaves the
                // bold font on the painter.
                painter.setFont(normal);
                painter.setPen(palette.textDim);
                drawText(painter, text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("—"));
            }
        }
        y += rowH;
    }
    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("IV %, quote-derived from the chain snapshot · rows = strikes, columns = days to "
                                           "expiry · heat spans this grid's own range"),
                            {{QStringLiteral("low IV"), palette.negative}, {QStringLiteral("high IV"), palette.positive}});
}

} // namespace veltrane
