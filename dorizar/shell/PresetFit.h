#pragma once

// Splitter sizes after a desk is laid out: empty dock areas get no room, splitters with
// nothing open are hidden, columns widen with what they hold, and a hero dock gets a fixed
// share. Works on the QSplitters the docking library makes; nothing is stored.

#include <QList>

class QWidget;

namespace ads {
class CDockWidget;
}

namespace veltrane {

// -- the arithmetic, one splitter at a time --
// Sizes that give the marked (empty) children 0 and share the extent among the others,
// 80 px each at least; empty when every child or none is marked (leave it alone).
QList<int> collapsedSplitterSizes(int extent, const QList<bool>& emptyChildren);
// Sizes in proportion to each child's column count, 120 px a column at least.
QList<int> balancedColumnSizes(int width, const QList<int>& columnCounts);
// The child at `index` gets trunc(extent × share), the others share the rest evenly.
QList<int> heroSplitterSizes(int extent, double share, int index, int count);
// The share each of `levels` nested splitters gives, so that their product is `share`.
double perLevelShare(double share, int levels);

// -- on the widget tree --
// A dock area with an open dock, or a splitter holding one at any depth.
bool holdsOpenDockArea(const QWidget* widget);
// 1 for anything but a horizontal splitter with children; for one, the sum over them.
int columnCount(const QWidget* widget);
// Every splitter under `root` with an empty dock area beside kept ones.
void collapseEmptyAreas(QWidget* root);
// Every splitter under `root`, deepest first, shown only while it holds an open area.
void hideEmptySplitters(QWidget* root);
// Every horizontal splitter under `root` sized by the columns of its children.
void balanceColumnWidths(QWidget* root);
// The dock's column takes `share` of the width across every horizontal splitter above it.
void setDockWidthShare(ads::CDockWidget* dock, double share);
// The dock's row takes `share` of the height of the nearest vertical splitter above it.
void setDockHeightShare(ads::CDockWidget* dock, double share);

} // namespace veltrane
