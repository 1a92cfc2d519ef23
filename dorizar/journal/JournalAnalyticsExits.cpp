// Board 3, exit efficiency: of each live trade's peak open profit, how much the close kept
// and how much was given back, with the giveback buckets and a realized-against-peak scatter.
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalAnalyticsBoards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

const QString kExitsDash = QStringLiteral("\u2014");
// The strings with %1 are appended to the caption only when their count is above zero.
const char* const kExitsTitle = "EXIT EFFICIENCY · WHAT I LEAVE ON THE TABLE";
const char* const kExitsLiveOnly = "live tick capture only";
const char* const kExitsCaption =
    "EFFICIENCY = NET KEPT ÷ PEAK FAVORABLE · MFE/MAE marked per tick while the trade was open";
const char* const kExitsImported = "%1 IMPORTED (never tick-marked)";
const char* const kExitsNeverFavorable = "%1 NEVER WENT FAVORABLE";
const char* const kExitsGiveback = "GIVEBACK";
const char* const kExitsNoPeak = "no trade in this filter has a live-captured peak — imported fills carry no excursion";
const char* const kExitsNoTrades = "trade in this terminal and the excursion capture starts on the first tick";
const char* const kExitsGivebackTitle = "GIVEBACK · % OF PEAK";
const char* const kExitsScatterTitle = "REALIZED vs PEAK · BY TAG";
const char* const kExitsPeakZero = "PEAK $0";
const char* const kExitsScatterAxis = "NET KEPT ↑   dashed = perfect exit";
// One label per giveback bucket, in the order of exitStats.givebackBuckets. Bars, colours and
// labels are matched by position, so a change to one has to be made in all three.
const char* const kExitsGivebackLabels[] = {"<10%", "10-25", "25-50", "50-75", "75-90", "90%+"};

} // namespace

// Stacks the header, a row of tiles, the two charts and the caption at the bottom. The charts get
// what is left between tiles and caption, so the caption is drawn before them.
void JournalAnalyticsView::drawExitEfficiencyBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kExitsTitle), 16);
    const int y0 = rect.y() + 16;
    painter.setFont(analytics::boardFont(painter, 8));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(rect.x(), rect.y(), rect.width() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                     translateUtf8(kExitsLiveOnly));

    const ExitEfficiency& stats = exitStats;
    const bool graded = stats.graded > 0;
    // Turns a fraction into percent, 0.62 into 62. A NaN stays NaN through the multiplication, so
    // the tiles can still test for it.
    const double efficiency = stats.efficiency() * 100.0;
    const double median = stats.medianEfficiency * 100.0;
    // The money tiles look at the graded count, because a sum of zero does not tell whether there
    // was nothing to add. The two percentages signal a missing value themselves with NaN.
    const analytics::KpiTile tiles[] = {
        {"EXIT EFFICIENCY", analytics::percentText(efficiency), std::isnan(efficiency) ? palette.textMuted : palette.accent},
        {"LEFT ON TABLE", graded ? dense::formatMoney(stats.leftOnTable()) : kExitsDash,
         graded ? palette.textPrimary : palette.textMuted},
        {"MEDIAN TRADE", analytics::percentText(median), std::isnan(median) ? palette.textMuted : palette.accent},
        {"HEAT TAKEN", graded ? dense::formatMoney(stats.heatSum) : kExitsDash,
         graded ? palette.textPrimary : palette.textMuted},
        {"GRADED TRADES", QString::number(stats.graded), graded ? palette.textPrimary : palette.textMuted},
    };
    analytics::drawKpiTiles(painter, QRect(rect.x(), y0, rect.width(), 50), 1, 5, tiles);
    // The tiles are 50 px high, which leaves 5 px before the charts.
    const int y1 = y0 + 55;

    QString caption = translateUtf8(kExitsCaption);
    // Imported trades and trades that never went favorable are named here, so the reader can see
    // why the graded count is lower than the number of trades.
    if (stats.imported > 0)
        caption += QStringLiteral(" · ") + translateUtf8(kExitsImported).arg(stats.imported);
    if (stats.neverFavorable > 0)
        caption += QStringLiteral(" · ") + translateUtf8(kExitsNeverFavorable).arg(stats.neverFavorable);
    const int footTop = dense::drawLegendFooter(painter, QRect(rect.x() + 2, rect.y(), rect.width() - 4, rect.height()),
                                                caption, {{translateUtf8(kExitsGiveback), palette.accent}}, true);

    if (graded) {
        // Gives the buckets 42% of the width and the scatter the rest after a 4 px gap. A board
        // 615 px wide splits into 256 and 355.
        const int w = int((rect.width() - 4) * 0.42);
        // Uses the room between tiles and caption less 6 px, but at least 60 px.
        const int chartHeight = footTop - y1 - 6 > 60 ? footTop - y1 - 6 : 60;
        drawGivebackChart(painter, QRect(rect.x(), y1, w, chartHeight));
        drawRealizedVsPeak(painter, QRect(rect.x() + w + 4, y1, rect.width() - w - 4, chartHeight));
    } else {
        // Tells two empty cases apart. Either there are trades but none has a usable peak, or
        // there is nothing to grade at all.
        const bool someUngraded = stats.imported > 0 || stats.neverFavorable > 0;
        dense::drawEmptyState(painter, QRect(rect.x(), y1, rect.width(), footTop - y1 - 6),
                              translateUtf8(someUngraded ? kExitsNoPeak : kExitsNoTrades));
    }
    painter.restore();
}

