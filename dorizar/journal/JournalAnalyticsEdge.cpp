// The edge tables: per tag and per symbol on the overview, per playbook setup on board 1
// and per dealer gamma regime captured at entry on board 4.
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalAnalyticsBoards.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

using analytics::TableColumn;

// Stands in a cell whose figure does not exist or rests on too few trades.
const QString kEdgeDash = QStringLiteral("\u2014");
const char* const kEdgeNoTrades = "no closed trades in range";
const char* const kEdgeNoSetups = "no trades linked to a playbook setup yet";
const char* const kEdgeSetupTitle = "EDGE — BY PLAYBOOK SETUP";
// %1 is filled from analytics::kMinSample, the same constant the tables test, so the footnote
// follows the threshold if it changes.
const char* const kEdgeSetupFootnote = "YOUR setups · YOUR fills · n<%1 = dashes · an audit, not a signal";
const char* const kRegimeTitle = "EDGE — BY DEALER REGIME";
const char* const kRegimeFootnote = "regime frozen AT ENTRY · never re-derived from today's book · n<%1 = dashes";
// %1 is the regime label. %2 and %3 are numbers of samples, not the 0DTE and wall values
// themselves.
const char* const kRegimeReading = "%1: %2 0DTE · %3 wall";
const char* const kRegimeReadings = "readings — %1";
// Indexed by the regime's integer value, so the order here has to match it. The third entry is
// also the one whose name is painted dim.
const char* const kRegimeLabels[] = {"POSITIVE GAMMA", "NEGATIVE GAMMA", "NO REGIME CAPTURED"};

// Says which sort state, columns and empty text drawEdgeTable uses. A kind that is neither symbol
// nor setup is handled as the tag table.
constexpr int kEdgeTableByTag = 0;
constexpr int kEdgeTableBySymbol = 1;
constexpr int kEdgeTableBySetup = 2;
// Below these widths a table keeps its first six columns, from the name to PF.
constexpr int kEdgeNarrowWidth = 396;
constexpr int kRegimeNarrowWidth = 430;

// Each entry is an id, a label and a width. The cell functions switch on the id and not on the
// position. The first width is 0 because the name column is given its width at paint time. The
// order matters as well, since narrow boards cut the list after the sixth entry.
const QList<TableColumn> kEdgeTagColumns = {{0, "TAG", 0},   {1, "TRD", 30}, {2, "WIN%", 36}, {3, "NET", 56},
                                            {4, "AVG R", 44}, {5, "PF", 32},  {6, "MAX+", 50}, {7, "MAX-", 50}};
const QList<TableColumn> kEdgeSetupColumns = {{0, "SETUP", 0},  {1, "TRD", 34}, {2, "WIN%", 40},
                                              {3, "NET", 60},   {4, "EXP R", 48}, {5, "PF", 36},
                                              {8, "ΣR", 48},    {9, "MAX DD", 58}};
// Ids 6 and 7 mean something else here than in the tag table, so these rows have to go through
// regimeCell and not edgeTableCell.
const QList<TableColumn> kRegimeColumns = {{0, "REGIME", 0}, {1, "TRD", 34}, {2, "WIN%", 42},
                                           {3, "NET", 62},    {4, "EXP R", 50}, {5, "PF", 38},
                                           {6, "0DTE", 52},   {7, "WALL DIST", 74}};

using EdgeCell = analytics::TextCell;

EdgeCell edgeDash()
{
    return {kEdgeDash, uiPalette().textDim};
}

// NaN stands for a missing R. It has no sign to colour by, so it is painted dim.
EdgeCell edgeRText(double r)
{
    const UiPalette& palette = uiPalette();
    return {analytics::rMultipleText(r), std::isnan(r) ? palette.textDim : analytics::signTone(r, palette.textPrimary)};
}

