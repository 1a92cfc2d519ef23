// Board 2, the levels scorecard: how the drawn levels held or broke by kind and by symbol,
// the size of their reactions, whether they lose respect with age, and what the trades
// entered at them earned. An audit: thin groups show dashes.
#include "journal/JournalAnalyticsView.h"
#include "ui/dense/DenseFormats.h"

#include "journal/JournalAnalyticsBoards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <cmath>

namespace veltrane {

namespace {

using analytics::TableColumn;

const QString kLevelsDash = QStringLiteral("\u2014");
// These titles hold UTF-8 bytes, hence the fromUtf8 or translateUtf8 wherever they are painted.
const char* const kLevelsTitle = "LEVELS · ANALYSIS SCORECARD";
const char* const kLevelsSinceDrawn = "scored since each level was drawn";
const char* const kLevelsSince = "scored since %1";
const char* const kLevelsEmpty = "draw + score some levels first — this board grades them honestly";
const char* const kLevelsReading = "reading the levels…";
const char* const kLevelsRespect = "RESPECT";
const char* const kLevelsBreak = "BREAK";
const char* const kLevelsCaption = "RESPECT = held ÷ decided · <%1 decisions = dashes · an audit, not a signal";
const char* const kLevelsNoReaction = "%1 NO-REACTION";
const char* const kLevelsByType = "BY LEVEL TYPE";
const char* const kLevelsBySymbol = "BY SYMBOL";
const char* const kLevelsNoRows = "no levels scored yet";
const char* const kLevelsReactionTitle = "REACTION SIZE · TICKS";
const char* const kLevelsNoReactions = "no measured reactions yet";
const char* const kLevelsDecayTitle = "DECAY · DO LEVELS AGE?";
const char* const kLevelsNoDecay = "no aged touches yet";
// The order must match the counts array in drawReactionSizes, since bar and label are paired by
// position.
const char* const kLevelsReactionLabels[] = {"0-1", "1-2", "2-4", "4-8", "8-16", "16+"};

// The ids are the case numbers in levelCell. Width 0 in the first column is a placeholder that
// drawLevelTable replaces with the space the others leave.
const QList<TableColumn> kLevelColumns = {{0, "TYPE", 0},  {1, "LVLS", 40}, {2, "TCH", 40},
                                          {3, "RSP%", 48}, {4, "BRK%", 48}, {5, "REACT", 52}};

using LevelCell = analytics::TextCell;

// Level and touch counts are shown for any sample; the two rates and the reaction size turn into
// dashes when held plus broken falls below the minimum. Touches alone do not lift a row over that
// limit.
LevelCell levelCell(const LevelScoreRow& row, int column)
{
    const UiPalette& palette = uiPalette();
    const LevelCell dash{kLevelsDash, palette.textDim};
    const bool thin = row.respectedCount + row.brokenCount < analytics::kMinSample;
    switch (column) {
    case 1:
        return {QString::number(row.levelCount), palette.textMuted};
    case 2:
        return {QString::number(row.totalTouches), palette.textMuted};
    case 3:
        // The NaN test stands apart from the sample test, so a row with enough decisions but no
        // rate shows a dash too.
        return thin || std::isnan(row.respectRate) ? dash
                                                     : LevelCell{analytics::percentText(row.respectRate), palette.accent};
    case 4:
        return thin || std::isnan(row.breakRate) ? dash : LevelCell{analytics::percentText(row.breakRate), palette.textDim};
    case 5:
        return thin || row.avgReactionTicks <= 0
                   ? dash
                   : LevelCell{QStringLiteral("%1t").arg(QString::number(row.avgReactionTicks, 'f', 1)), palette.textPrimary};
    // Column 0, the name, is painted by drawLevelTable and does not come through here.
    default:
        return dash;
    }
}

// "+$13 · n=7"; the sign of a whole-dollar average, dashes below the minimum sample.
LevelCell levelExpectancyTile(const LevelTradeStats& stats)
{
    const UiPalette& palette = uiPalette();
    const int n = stats.count;
    // Leaving here on an empty sample also keeps the division below from running with zero.
    if (n < 1)
        return {kLevelsDash, palette.textMuted};
    // A thin sample shows its size but not its average, so the reader sees why there is no figure.
    if (n < analytics::kMinSample)
        return {QStringLiteral("— · n=%1").arg(n), palette.textMuted};
    const double avg = stats.sumNet / n;
    return {QStringLiteral("%1 · n=%2").arg(dense::moneyText(avg, {0, true}), QString::number(n)),
            analytics::signTone(avg, palette.textPrimary)};
}

// Draws the title and returns the area beneath it, inset by 6 on the left and right. For a 100 by
// 100 rect at the origin with yh = 15 the plot is x 6, y 17, 88 wide and 78 high, since bottom()
// is 99.
QRect levelsPlotUnder(QPainter& painter, const QRect& rect, const char* title)
{
    const int yh = dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(title), 15);
    return QRect(rect.x() + 6, yh + 2, rect.width() - 12, rect.bottom() - yh - 6);
}

} // namespace

