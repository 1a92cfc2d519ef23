// The pieces the analytics boards share: table columns and their sort orders, the percent
// and level-kind texts, and the painting steps several boards repeat (sortable header row,
// the "+N MORE" line, the count histograms).
#pragma once

#include "journal/JournalStats.h"
#include "journal/LevelScoreRow.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <span>

class QFont;
class QPainter;

namespace veltrane {

struct HitRect;

namespace analytics {

// One column of an analytics table; width 0 marks the column that takes the rest.
struct TableColumn {
    int id = 0;
    const char* label = "";
    int width = 0;
};

// A text with its colour: a table cell or a tile's value.
struct TextCell {
    QString text;
    QColor colour;
};

struct KpiTile {
    const char* caption;
    QString value;
    QColor colour;
};

// Decisions below this show dashes in the graded tables.
constexpr int kMinSample = 5;

// "—" for NaN, else the whole percent ("67%").
QString percentText(double value);
// "HORIZONTAL", "ZONE", "TRENDLINE" (translated); "—" for any other kind.
QString levelKindLabel(int kind);

// Stable sorts; equal keys keep the store's order.
void sortEdgeRows(QList<JournalStatsRow>& rows, int column, bool descending);
void sortLevelRows(QList<LevelScoreRow>& rows, int column, bool descending, bool byKind);

// The painter's font at a point size.
QFont boardFont(const QPainter& painter, double points, bool bold = false);
// Positive above 0, negative below, `zero` at 0.
QColor signTone(double value, const QColor& zero);
// Under another language than English, a fixed column widens to its translated header
// plus the sort marker; the rest column keeps width 0. Uses the painter's current font.
void widenColumnsForLanguage(const QPainter& painter, QList<TableColumn>& columns);
// The rest column: what the fixed ones leave of `tableWidth` less 8, at least `minimum`.
int restColumnWidth(const QList<TableColumn>& columns, int tableWidth, int minimum);
// Header cells from x across, 13 px high, in the painter's current font. A sortable row
// (hitKind >= 0) marks the sorted column and registers every cell as a click target.
void drawColumnHeaderRow(QPainter& painter, int x, int y, const QList<TableColumn>& columns, int sortColumn,
                         bool descending, int hitKind, QList<HitRect>& hits);
// The "+%1 MORE" line of a table that left rows out.
void drawMoreRowsLine(QPainter& painter, const QRect& rect, qsizetype leftOut);

// The tiles in a grid of `rows` x `columns` cells (margin 2, gap 3), row by row.
void drawKpiTiles(QPainter& painter, const QRect& area, int rows, int columns, std::span<const KpiTile> tiles);
// A 1 px outline on the bar's edge pixels, in the painter's pen.
void drawBarOutline(QPainter& painter, const QRect& bar);
// Bars of counts across `plot`, 4 px apart, counts above and labels below, each bar in its
// colour at alpha 130 with a full-colour outline. Zero counts get only their label.
void drawCountBars(QPainter& painter, const QRect& plot, std::span<const int32_t> counts,
                   std::span<const QColor> colours, std::span<const char* const> labels, double fontPoints);

} // namespace analytics
} // namespace veltrane