// The cells the edge and regime tables share: trades, win rate, net, R and profit factor.
EdgeCell edgeCommonCell(const JournalStatsRow& row, int column, double rValue)
{
    // The caller chooses which R figure to hand in, because the shared row carries both an average
    // and a total.
    const UiPalette& palette = uiPalette();
    switch (column) {
    case 1:
        return {QString::number(row.trades), palette.textMuted};
    case 2:
        if (std::isnan(row.winRatePct))
            return edgeDash();
        // The colour tests the unrounded rate, so 49.6 prints as 50% and still takes the negative
        // colour.
        return {QStringLiteral("%1%").arg(QString::number(row.winRatePct, 'f', 0)),
                row.winRatePct >= 50.0 ? palette.positive : palette.negative};
    case 3:
        return {analytics::signedMoneyText(row.netPnl), analytics::signTone(row.netPnl, palette.textPrimary)};
    case 4:
    case 8:
        return edgeRText(rValue);
    case 5:
        if (std::isnan(row.profitFactor))
            return edgeDash();
        // NaN and infinity are caught before the number is formatted. NaN becomes a dash and
        // infinity gets its own sign in the positive colour.
        if (std::isinf(row.profitFactor))
            return {QStringLiteral("∞"), palette.positive};
        return {QString::number(row.profitFactor, 'f', 2), row.profitFactor >= 1.0 ? palette.positive : palette.negative};
    default:
        return edgeDash();
    }
}

// Answers the columns that only the edge tables have and leaves the rest to edgeCommonCell, with
// the average R for column 4.
EdgeCell edgeTableCell(const JournalStatsRow& row, int column)
{
    const UiPalette& palette = uiPalette();
    switch (column) {
    case 6:
        // The best trade shows only if it made money and the worst only if it lost. A group
        // without a winner therefore has a dash under MAX+ and not a negative best.
        return row.bestNet > 0 ? EdgeCell{analytics::signedMoneyText(row.bestNet), palette.positive} : edgeDash();
    case 7:
        return row.worstNet < 0 ? EdgeCell{analytics::signedMoneyText(row.worstNet), palette.negative} : edgeDash();
    case 8:
        return edgeRText(row.totalR);
    case 9:
        // The drawdown is held as a positive amount and the minus sign is added here. Zero becomes
        // a dash.
        return row.maxDrawdown > 0
                   ? EdgeCell{QStringLiteral("-") + dense::formatMoney(row.maxDrawdown), palette.negative}
                   : edgeDash();
    default:
        return edgeCommonCell(row, column, row.avgR);
    }
}

// The two regime figures have their own sample counts, because a trade can count in the row
// without having a reading. A row with many trades can therefore still show a dash here.
EdgeCell regimeCell(const GammaRegimeStats& row, int column)
{
    const UiPalette& palette = uiPalette();
    switch (column) {
    case 6:
        if (row.zeroDteSamples < 1)
            return edgeDash();
        // The mean is printed with a percent sign and no scaling, so it has to arrive on a 0 to
        // 100 scale.
        return {QStringLiteral("%1%").arg(QString::number(row.zeroDteMean, 'f', 0)), palette.textSecondary};
    case 7:
        if (row.wallSamples < 1)
            return edgeDash();
        return {QString::number(row.wallDistMedian, 'f', 1), palette.textSecondary};
    default:
        return edgeCommonCell(row.stats, column, row.stats.avgR);
    }
}

void drawEdgeCell(QPainter& painter, const QRect& cell, const EdgeCell& content)
{
    painter.setPen(content.colour);
    drawText(painter, cell, Qt::AlignRight | Qt::AlignVCenter, content.text);
}

// Elides with the metrics of the painter's current font, so the caller has to set the row font
// first.
void drawNameCell(QPainter& painter, const QRect& cell, const QString& name, const QColor& colour)
{
    painter.setPen(colour);
    drawText(painter, cell, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(name, Qt::ElideRight, cell.width()));
}

// The footnote band at the bottom; returns the area above it, never under 40 px.
QRect boardAboveFootnote(QPainter& painter, const QRect& rect, const QString& footnote)
{
    const int footTop = dense::drawLegendFooter(painter, QRect(rect.x() + 2, rect.y(), rect.width() - 4, rect.height()),
                                                footnote, {}, true);
    // Leaves 4 px between the content and the footnote. With a board at y 100 and a footnote at
    // 300 the area is 196 px high.
    return QRect(rect.x(), rect.y(), rect.width(), std::max(footTop - rect.y() - 4, 40));
}

} // namespace

