#pragma once

// Where new and detached panels go. Monitors are addressed by their index in the list the
// windowing system reports, 0 first; an index that is no longer there means the primary.

#include <QList>
#include <QRect>

class QWidget;

namespace veltrane {

// The available areas (without task bars) of the connected screens in the windowing
// system's order, and the primary's index among them.
struct ScreenAreas {
    QList<QRect> available;
    int primary = 0;
};
ScreenAreas connectedScreenAreas();

// A restored window's geometry moved, and shrunk where it is larger, into the screen it
// overlaps most (the primary when it overlaps none), so no edge of it lies off every screen.
QRect restoredGeometryInside(const QRect& geometry, const ScreenAreas& screens);
// The same for a top-level window now; a maximised or full-screen one is left as it is.
void keepRestoredWindowInside(QWidget& window);

// The area of screen `screenIndex`; the primary's when that screen is not connected.
QRect screenAreaOrPrimary(const ScreenAreas& screens, int screenIndex);

// Available area (without task bars) of the screen, or of the primary screen when the
// index is out of range.
QRect screenAvailableGeometry(int screenIndex);

// Index of the screen showing the widget; 0 for none or an unlisted screen.
int screenIndexOf(const QWidget* widget);

// Gives the top-level window one cell of a columns x rows grid over the screen's available
// area and shows it; nothing for a null window or fewer than one column or row.
void placeOnScreenGrid(QWidget* window, int screenIndex, int column, int row, int columns, int rows);
// The same over a given area.
void placeOnScreenGrid(QWidget* window, const QRect& area, int column, int row, int columns, int rows);

// The geometry of the n-th floated dock: 1000 x 640 at most, cascading in steps of 34 px
// from (60, 60) over six positions, kept inside the area.
QRect cascadeFloatGeometry(const QRect& area, int cascadeIndex);

// One cell of a grid over the area; not clamped, so a cell beyond the grid lies outside.
QRect screenGridCell(const QRect& area, int column, int row, int columns, int rows);

// A dock popped to a monitor: 70 % of the area, centred.
QRect poppedDockGeometry(const QRect& area);

struct DetachedDockCell {
    int monitor = 0;
    int column = 0;
    int row = 0;
    int columns = 1;
    int rows = 1;
};

// Detach All: dock k goes to monitor k mod m, each monitor's docks tiled in a near-square
// grid in list order.
QList<DetachedDockCell> detachedDockCells(int dockCount, int monitorCount);

} // namespace veltrane