void JournalAnalyticsView::drawGivebackChart(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int yh =
        dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kExitsGivebackTitle), 15);
    const QRect plot(rect.x() + 6, yh + 2, rect.width() - 12, rect.bottom() - yh - 6);
    // On a low board the header stays and only the bars are left out.
    if (plot.height() >= 28) {
        // The colour changes at the fourth bucket, so trades that gave back half of their peak or
        // more stand out.
        const std::array<QColor, 6> colours{palette.accentDeep, palette.accentDeep, palette.accentDeep,
                                            palette.accent,     palette.accent,     palette.accent};
        analytics::drawCountBars(painter, plot, exitStats.givebackBuckets, colours, kExitsGivebackLabels, 8);
    }
    painter.restore();
}

// Plots each graded point with its peak across and its net upwards. Both axes are scaled by the
// largest peak, so the distance below the dashed line shows what was given back.
void JournalAnalyticsView::drawRealizedVsPeak(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int yh =
        dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kExitsScatterTitle), 15);
    // The margins leave room for the axis caption above the plot and for the two peak labels below
    // it.
    const QRect plot(rect.x() + 30, yh + 12, rect.width() - 40, rect.bottom() - yh - 26);
    const QList<ExitPoint>& points = exitStats.points;
    // Both limits start at zero, so the zero line is inside the plot even when no trade lost.
    double hi = 0.0;
    double lo = 0.0;
    for (const ExitPoint& point : points) {
        hi = std::max(hi, point.peak);
        lo = std::min(lo, point.net);
    }
    // A largest peak of zero would make both scales divide by zero. Because lo is never above
    // zero, hi > 0 is enough to keep hi - lo positive as well.
    if (plot.height() < 40 || plot.width() < 60 || points.isEmpty() || !(hi > 0.0)) {
        painter.restore();
        return;
    }
    const auto xOf = [&](double v) { return plot.x() + int(plot.width() * v / hi); };
    // With hi 200, lo -50 and a plot 300 wide and 100 high, a trade with peak 100 and net 50 lands
    // 150 px from the left and 40 px above the bottom. The zero line is then 20 px above the
    // bottom.
    const auto yOf = [&](double v) { return plot.bottom() - int(plot.height() * (v - lo) / (hi - lo)); };

    painter.setPen(QPen(palette.raisedBackground, 1));
    painter.drawLine(plot.x(), yOf(0), plot.right(), yOf(0));
    painter.setPen(QPen(palette.border, 1, Qt::DashLine));
    // Runs from a peak and net of zero to the corner where both equal hi, so a point on it kept
    // its whole peak.
    painter.drawLine(plot.x(), yOf(0), plot.x() + plot.width(), plot.bottom() - plot.height());

    painter.setPen(Qt::NoPen);
    for (const ExitPoint& point : points) {
        QColor colour = point.color.isValid() ? point.color : palette.textDim;
        // Partly transparent, so that points lying on top of each other can still be told apart.
        colour.setAlpha(192);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(xOf(point.peak), yOf(point.net)), 3.0, 3.0);
    }
    painter.setBrush(Qt::NoBrush);

    painter.setFont(analytics::boardFont(painter, 8));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(plot.x(), plot.bottom() + 2, plot.width() / 2, 11), Qt::AlignLeft | Qt::AlignVCenter,
                     translateUtf8(kExitsPeakZero));
    // Labels the right end of the peak axis, which is the largest peak among the points.
    drawText(painter, QRect(plot.x() + plot.width() / 2, plot.bottom() + 2, plot.width() / 2, 11),
                     Qt::AlignRight | Qt::AlignVCenter, dense::formatMoney(hi));
    drawText(painter, QRect(rect.x() + 2, yh + 1, plot.width(), 11), Qt::AlignLeft | Qt::AlignVCenter,
                     translateUtf8(kExitsScatterAxis));
    painter.restore();
}

} // namespace veltrane
