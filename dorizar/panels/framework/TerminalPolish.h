#pragma once

// The application-wide polish of item views: compact row metrics, the Copy key as
// tab-separated text, and the view that last took the keyboard focus. Installed once at
// start-up on the application object, so it reaches every table and tree, including those
// of docks opened later.

#include <QAbstractItemView>
#include <QPointer>

class QObject;

namespace veltrane {

// Row metrics every table and tree gets when Qt first polishes it.
inline constexpr int kTableRowHeightPx = 17;
inline constexpr int kTableMinimumRowHeightPx = 15;
inline constexpr int kTreeIndentationPx = 12;
inline constexpr int kTreeIndentationKeptUpToPx = 14;

// The slot behind lastFocusedItemView; only the filter (and tests) write it.
QPointer<QAbstractItemView>& lastFocusedItemViewSlot();

// The table or tree that last took the keyboard focus anywhere in the application; null
// until one is focused and again once that view is gone. Focus moving to a widget that is
// not an item view leaves it as it was, so the table commands act on the last table used.
QAbstractItemView* lastFocusedItemView();

// Installs the filter on `app` (its parent); nothing for null.
void installTerminalPolish(QObject* app);

} // namespace veltrane
