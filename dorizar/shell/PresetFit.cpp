/*
 * Reshapes an already built tree of splitters and dock areas. The arithmetic functions turn an
 * extent and a few counts into a size list, and the tree functions collect splitters, call them
 * and hand the list to setSizes. An empty list means the splitter keeps its current sizes. No
 * state is kept between calls: each one reads the widgets as they stand, so the docks must be
 * placed first.
 */
#include "shell/PresetFit.h"

#include <DockAreaWidget.h>
#include <DockWidget.h>

#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMinKeptChildPx = 80;
constexpr int kMinColumnPx = 120;
// Floors for splitters that have no real size yet; setSizes spreads the actual room by relative
// weight, so the proportions survive.
constexpr int kMinShareWidthPx = 1200;
constexpr int kMinShareHeightPx = 900;

bool isEmptyDockArea(const QWidget* widget)
{
    const auto* area = qobject_cast<const ads::CDockAreaWidget*>(widget);
    return area && area->openDockWidgetsCount() == 0;
}

// The layout's splitters: a panel's own, inside its dock, are the panel's business.
QList<QSplitter*> splittersUnder(QWidget* root)
{
    QList<QSplitter*> splitters = root ? root->findChildren<QSplitter*>() : QList<QSplitter*>{};
    splitters.removeIf([](const QSplitter* splitter) {
        // The climb goes past the search root up to the window, so a root that sits inside a dock
        // yields no splitters at all.
        for (const QWidget* up = splitter->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<const ads::CDockWidget*>(up))
                return true;
        }
        return false;
    });
    return splitters;
}

int depthOf(const QWidget* widget)
{
    int depth = 0;
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        ++depth;
    return depth;
}

int extentOf(const QSplitter& splitter)
{
    return splitter.orientation() == Qt::Horizontal ? splitter.width() : splitter.height();
}

} // namespace

// With extent 900 and flags {false, true, false}, two children are kept and the result is {450, 0,
// 450}. With extent 100 the floor lifts the total to 160, so each kept child gets 80.
QList<int> collapsedSplitterSizes(int extent, const QList<bool>& emptyChildren)
{
    const auto kept = int(std::count(emptyChildren.cbegin(), emptyChildren.cend(), false));
    if (kept == 0 || kept == emptyChildren.size())
        return {};
    const int each = std::max(1, std::max(extent, kMinKeptChildPx * kept) / kept);
    QList<int> sizes;
    for (const bool empty : emptyChildren)
        sizes << (empty ? 0 : each);
    return sizes;
}

QList<int> balancedColumnSizes(int width, const QList<int>& columnCounts)
{
    int total = 0;
    for (const int columns : columnCounts)
        total += columns;
    // At least one column per child, so counts that are all zero cannot divide by zero. Width 1000
    // with counts {1, 3} gives {250, 750}.
    total = std::max(total, int(columnCounts.size()));
    const qint64 span = std::max(width, kMinColumnPx * total);
    QList<int> sizes;
    for (const int columns : columnCounts)
        sizes << std::max(1, int(columns * span / total));
    return sizes;
}

QList<int> heroSplitterSizes(int extent, double share, int index, int count)
{
    if (count < 2 || index < 0 || index >= count)
        return {};
    // Extent 1200, share 0.5, index 1 and count 3 give {300, 600, 300}. The division drops any
    // remainder, so the sum can fall a few pixels short.
    const int hero = int(extent * share);
    const int other = (extent - hero) / (count - 1);
    QList<int> sizes(count, other);
    sizes[index] = hero;
    return sizes;
}

double perLevelShare(double share, int levels)
{
    // Two levels with a share of 0.25 give 0.5 each, since 0.5 × 0.5 = 0.25.
    return levels <= 1 ? share : std::pow(share, 1.0 / levels);
}

bool holdsOpenDockArea(const QWidget* widget)
{
    if (const auto* area = qobject_cast<const ads::CDockAreaWidget*>(widget))
        return area->openDockWidgetsCount() > 0;
    const auto* splitter = qobject_cast<const QSplitter*>(widget);
    if (!splitter)
        return false;
    for (int i = 0; i < splitter->count(); ++i) {
        if (holdsOpenDockArea(splitter->widget(i)))
            return true;
    }
    return false;
}

