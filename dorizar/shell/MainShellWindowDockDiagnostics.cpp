/*
 * Serves diagnostics of the shell window: it writes the dock layout as text to the file named by
 * an environment variable, or to stderr, and it opens a panel by slot name and returns its widget.
 * The new panel is found by comparing the manager's dock map before and after the slot runs.
 */
#include "shell/DockDiagnostics.h"
#include "shell/MainShellWindow.h"
#include "shell/NewsPanelDock.h"
#include "shell/PanelKindSlots.h"
#include "shell/ShellInvoke.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <cstdio>

namespace veltrane {

void MainShellWindow::dumpDockLayoutTree()
{
    if (!dockManager)
        return;
    const QByteArray path = qgetenv(kPresetWorkspaceDumpEnv);
    std::FILE* file = path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
    writeDockLayoutTree(file ? file : stderr, dockManager);
    if (file)
        std::fclose(file);
}

QList<QObject*> MainShellWindow::addPanelSlotHosts()
{
    return {this, newsPanelDock.get(), panelKindSlots.get()};
}

QWidget* MainShellWindow::invokeAddPanelSlot(const QString& slotName)
{
    if (!dockManager)
        return nullptr;
    const QMap<QString, ads::CDockWidget*> before = dockManager->dockWidgetsMap();
    // Only names of the slot table reach the meta-object system.
    if (!callAddPanelSlot(addPanelSlotHosts(), slotName.toUtf8()))
        return nullptr;
    const QMap<QString, ads::CDockWidget*> after = dockManager->dockWidgetsMap();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() && !before.contains(it.key()))
            return detachPanelForShot(it.value());
    }
    // Reached when the slot added no new name to the map, as when its panel was already open; the
    // dock is then matched by the slot's name.
    return detachPanelForShot(dockMatchingSlotName(after, slotName));
}

} // namespace veltrane
