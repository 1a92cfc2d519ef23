/*
 * Opens dock panels by key and arranges them into a named multi-monitor layout. Applying a layout
 * finds it by id, closes the docks already open, then opens each cell's panel through the by-key
 * lookup, floats it and puts its container on the cell's monitor grid. A cell whose panel does not
 * open or float is skipped, and the rest still go on.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "shell/DockPlacement.h"
#include "shell/MultiMonitorLayout.h"
#include "shell/PanelOpenKeys.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QScopedValueRollback>
#include <QStatusBar>

namespace veltrane {

namespace {

constexpr int kMultiMonitorAppliedMessageMs = 3000;
constexpr char kMultiMonitorAppliedMessage[] = "Applied \"%1\" multi-monitor layout";

} // namespace

ads::CDockWidget* MainShellWindow::openPanelByKey(const QString& key)
{
    // The catalog is asked first, so a key known to both tables opens the catalog's panel.
    if (findCatalogEntry(key))
        return showCatalogPanel(key);
    const PanelOpenKey* row = findPanelOpenKey(key);
    if (!row)
        return nullptr;
    // Always called: the opener makes the dock on first use and brings it forward after.
    runPanelOpener(this, row->opener);
    // Null when the opener left no dock under this key, so callers must check the result.
    return panelState->singletonDocks.value(row->dockKey);
}

void MainShellWindow::applyMultiMonitorLayout(const QString& id)
{
    const MultiMonitorLayout* layout = findMultiMonitorLayout(id);
    // An unknown id leaves before closeAllDocks, so the present docks stay as they are.
    if (!layout)
        return;
    // Silences the per-dock open, close and float cues for the whole change.
    const QScopedValueRollback quietCues(layoutChangeInProgress, true);
    closeAllDocks();
    // A source set in the workspace state takes the place of the connected screens.
    const ScreenAreas screens = workspaceState->screenAreasSource ? workspaceState->screenAreasSource() : connectedScreenAreas();
    for (const MonitorCell& cell : layout->cells) {
        ads::CDockWidget* dock = openPanelByKey(cell.panelKey);
        if (!dock || !dockManager)
            continue;
        ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(dock);
        if (!container)
            continue;
        placeOnScreenGrid(container, screenAreaOrPrimary(screens, cell.monitor), cell.column, cell.row, cell.columns,
                          cell.rows);
    }
    statusBar()->showMessage(translate(QString::fromUtf8(kMultiMonitorAppliedMessage)).arg(translateOrKeep(layout->title)),
                             kMultiMonitorAppliedMessageMs);
}

} // namespace veltrane
