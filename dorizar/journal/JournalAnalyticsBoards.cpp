/*
 * Orders the rows of the analytics tables and paints the elements their boards have in common. For
 * a table, the caller sets the painter's font, widens the columns, works out the rest column from
 * the new widths and then draws the header, which also records the click areas. A column id links
 * these steps: the header stores it in the click area, and the sort functions take it to choose
 * the value compared. The painting functions change the painter's pen, font or brush and mostly
 * leave it that way, so callers set their own before drawing on.
 */
#include "journal/JournalAnalyticsBoards.h"

#include "journal/JournalAnalyticsView.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QCollator>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane::analytics {

namespace {

const QString kBoardsDash = QStringLiteral("\u2014");
const char* const kBoardsMoreRows = "+%1 MORE";
const char* const kBoardsHorizontal = "HORIZONTAL";
const char* const kBoardsZone = "ZONE";
const char* const kBoardsTrendline = "TRENDLINE";
const QString kBoardsDescendingMark = QStringLiteral(" v");
const QString kBoardsAscendingMark = QStringLiteral(" ^");

// NaN after every number in both directions; two NaNs are equal.
bool edgeKeyBefore(double a, double b, bool descending)
{
    // Comparing NaN with < would make it equal to every number, which breaks the consistent
    // ordering std::stable_sort requires.
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return descending ? a > b : a < b;
}

// The ids 1 to 9 must match the range sortEdgeRows lets through; column 0, the label, is sorted
// there as text.
double edgeKey(const JournalStatsRow& row, int column)
{
    switch (column) {
    case 1:
        return row.trades;
    case 2:
        return row.winRatePct;
    case 3:
        return row.netPnl;
    case 4:
        return row.avgR;
    case 5:
        return row.profitFactor;
    case 6:
        return row.bestNet;
    case 7:
        return row.worstNet;
    case 8:
        return row.totalR;
    case 9:
        return row.maxDrawdown;
    default:
        return 0.0;
    }
}

double levelKey(const LevelScoreRow& row, int column)
{
    // A missing rate ranks below every real one: last in descending order but first in ascending,
    // unlike the edge rows, where NaN stays last both ways.
    const auto rate = [](double v) { return std::isnan(v) ? -1e18 : v; };
    switch (column) {
    case 1:
        return row.levelCount;
    case 2:
        return row.totalTouches;
    case 3:
        return rate(row.respectRate);
    case 4:
        return rate(row.breakRate);
    case 5:
        return row.avgReactionTicks;
    default:
        return 0.0;
    }
}

} // namespace

QString percentText(double value)
{
    if (std::isnan(value))
        return kBoardsDash;
    // The value is already a percentage, not a fraction: 66.7 gives "67%".
    return QStringLiteral("%1%").arg(QString::number(value, 'f', 0));
}

QString levelKindLabel(int kind)
{
    switch (kind) {
    case 0:
        return translateUtf8(kBoardsHorizontal);
    case 1:
        return translateUtf8(kBoardsZone);
    case 2:
        return translateUtf8(kBoardsTrendline);
    default:
        return kBoardsDash;
    }
}

void sortEdgeRows(QList<JournalStatsRow>& rows, int column, bool descending)
{
    if (column == 0) {
        // Compares labels by the rules of the locale, whereas sortLevelRows compares plain
        // character codes.
        QCollator collator;
        std::stable_sort(rows.begin(), rows.end(), [&](const JournalStatsRow& a, const JournalStatsRow& b) {
            const int order = collator.compare(a.label, b.label);
            // Descending turns the comparison round instead of reversing the sorted list, so equal
            // labels keep their order in both directions.
            return descending ? order > 0 : order < 0;
        });
        return;
    }
    if (column < 1 || column > 9)
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](const JournalStatsRow& a, const JournalStatsRow& b) {
        return edgeKeyBefore(edgeKey(a, column), edgeKey(b, column), descending);
    });
}

void sortLevelRows(QList<LevelScoreRow>& rows, int column, bool descending, bool byKind)
{
    if (column == 0) {
        // Rows grouped by kind sort by the text of their key instead of their label.
        const auto text = [byKind](const LevelScoreRow& row) { return byKind ? QString::number(row.key) : row.label; };
        std::stable_sort(rows.begin(), rows.end(), [&](const LevelScoreRow& a, const LevelScoreRow& b) {
            const int order = QString::compare(text(a), text(b), Qt::CaseSensitive);
            return descending ? order > 0 : order < 0;
        });
        return;
    }
    if (column < 1 || column > 5)
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](const LevelScoreRow& a, const LevelScoreRow& b) {
        const double ka = levelKey(a, column);
        const double kb = levelKey(b, column);
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        // Equal values fall back to the number of touches, more first whichever direction is
        // chosen; rows equal in that too keep their order.
        return a.totalTouches > b.totalTouches;
    });
}

// Changes a copy; the painter keeps its font until the caller sets the result.
QFont boardFont(const QPainter& painter, double points, bool bold)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QColor signTone(double value, const QColor& zero)
{
    const UiPalette& palette = uiPalette();
    // NaN fails both comparisons and gets the `zero` colour.
    return value > 0 ? palette.positive : value < 0 ? palette.negative : zero;
}