// Lays the board out from the top down: header, tiles, then two tables over two charts. The footer
// is painted before the tables because its top edge decides how much height they may share. Each
// way out restores the painter.
void JournalAnalyticsView::drawLevelsBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    int totalLevels = 0;
    int totalTouches = 0;
    int totalHeld = 0;
    int totalDecisions = 0;
    int64_t since = 0;
    // Totals come from the symbol rows alone; the kind rows group the levels another way, and
    // adding them would count levels twice.
    for (const LevelScoreRow& row : std::as_const(levelSymbolRows)) {
        totalLevels += row.levelCount;
        totalTouches += row.totalTouches;
        totalHeld += row.respectedCount;
        totalDecisions += row.respectedCount + row.brokenCount;
        // Zero stands for no start time, both in a row and in the running minimum: rows with 0,
        // 500 and 300 give 300.
        if (row.earliestBackfillMs > 0 && (since == 0 || row.earliestBackfillMs < since))
            since = row.earliestBackfillMs;
    }

    dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kLevelsTitle), 16);
    const int y0 = rect.y() + 16;
    painter.setFont(analytics::boardFont(painter, 7));
    painter.setPen(palette.textDim);
    const QString sinceNote =
        since == 0 ? translateUtf8(kLevelsSinceDrawn)
                   : translateUtf8(kLevelsSince)
                         .arg(localizedDateTime(QDateTime::fromMSecsSinceEpoch(since), QStringLiteral("MMM d")));
    drawText(painter, QRect(rect.x(), rect.y(), rect.width() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, sinceNote);

    // Nothing to show may mean the data is still being read, so levelsPending chooses between the
    // two messages.
    if (totalLevels == 0 && levelKindRows.isEmpty()) {
        dense::drawEmptyState(painter, QRect(rect.x(), y0, rect.width(), rect.bottom() - y0),
                              QString::fromUtf8(levelsPending ? kLevelsReading : kLevelsEmpty));
        painter.restore();
        return;
    }

    // Tiles.
    const bool best = levelScorecard.kind >= 0 && levelScorecard.decisions >= analytics::kMinSample;
    // A pooled rate, not the mean of the row rates: 3 held of 4 and 1 held of 6 give 4 of 10, or
    // 40%, where the mean of the two rates would be near 46%. No decisions at all gives NaN
    // instead of a division by zero.
    const double respect = totalDecisions == 0 ? kJournalNaN : totalHeld * 100.0 / totalDecisions;
    const LevelCell expectancy = levelExpectancyTile(levelTradeStats);
    const analytics::KpiTile tiles[] = {
        {"BEST LEVEL TYPE",
         best ? QStringLiteral("%1 %2").arg(analytics::levelKindLabel(levelScorecard.kind),
                                            analytics::percentText(levelScorecard.respectRate))
              : kLevelsDash,
         best ? palette.accent : palette.textMuted},
        {"RESPECT RATE", analytics::percentText(respect), std::isnan(respect) ? palette.textMuted : palette.accent},
        {"TOTAL LEVELS", QString::number(totalLevels), palette.textPrimary},
        {"TOTAL TOUCHES", QString::number(totalTouches), palette.textPrimary},
        {"EXPECTANCY AT LEVELS", expectancy.text, expectancy.colour},
    };
    analytics::drawKpiTiles(painter, QRect(rect.x(), y0, rect.width(), 50), 1, 5, tiles);
    // The tiles are 50 high, which leaves a gap of 5.
    const int y1 = y0 + 55;

    QString caption = translateUtf8(kLevelsCaption).arg(analytics::kMinSample);
    // These touches appear in the caption because none of the six reaction bars includes them.
    if (levelReactions.zeroReaction >= 1)
        caption += QStringLiteral(" · ") + translateUtf8(kLevelsNoReaction).arg(levelReactions.zeroReaction);
    const int footTop = dense::drawLegendFooter(
        painter, QRect(rect.x() + 2, rect.y(), rect.width() - 4, rect.height()), caption,
        {{translateUtf8(kLevelsRespect), palette.accent}, {translateUtf8(kLevelsBreak), palette.textDim}}, true);

    // Multiplying before dividing matters in integers, as 55 / 100 alone would be 0. With y1 = 100
    // and footTop = 400 the tables get 294 * 55 / 100 = 161 and the charts 128; with footTop = 180
    // the share is 40 and the floor of 70 applies.
    int tableHeight = (footTop - y1 - 6) * 55 / 100;
    if (tableHeight <= 70)
        tableHeight = 70;
    // The right half is computed from what remains, so an odd pixel is not lost: a width of 301
    // splits into 148, a gap of 4, and 149.
    const int half = (rect.width() - 4) / 2;
    // Each table has its own sort column, direction and hit kind, so sorting one leaves the other
    // as it was.
    drawLevelTable(painter, QRect(rect.x(), y1, half, tableHeight), QString::fromUtf8(kLevelsByType), levelKindRows, true,
                   levelKindSortColumn, levelKindSortDescending, kHitLevelKindSort);
    drawLevelTable(painter, QRect(rect.x() + half + 4, y1, rect.width() - half - 4, tableHeight),
                   QString::fromUtf8(kLevelsBySymbol), levelSymbolRows, false, levelSymbolSortColumn,
                   levelSymbolSortDescending, kHitLevelSymbolSort);

    const int y2 = y1 + tableHeight + 5;
    const int chartHeight = footTop - y2 - 6 > 40 ? footTop - y2 - 6 : 40;
    drawReactionSizes(painter, QRect(rect.x(), y2, half, chartHeight));
    drawLevelDecay(painter, QRect(rect.x() + half + 4, y2, rect.width() - half - 4, chartHeight));
    painter.restore();
}

