// The overview's R panel: six tiles of expectancy and streaks over a histogram of the
// closed trades' R multiples in one-R buckets.
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalAnalyticsBoards.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace veltrane {

namespace {

const QString kRDash = QStringLiteral("\u2014");
const char* const kRTitle = "R DISTRIBUTION · EXPECTANCY";
const char* const kRDefinition = "R = NET P&L ÷ BRACKET RISK";
const char* const kRNoRExcluded = "%1 NO-R EXCLUDED";
const char* const kRNoData = "no R data — bracket stops define risk";
const char* const kRBucketLabels[] = {"<-3", "-3", "-2", "-1", "0", "+1", "+2", "3+"};

} // namespace

// Works downwards from the header to the tiles and upwards from the footer, and the bars get what
// remains between. The painter's state is saved at the start, so each of the three ways out has to
// restore it.
void JournalAnalyticsView::drawRDistribution(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int top = dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kRTitle), 15);

    const TradeSummary& summary = performance.summary;
    // NaN stands for no trade with a known R; it also guards the division. A sum of 4.5 over 3
    // trades gives 1.5, shown as "+1.50R".
    const double expectancy = summary.rCount < 1 ? kJournalNaN : summary.rSum / summary.rCount;
    // The win rate divides by winners plus losers, not by the trade count, so trades in neither
    // group do not lower it: 6 winners and 4 losers give 60.0%.
    const int decided = summary.winners + summary.losers;
    const analytics::KpiTile tiles[] = {
        {"EXPECTANCY", analytics::rMultipleText(expectancy),
         std::isnan(expectancy) ? palette.textMuted : analytics::signTone(expectancy, palette.textPrimary)},
        {"WIN %", decided < 1 ? kRDash : QStringLiteral("%1%").arg(QString::number(summary.winners * 100.0 / decided, 'f', 1)),
         palette.textPrimary},
        {"AVG WIN R", analytics::rMultipleText(performance.avgWinR),
         std::isnan(performance.avgWinR) ? palette.textMuted : palette.positive},
        {"AVG LOSS R", analytics::rMultipleText(performance.avgLossR),
         std::isnan(performance.avgLossR) ? palette.textMuted : palette.negative},
        {"MAX DRAWDOWN",
         performance.maxDrawdown > 0 ? QStringLiteral("-") + dense::formatMoney(performance.maxDrawdown) : kRDash,
         performance.maxDrawdown > 0 ? palette.negative : palette.textMuted},
        {"STREAK W/L",
         summary.trades < 1
             ? kRDash
             : QStringLiteral("%1W · %2L").arg(QString::number(performance.maxWinStreak),
                                               QString::number(performance.maxLossStreak)),
         palette.textPrimary},
    };
    analytics::drawKpiTiles(painter, QRect(rect.x(), top, rect.width(), 96), 2, 3, tiles);

    QString footnote = translateUtf8(kRDefinition);
    if (performance.noStop >= 1)
        footnote += QStringLiteral(" · ") + translateUtf8(kRNoRExcluded).arg(performance.noStop);
    const int footTop = dense::drawLegendFooter(painter, QRect(rect.x() + 2, rect.y(), rect.width() - 4, rect.height()),
                                                footnote, {}, true);
    // Starts 100 pixels below the header, which clears the 96-pixel tiles. In a short panel the
    // height can come out small or negative, which the check before the bars catches.
    const QRect area(rect.x() + 6, top + 100, rect.width() - 12, footTop - (top + 100) - 14);

    const auto& bins = rHistogram.bins;
    // Tested before the height, so a panel without R data still gets its message when it is too
    // short for bars.
    if (std::all_of(bins.begin(), bins.end(), [](int32_t c) { return c == 0; })) {
        dense::drawEmptyState(painter, area, QString::fromUtf8(kRNoData));
        painter.restore();
        return;
    }
    if (area.height() < 30) {
        painter.restore();
        return;
    }
    std::array<QColor, 8> colours;
    // Colours and labels pair with the bins by index: 0 to 3 are "<-3" to "-1" and take the losing
    // colour, while "0" and up take the winning one.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = i < 4 ? palette.negative : palette.positive;
    analytics::drawCountBars(painter, area, bins, colours, kRBucketLabels, 7);

    // Between the "-1" and "0" bars.
    const int barW = (area.width() - 28) / 8;
    // Lands in the middle of the area: at a width of 348 a bar is (348 - 28) / 8 = 40 and the line
    // sits at 4 * 40 + 14 = 174. The division drops remainders, so other widths can be a few
    // pixels off. These numbers have to stay in step with the bar layout.
    const int zeroX = area.x() + 4 * barW + 14;
    painter.setPen(QPen(palette.border, 1, Qt::DashLine));
    painter.drawLine(zeroX, area.y() + 2, zeroX, area.bottom() - 11);
    painter.restore();
}

} // namespace veltrane