// Serves the tag, symbol and setup tables. The kind picks the sort state, the column list and the
// click kind, then one loop paints the rows. Only the setup table hides figures of thin samples.
void JournalAnalyticsView::drawEdgeTable(QPainter& painter, const QRect& rect, const QString& title,
                                         const QList<JournalStatsRow>& rows, int tableKind)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int top = dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), title, 15);
    // Leaves before the column header is drawn, so an empty table adds no sort targets to hits.
    // The early return needs its own restore to balance the save above.
    if (rows.isEmpty()) {
        dense::drawEmptyState(painter, QRect(rect.x(), top, rect.width(), rect.bottom() - top),
                              QString::fromUtf8(tableKind == kEdgeTableBySetup ? kEdgeNoSetups : kEdgeNoTrades));
        painter.restore();
        return;
    }

    int sortColumn = tagSortColumn;
    bool descending = tagSortDescending;
    int hitKind = kHitTagSort;
    if (tableKind == kEdgeTableBySymbol) {
        sortColumn = symbolSortColumn;
        descending = symbolSortDescending;
        hitKind = kHitSymbolSort;
    } else if (tableKind == kEdgeTableBySetup) {
        sortColumn = setupSortColumn;
        descending = setupSortDescending;
        hitKind = kHitSetupSort;
    }
    // Sorts a copy, since the caller's list is const and is the view's own data when it comes from
    // drawSetupEdgeBoard.
    QList<JournalStatsRow> sorted = rows;
    analytics::sortEdgeRows(sorted, sortColumn, descending);

    // Also a copy, because the label, the number of columns and the widths change below while the
    // constant lists are shared by later paints.
    QList<TableColumn> columns = tableKind == kEdgeTableBySetup ? kEdgeSetupColumns : kEdgeTagColumns;
    if (tableKind == kEdgeTableBySymbol)
        columns[0].label = "SYMBOL";
    // Columns have to be dropped before the widths are worked out, so that the name column can
    // take the room they free.
    if (rect.width() < kEdgeNarrowWidth)
        columns.resize(6);
    painter.setFont(analytics::boardFont(painter, 7));
    analytics::widenColumnsForLanguage(painter, columns);
    // Comes after the widening, because the name column's width is derived from the other columns'
    // final widths.
    columns[0].width = analytics::restColumnWidth(columns, rect.width(), 54);
    analytics::drawColumnHeaderRow(painter, rect.x() + 4, top, columns, sortColumn, descending, hitKind, hits);

    painter.setFont(analytics::boardFont(painter, 8));
    // Counts the 15 px rows that fit and never goes below zero. With 166 px under the section
    // header, 150 / 15 gives 10 rows. If the list holds 14, the line below the table is told of 4
    // more.
    const qsizetype visible = std::min<qsizetype>(std::max(0, (rect.bottom() - top - 16) / 15), sorted.size());
    int y = top + 14;
    for (qsizetype i = 0; i < visible; ++i, y += 15) {
        const JournalStatsRow& row = sorted[i];
        dense::paintRowBackground(painter, QRect(rect.x(), y, rect.width(), 15), int(i), 0.0, 0);
        // A setup with fewer than kMinSample trades keeps its name, its trade count and its net.
        // The ratios become dashes, as a few trades say little about them.
        const bool thin = tableKind == kEdgeTableBySetup && row.trades < analytics::kMinSample;
        int x = rect.x() + 4;
        for (const TableColumn& column : std::as_const(columns)) {
            // Cells are 4 px narrower than their column, which keeps neighbouring texts apart.
            const QRect cell(x, y, column.width - 4, 15);
            x += column.width;
            if (column.id == 0) {
                // Tags and setups may carry a colour of their own. Symbols, and rows without a
                // valid colour, use the secondary text colour.
                const bool tinted = tableKind != kEdgeTableBySymbol && row.color.isValid();
                drawNameCell(painter, cell, row.label, tinted ? row.color : palette.textSecondary);
            } else if (thin && column.id != 1 && column.id != 3) {
                drawEdgeCell(painter, cell, edgeDash());
            } else {
                drawEdgeCell(painter, cell, edgeTableCell(row, column.id));
            }
        }
    }
    // After the loop y is the first free line under the last painted row.
    if (visible < sorted.size())
        analytics::drawMoreRowsLine(painter, QRect(rect.x() + 4, y, rect.width() - 8, 12), sorted.size() - visible);
    painter.restore();
}