// Serves both tables; byKind switches the first column between kind and symbol. Returns the y just
// below the last thing painted, or the rect's bottom when there are no rows.
int JournalAnalyticsView::drawLevelTable(QPainter& painter, const QRect& rect, const QString& title,
                                         const QList<LevelScoreRow>& rows, bool byKind, int sortColumn,
                                         bool descending, int hitKind)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int yh = dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), title, 15);
    if (rows.isEmpty()) {
        // An empty table still gets a message area at least 20 high.
        const int room = rect.bottom() - yh;
        dense::drawEmptyState(painter, QRect(rect.x(), yh, rect.width(), room < 21 ? 20 : room),
                              QString::fromUtf8(kLevelsNoRows));
        painter.restore();
        return rect.bottom();
    }
    // Sorting a copy keeps the view's stored rows in their own order, and the const reference
    // untouched.
    QList<LevelScoreRow> sorted = rows;
    analytics::sortLevelRows(sorted, sortColumn, descending, byKind);

    // Also a copy, because the label and the widths are changed for this call while kLevelColumns
    // is shared by both tables.
    QList<TableColumn> columns = kLevelColumns;
    if (!byKind)
        columns[0].label = "SYMBOL";
    painter.setFont(analytics::boardFont(painter, 7));
    analytics::widenColumnsForLanguage(painter, columns);
    // Has to follow the widening, as the first column takes what the final widths of the others
    // leave over.
    columns[0].width = analytics::restColumnWidth(columns, rect.width(), 54);
    analytics::drawColumnHeaderRow(painter, rect.x() + 4, yh, columns, sortColumn, descending, hitKind, hits);

    painter.setFont(analytics::boardFont(painter, 8));
    // Rows are 15 high and 16 pixels are held back for the header. With yh = 115 and a bottom of
    // 260 that is 129 / 15 = 8 rows; of 11 rows, 3 are then reported by the line below the table.
    // The max keeps a very short rect from giving a negative count.
    const qsizetype capacity = std::min<qsizetype>(std::max(0, (rect.bottom() - yh - 16) / 15), sorted.size());
    int y = yh + 14;
    for (qsizetype i = 0; i < capacity; ++i, y += 15) {
        const LevelScoreRow& row = sorted[i];
        dense::paintRowBackground(painter, QRect(rect.x(), y, rect.width(), 15), int(i), 0.0, 0);
        int x = rect.x() + 4;
        for (const TableColumn& column : std::as_const(columns)) {
            // The cell is 4 narrower than its column while x moves by the full width, which leaves
            // a gap between neighbouring texts.
            const QRect cell(x, y, column.width - 4, 15);
            x += column.width;
            if (column.id == 0) {
                // Kind rows are named through their numeric key, symbol rows through their label;
                // a name too long for the column is elided.
                const QString name = byKind ? analytics::levelKindLabel(row.key) : row.label;
                painter.setPen(palette.textSecondary);
                drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter,
                                 QFontMetrics(painter.font()).elidedText(name, Qt::ElideRight, cell.width()));
                continue;
            }
            const LevelCell content = levelCell(row, column.id);
            painter.setPen(content.colour);
            drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, content.text);
        }
    }
    if (capacity < sorted.size()) {
        analytics::drawMoreRowsLine(painter, QRect(rect.x() + 4, y, rect.width() - 8, 12), sorted.size() - capacity);
        // Moves past the extra line so that the returned y includes it.
        y += 12;
    }
    painter.restore();
    return y;
}