int columnCount(const QWidget* widget)
{
    const auto* splitter = qobject_cast<const QSplitter*>(widget);
    // A stack of rows is one column.
    if (!splitter || splitter->count() == 0 || splitter->orientation() == Qt::Vertical)
        return 1;
    int columns = 0;
    for (int i = 0; i < splitter->count(); ++i)
        columns += columnCount(splitter->widget(i));
    return std::max(columns, 1);
}

void collapseEmptyAreas(QWidget* root)
{
    for (QSplitter* splitter : splittersUnder(root)) {
        if (splitter->count() < 2)
            continue;
        QList<bool> empty;
        // Only a direct child that is a dock area can be marked; a nested splitter counts as kept
        // even when nothing in it is open, and hideEmptySplitters deals with that one.
        for (int i = 0; i < splitter->count(); ++i)
            empty << isEmptyDockArea(splitter->widget(i));
        const QList<int> sizes = collapsedSplitterSizes(extentOf(*splitter), empty);
        if (!sizes.isEmpty())
            splitter->setSizes(sizes);
    }
}

void hideEmptySplitters(QWidget* root)
{
    QList<QSplitter*> splitters = splittersUnder(root);
    std::stable_sort(splitters.begin(), splitters.end(),
                     [](const QSplitter* a, const QSplitter* b) { return depthOf(a) > depthOf(b); });
    for (QSplitter* splitter : std::as_const(splitters)) {
        // Its own flag, not isVisible(): the opening desk is laid out before the window shows.
        const bool wanted = holdsOpenDockArea(splitter);
        // Equal values mean the flag disagrees with what is wanted: hidden but needed, or shown
        // but empty.
        if (splitter->isHidden() == wanted)
            splitter->setVisible(wanted);
    }
}

void balanceColumnWidths(QWidget* root)
{
    for (QSplitter* splitter : splittersUnder(root)) {
        if (splitter->orientation() != Qt::Horizontal || splitter->count() < 2)
            continue;
        QList<int> columns;
        for (int i = 0; i < splitter->count(); ++i)
            columns << columnCount(splitter->widget(i));
        splitter->setSizes(balancedColumnSizes(splitter->width(), columns));
    }
}

void setDockWidthShare(ads::CDockWidget* dock, double share)
{
    QWidget* from = dock ? dock->dockAreaWidget() : nullptr;
    if (!from)
        return;
    struct Level {
        QSplitter* splitter;
        int index;
    };
    QList<Level> levels;
    // `from` trails one step behind `parent`, so at each splitter it is the direct child that
    // leads to the dock, which is what indexOf needs.
    for (QWidget* parent = from->parentWidget(); parent; from = parent, parent = parent->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(parent);
        if (splitter && splitter->orientation() == Qt::Horizontal && splitter->count() >= 2)
            levels.append({splitter, splitter->indexOf(from)});
    }
    if (levels.isEmpty())
        return;
    const double each = perLevelShare(share, int(levels.size()));
    for (const Level& level : std::as_const(levels)) {
        const int width = std::max(level.splitter->width(), kMinShareWidthPx);
        const QList<int> sizes = heroSplitterSizes(width, each, level.index, level.splitter->count());
        if (!sizes.isEmpty())
            level.splitter->setSizes(sizes);
    }
}

void setDockHeightShare(ads::CDockWidget* dock, double share)
{
    QWidget* from = dock ? dock->dockAreaWidget() : nullptr;
    if (!from)
        return;
    for (QWidget* parent = from->parentWidget(); parent; from = parent, parent = parent->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(parent);
        if (!splitter || splitter->orientation() != Qt::Vertical || splitter->count() < 2)
            continue;
        const int height = std::max(splitter->height(), kMinShareHeightPx);
        const QList<int> sizes = heroSplitterSizes(height, share, splitter->indexOf(from), splitter->count());
        if (!sizes.isEmpty())
            splitter->setSizes(sizes);
        // Only the nearest fitting splitter is sized; those further up keep their heights.
        return;
    }
}

} // namespace veltrane