// The footnote goes first because its top edge decides how much height the table gets. The table
// then does its own sorting and its own check for an empty list.
void JournalAnalyticsView::drawSetupEdgeBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const QRect area =
        boardAboveFootnote(painter, rect, translateUtf8(kEdgeSetupFootnote).arg(analytics::kMinSample));
    drawEdgeTable(painter, area, QString::fromUtf8(kEdgeSetupTitle), setupStats, kEdgeTableBySetup);
    painter.restore();
}

// Follows the same order as the setup board, with the footnote before the table, but paints its
// own rows. They keep the order of regimeStats, as this table has no sort state.
void JournalAnalyticsView::drawRegimeBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const QRect area = boardAboveFootnote(painter, rect, translateUtf8(kRegimeFootnote).arg(analytics::kMinSample));
    const int top = dense::drawSectionHeader(painter, area.x(), area.y(), area.width(), QString::fromUtf8(kRegimeTitle), 15);
    // The list may hold rows with zero trades, so checking whether it is empty would not be
    // enough. One regime with trades brings up the full table, where the others show 0 and dashes.
    const bool anyTrades = std::any_of(regimeStats.cbegin(), regimeStats.cend(),
                                       [](const GammaRegimeStats& row) { return row.stats.trades > 0; });
    if (!anyTrades) {
        dense::drawEmptyState(painter, QRect(area.x(), top, area.width(), area.bottom() - top),
                              QString::fromUtf8(kEdgeNoTrades));
        painter.restore();
        return;
    }

    QList<TableColumn> columns = kRegimeColumns;
    // Drops the 0DTE and wall columns on a narrow board. Their sample counts still appear in the
    // readings line.
    if (area.width() < kRegimeNarrowWidth)
        columns.resize(6);
    painter.setFont(analytics::boardFont(painter, 8));
    analytics::widenColumnsForLanguage(painter, columns);
    columns[0].width = analytics::restColumnWidth(columns, area.width(), 120);
    analytics::drawColumnHeaderRow(painter, area.x() + 4, top, columns, -1, false, -1, hits);

    painter.setFont(analytics::boardFont(painter, 9));
    QStringList readings;
    int y = top + 14;
    int index = 0;
    for (const GammaRegimeStats& row : std::as_const(regimeStats)) {
        // Keeps the label index inside the three entries. A value above 2 uses the last label.
        const int regime = std::clamp(int(row.regime), 0, 2);
        // Collected before the height check, so a regime whose row does not fit still gets its
        // counts into the readings line.
        if (row.stats.trades > 0)
            readings.append(translateUtf8(kRegimeReading)
                                .arg(translateUtf8(kRegimeLabels[regime]), QString::number(row.zeroDteSamples),
                                     QString::number(row.wallSamples)));
        // Skips and does not break, because later regimes still have to add their readings.
        if (y + 17 > area.bottom())
            continue;
        dense::paintRowBackground(painter, QRect(area.x(), y, area.width(), 17), index++, 0.0, 0);
        int x = area.x() + 4;
        for (const TableColumn& column : std::as_const(columns)) {
            const QRect cell(x, y, column.width - 4, 17);
            x += column.width;
            if (column.id == 0) {
                drawNameCell(painter, cell, translate(row.stats.label),
                             regime == 2 ? palette.textDim : palette.textSecondary);
            } else if (row.stats.trades == 0) {
                // There are three levels. No trades gives a 0 and dashes, fewer than kMinSample
                // gives the count and the net, and from kMinSample on regimeCell fills each
                // column.
                drawEdgeCell(painter, cell, column.id == 1 ? EdgeCell{QStringLiteral("0"), palette.textDim} : edgeDash());
            } else if (row.stats.trades < analytics::kMinSample && column.id != 1 && column.id != 3) {
                drawEdgeCell(painter, cell, edgeDash());
            } else {
                drawEdgeCell(painter, cell, regimeCell(row, column.id));
            }
        }
        y += 17;
    }
    // Here y is the first free line, and the readings are left out when less than 13 px remain
    // below it.
    if (!readings.isEmpty() && area.bottom() >= y + 13) {
        painter.setFont(analytics::boardFont(painter, 8));
        painter.setPen(palette.textDim);
        drawText(painter, QRect(area.x() + 4, y, area.width() - 8, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         translateUtf8(kRegimeReadings).arg(readings.join(QStringLiteral("   "))));
    }
    painter.restore();
}

} // namespace veltrane