// Shows how many reactions fell into each tick range. The empty message appears in two cases: no
// reaction was counted, or the plot is under 28 pixels high and has no room for bars.
void JournalAnalyticsView::drawReactionSizes(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const QRect plot = levelsPlotUnder(painter, rect, kLevelsReactionTitle);
    // Smallest range first, in step with kLevelsReactionLabels and the colours below.
    const std::array<int32_t, 6> counts{levelReactions.upTo1,  levelReactions.upTo2,  levelReactions.upTo4,
                                        levelReactions.upTo8,  levelReactions.upTo16, levelReactions.over16};
    int measured = 0;
    for (const int32_t count : counts)
        measured += count;
    if (measured < 1 || plot.height() < 28) {
        dense::drawEmptyState(painter, plot, QString::fromUtf8(kLevelsNoReactions));
        painter.restore();
        return;
    }
    // The deeper accent marks the three ranges up to 4 ticks, the plain accent those above.
    const std::array<QColor, 6> colours{palette.accentDeep, palette.accentDeep, palette.accentDeep,
                                        palette.accent,     palette.accent,     palette.accent};
    analytics::drawCountBars(painter, plot, counts, colours, kLevelsReactionLabels, 7);
    painter.restore();
}

// One column per age band, each with a bar for its respect rate, or a dash and a touch count when
// the band has too few decisions.
void JournalAnalyticsView::drawLevelDecay(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const QRect plot = levelsPlotUnder(painter, rect, kLevelsDecayTitle);
    if (levelDecay.isEmpty() || plot.height() < 28) {
        dense::drawEmptyState(painter, plot, QString::fromUtf8(kLevelsNoDecay));
        painter.restore();
        return;
    }
    const int n = int(levelDecay.size());
    // The empty check above guarantees n is at least 1. There are n - 1 gaps of 6: a width of 200
    // with 4 bands gives 182 / 4 = 45, so the columns and gaps take 198.
    const int colW = (plot.width() - 6 * n + 6) / n;
    // The 22 pixels are two text lines of 11, the percentage above the bar and the band label
    // below.
    const int plotH = plot.height() - 22;
    painter.setFont(analytics::boardFont(painter, 7));
    // A copy of the palette colour, so the lower alpha affects the fill only and the outline stays
    // solid.
    QColor fill = palette.accent;
    fill.setAlpha(130);
    for (int i = 0; i < n; ++i) {
        const LevelDecayBand& band = levelDecay[i];
        const int cx = plot.x() + i * (colW + 6);
        if (band.respectedCount + band.brokenCount >= analytics::kMinSample && !std::isnan(band.respectRate)) {
            // With plotH = 80 a rate of 65% gives a bar of 52, starting 39 below the plot's top
            // with its text in the 11 pixels above it. All bars share one base line, and the
            // minimum of 2 keeps a rate of 0% visible.
            const int h = std::max(int(band.respectRate / 100.0 * plotH), 2);
            const QRect bar(cx, plot.y() + plotH - h + 11, colW, h);
            painter.fillRect(bar, fill);
            painter.setPen(QPen(palette.accent, 1));
            analytics::drawBarOutline(painter, bar);
            drawText(painter, QRect(cx, plot.y() + plotH - h, colW, 11), Qt::AlignCenter,
                             analytics::percentText(band.respectRate));
        } else {
            painter.setPen(palette.textDim);
            drawText(painter, QRect(cx, plot.y(), colW, 11), Qt::AlignCenter, kLevelsDash);
            // The figure is touches, while the test above counts decisions, so n can reach the
            // minimum in a band that still shows a dash.
            drawText(painter, QRect(cx, plot.y() + 11, colW, 11), Qt::AlignCenter,
                             QStringLiteral("n=%1").arg(band.totalTouches));
        }
        painter.setPen(palette.textDim);
        // Painted for every band, with or without a bar, so the age axis stays complete.
        drawText(painter, QRect(cx, plot.bottom() - 11, colW, 11), Qt::AlignCenter, band.label);
    }
    painter.restore();
}

} // namespace veltrane