// Has to run before restColumnWidth, which subtracts the widths set here. Columns only grow, and
// room for the sort mark is included so that sorting by a column does not clip its header.
void widenColumnsForLanguage(const QPainter& painter, QList<TableColumn>& columns)
{
    if (currentLanguage() == QLatin1String("en"))
        return;
    const QFontMetrics metrics(painter.font());
    for (TableColumn& column : columns) {
        if (column.width > 0)
            column.width =
                std::max(column.width, metrics.horizontalAdvance(translateUtf8(column.label) + kBoardsDescendingMark) + 6);
    }
}

int restColumnWidth(const QList<TableColumn>& columns, int tableWidth, int minimum)
{
    int fixed = 0;
    // The rest column still has width 0 here and adds nothing. With a table of 400 and fixed
    // columns of 60, 50 and 50, the result is 232. When `minimum` applies, the columns can exceed
    // the table's width.
    for (const TableColumn& column : columns)
        fixed += column.width;
    return std::max(tableWidth - fixed - 8, minimum);
}

// Expects the rest column's width to be filled in already; at 0 its header would have no room.
// Hits are appended, so clearing old ones is up to the caller.
void drawColumnHeaderRow(QPainter& painter, int x, int y, const QList<TableColumn>& columns, int sortColumn,
                         bool descending, int hitKind, QList<HitRect>& hits)
{
    const UiPalette& palette = uiPalette();
    for (const TableColumn& column : columns) {
        const QRect cell(x, y, column.width, 13);
        const bool sorted = hitKind >= 0 && column.id == sortColumn;
        QString text = translateUtf8(column.label);
        if (sorted)
            text += descending ? kBoardsDescendingMark : kBoardsAscendingMark;
        painter.setPen(sorted ? palette.accent : palette.textDim);
        drawText(painter, cell, (column.id == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
        if (hitKind >= 0)
            hits.append({cell, hitKind, column.id});
        x += column.width;
    }
}

void drawMoreRowsLine(QPainter& painter, const QRect& rect, qsizetype leftOut)
{
    painter.setFont(boardFont(painter, 7));
    painter.setPen(uiPalette().textDim);
    drawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, translateUtf8(kBoardsMoreRows).arg(leftOut));
}

void drawKpiTiles(QPainter& painter, const QRect& area, int rows, int columns, std::span<const KpiTile> tiles)
{
    const std::vector<QRect> cells = dense::gridCells(area, rows, columns, 2, 3);
    // Stops at the shorter of cells and tiles, so surplus tiles are not drawn and surplus cells
    // stay empty.
    for (std::size_t i = 0; i < cells.size() && i < tiles.size(); ++i)
        dense::drawKpiTile(painter, cells[i], QString::fromUtf8(tiles[i].caption), tiles[i].value, tiles[i].colour);
}

void drawBarOutline(QPainter& painter, const QRect& bar)
{
    // Unsmoothed, so the outline stays on the bar's edge pixels.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // With a 1 px pen drawRect covers one pixel more than the rectangle's width and height, hence
    // the reduction by 1. Only the smoothing hint is restored afterwards; the brush stays off.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

// `colours` and `labels` must hold at least as many entries as `counts`, since all three are read
// with the same index.
void drawCountBars(QPainter& painter, const QRect& plot, std::span<const int32_t> counts,
                   std::span<const QColor> colours, std::span<const char* const> labels, double fontPoints)
{
    const int n = int(counts.size());
    if (n < 1)
        return;
    // Whole pixels only: a plot of 200 with five bars gives (200 - 16) / 5 = 36, and the pixels
    // left over stay empty at the right.
    const int barW = (plot.width() - 4 * (n - 1)) / n;
    // The 21 px kept free hold the number above the tallest bar (10) and the label row (11).
    const int plotH = plot.height() - 21;
    // At least 1, so that a plot whose counts are all 0 does not divide by zero.
    const int top = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const UiPalette& palette = uiPalette();
    painter.setFont(boardFont(painter, fontPoints));
    for (int i = 0; i < n; ++i) {
        const int bx = plot.x() + (barW + 4) * i;
        const int count = counts[std::size_t(i)];
        if (count >= 1) {
            // Small counts stay visible: 1 of 100 in a height of 79 would come to 0 px and is
            // drawn with 2.
            const int h = std::max(count * plotH / top, 2);
            QColor fill = colours[std::size_t(i)];
            fill.setAlpha(130);
            const QRect bar(bx, plot.y() + plotH - h + 10, barW, h);
            painter.fillRect(bar, fill);
            painter.setPen(QPen(colours[std::size_t(i)], 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            drawBarOutline(painter, bar);
            painter.setPen(palette.textMuted);
            // The box is 10 px high and ends where the bar begins, so the number moves with the
            // bar's height.
            drawText(painter, QRect(bx, plot.y() + plotH - h, barW, 10), Qt::AlignCenter, QString::number(count));
        }
        painter.setPen(palette.textDim);
        drawText(painter, QRect(bx, plot.bottom() - 11, barW, 11), Qt::AlignCenter,
                         QString::fromUtf8(labels[std::size_t(i)]));
    }
}

} // namespace veltrane::analytics
