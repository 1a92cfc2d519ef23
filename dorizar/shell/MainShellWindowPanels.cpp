/*
 * Builds, registers, surfaces and floats the dock panels of the main window. Opening follows one
 * path: a maker creates the dock, ensureSingletonDock records it in panelState->singletonDocks and
 * runs a placer that puts it into the dock manager, and openBuiltPanel brings it to the front.
 * While workspaceState->restoreStaging is set, the placer is handed to the staging object instead
 * of being run, and makeRestoredPanelDock leaves the body to be built later. Surfacing therefore
 * forces the body with DeferredDockPanel::buildNow before touching it. restorePanel feeds saved
 * keys into the same openers, and the monitor commands move docks into floating windows.
 */
#include "shell/MainShellWindow.h"

#include "services/Logger.h"
#include "shell/DeferredDockPanel.h"
#include "shell/DockAutoHide.h"
#include "shell/DockPlacement.h"
#include "shell/PanelKeys.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <DockAreaWidget.h>
#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <array>

namespace veltrane {

namespace {

constexpr int kMonitorGoneMessageMs = 6000;
constexpr int kDetachedMessageMs = 3000;

void showFloating(ads::CFloatingDockContainer* container, const QRect& geometry)
{
    // The geometry is set before show, so the window first appears where it belongs instead of
    // jumping there.
    container->setGeometry(geometry);
    container->show();
    container->raise();
    container->activateWindow();
}

// Returns a list of its own in object name order, so a caller can float the docks while walking
// it. Docks that already float are included; closed ones are not.
QList<ads::CDockWidget*> openDocks(const ads::CDockManager& manager)
{
    QList<ads::CDockWidget*> docks;
    const auto byName = manager.dockWidgetsMap();
    for (ads::CDockWidget* dock : byName) {
        if (dock && !dock->isClosed())
            docks.append(dock);
    }
    return docks;
}

// "timeSales" -> "time-sales"; a key that is already a dock name stays as it is.
QString kebabCase(const QString& key)
{
    QString out;
    out.reserve(key.size() + 4);
    for (const QChar c : key) {
        // The isEmpty test keeps a leading capital from producing a leading hyphen. Each capital
        // starts a new word, so "tpoV2" gives "tpo-v2" and "ABTest" gives "a-b-test".
        if (c.isUpper() && !out.isEmpty())
            out += QLatin1Char('-');
        out += c.toLower();
    }
    return out;
}

QString panelDockName(const QString& key)
{
    static const QString suffix = QStringLiteral("-panel");
    // "timeSales" becomes "time-sales-panel". A key that already ends in the suffix is returned
    // untouched, so applying this twice changes nothing.
    return key.endsWith(suffix) ? key : kebabCase(key) + suffix;
}

// "timeSales" -> "Time Sales": the title of a panel that has no window of its own yet.
QString placeholderTitle(const QString& key)
{
    // Skipping empty parts guarantees that each word has a first character to capitalise below.
    QStringList words = kebabCase(key).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// The docks a re-attached panel tabs beside, in order; the first one docked in the main
// window and visible wins.
constexpr std::array kAnchorDockKeys{"chartCanvas", "footprintV2", "tpoV2"};

// The branch names serve the EXIT log line of surfaceSingletonDock and steer nothing.
constexpr char kBranchInPlace[] = "surface-in-place";
constexpr char kBranchBesideSibling[] = "reattach-tab-to-sibling";
constexpr char kBranchCentre[] = "reattach-center-root";

// The area a re-attached dock joins as a tab; null sends it to the centre.
ads::CDockAreaWidget* reattachAnchor(const MainShellWindow& shell, const ads::CDockWidget* dock)
{
    for (const char* key : kAnchorDockKeys) {
        const ads::CDockWidget* anchor = shell.panelState->singletonDocks.value(QLatin1String(key));
        // The dock being re-attached may itself be one of the anchors. The caller takes it out of
        // its area after this choice, so it must not be picked as its own neighbour.
        if (!anchor || anchor == dock)
            continue;
        ads::CDockAreaWidget* area = anchor->dockAreaWidget();
        // The dock manager is itself the container of the main window, so this comparison rejects
        // anchors that sit in a floating window.
        if (area && area->dockContainer() == shell.dockManager && area->isVisible())
            return area;
    }
    return nullptr;
}

} // namespace

// Takes a snapshot by value, so the state logged on entry is not altered by the steps that follow.
// A null dock gives the default state, and a dock without an area reports areaVisible as false.
ChartDockState probeDock(const ads::CDockWidget* dock)
{
    if (!dock)
        return {};
    const ads::CDockAreaWidget* area = dock->dockAreaWidget();
    ChartDockState state;
    state.dockNull = false;
    state.areaNull = area == nullptr;
    state.closed = dock->isClosed();
    state.floating = dock->isFloating();
    state.autoHide = isAutoHide(dock);
    state.dockVisible = dock->isVisible();
    state.currentTab = dock->isCurrentTab();
    state.areaVisible = area && area->isVisible();
    return state;
}

void MainShellWindow::surfaceSingletonDock(ads::CDockWidget* dock, const QString& tag)
{
    if (!dock || !dockManager)
        return;
    // Callers act on the panel once it is surfaced, shown on screen or not.
    DeferredDockPanel::buildNow(*dock);
    if (isLightTheme())
        retintWidgetTree(dock->widget());
    const std::string name = tag.toStdString();
    const ChartDockState entry = probeDock(dock);
    logFormat(LogLevel::Debug,
              "surfaceSingletonDock[{}]: ENTRY areaNull={} closed={} floating={} autoHide={} dockVisible={} "
              "currentTab={} areaVisible={}",
              name, entry.areaNull, entry.closed, entry.floating, entry.autoHide, entry.dockVisible, entry.currentTab,
              entry.areaVisible);
    // A dock pinned to a side bar is released first. Area and closed state are read again below
    // rather than taken from the entry snapshot, because this step can change them.
    if (entry.autoHide)
        setAutoHide(dock, false, SideBarLocation::SideBarNone, -1);

    ads::CDockAreaWidget* area = dock->dockAreaWidget();
    const bool closed = dock->isClosed();
    const ads::CDockContainerWidget* container = area ? area->dockContainer() : nullptr;
    // Before the shell is up nothing is shown yet, so nothing can be told lost.
    const bool lost = workspaceReady && area && (!area->isVisible() || (container && !container->isVisible()));

    const char* branch = kBranchInPlace;
    if (!area || closed || lost) {
        // The anchor is chosen before the dock leaves its area, while the layout is still intact.
        // With the chart floating and "footprintV2" docked and visible, the dock becomes a tab
        // beside the latter.
        ads::CDockAreaWidget* anchor = reattachAnchor(*this, dock);
        if (area)
            dockManager->removeDockWidget(dock);
        if (anchor) {
            dockManager->addDockWidgetTabToArea(dock, anchor);
            branch = kBranchBesideSibling;
        } else {
            dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
            branch = kBranchCentre;
        }
    }

    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    // The area is fetched again because the dock may have joined another one above.
    if (ads::CDockAreaWidget* shownIn = dock->dockAreaWidget()) {
        shownIn->setCurrentDockWidget(dock);
        // isHidden is true for a widget hidden itself, while a false isVisible can also come from
        // a parent not yet shown. Before the shell is up, an area that merely waits for its window
        // is thus left alone.
        if (shownIn->isHidden())
            shownIn->show();
        if (ads::CDockContainerWidget* holder = shownIn->dockContainer(); holder && holder->isHidden())
            holder->show();
    }

    const ChartDockState exit = probeDock(dock);
    logFormat(LogLevel::Debug,
              "surfaceSingletonDock[{}]: EXIT branch={} areaNull={} closed={} dockVisible={} currentTab={} "
              "areaVisible={}",
              name, branch, exit.areaNull, exit.closed, exit.dockVisible, exit.currentTab, exit.areaVisible);
}

// -- the shared steps of every singleton dock --

ads::CDockWidget* makeSingletonDock(MainShellWindow* win, const QString& objectName, const QString& englishTitle,
                                    const PanelFactory& factory, bool translatedTitle,
                                    ads::CDockWidget::eInsertMode insertMode)
{
    ads::CDockWidget* dock = translatedTitle ? win->makePanelDock(englishTitle) : new ads::CDockWidget(englishTitle);
    dock->setObjectName(objectName);
    // The factory receives the dock as parent. With no factory, or one that returns null, the dock
    // stays without a body, which makeRestoredPanelDock relies on.
    if (QWidget* window = factory ? factory(dock) : nullptr)
        dock->setWidget(window, insertMode);
    // Closing must not destroy the dock: the registry keeps handing out the same object, and
    // reopening reuses it with its contents.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    return dock;
}

ads::CDockWidget* makeSingletonDock(MainShellWindow* win, const PanelDockSpec& spec, const PanelFactory& factory,
                                    ads::CDockWidget::eInsertMode insertMode)
{
    return makeSingletonDock(win, QLatin1String(spec.objectName), QString::fromUtf8(spec.title), factory, true,
                             insertMode);
}

// Outside a restore the panel is built at once. During one the dock starts empty and the factory
// moves into the deferred builder, so whatever the factory captures must stay valid until the body
// is built.
ads::CDockWidget* makeRestoredPanelDock(MainShellWindow* win, const QString& objectName, const QString& englishTitle,
                                        PanelFactory factory)
{
    if (!win->workspaceState->restoreStaging)
        return makeSingletonDock(win, objectName, englishTitle, factory);
    ads::CDockWidget* dock = makeSingletonDock(win, objectName, englishTitle, {});
    // Surfacing tints the dock's body for a light theme; a panel built later is tinted then.
    DeferredDockPanel::defer(*dock, [factory = std::move(factory)](ads::CDockWidget* parent) {
        QWidget* window = factory ? factory(parent) : nullptr;
        if (window && isLightTheme())
            retintWidgetTree(window);
        return window;
    });
    return dock;
}

// Returns the registered dock if there is one; then neither make nor place runs, so an existing
// panel is not moved. Null means there is no dock manager or the maker produced nothing.
ads::CDockWidget* ensureSingletonDock(MainShellWindow* win, const QString& dockKey, const DockMaker& make,
                                      const DockPlacer& place)
{
    if (!win->dockManager)
        return nullptr;
    if (ads::CDockWidget* existing = win->panelState->singletonDocks.value(dockKey))
        return existing;
    ads::CDockWidget* dock = make ? make(win) : nullptr;
    if (!dock)
        return nullptr;
    // Recorded before placement, so a request for the same key made while the placer runs gets
    // this dock and not a second one.
    win->panelState->singletonDocks.insert(dockKey, dock);
    if (place && win->workspaceState->restoreStaging)
        win->workspaceState->restoreStaging->hold(dock, place);
    else if (place)
        place(dock);
    return dock;
}

ads::CDockWidget* openBuiltPanel(MainShellWindow* win, const QString& key, const DockMaker& make,
                                 const DockPlacer& place, bool surface, const QString& tag)
{
    ads::CDockWidget* dock = ensureSingletonDock(win, key, make, place);
    if (!dock)
        return nullptr;
    // A dock a restore holds is shown where the saved state puts it.
    if (win->workspaceState->restoreStaging && win->workspaceState->restoreStaging->holds(dock))
        return dock;
    if (surface) {
        win->surfaceSingletonDock(dock, tag.isEmpty() ? key : tag);
        return dock;
    }
    // Without surfacing, the dock is opened as the current tab wherever it is; it is neither moved
    // to a new anchor nor explicitly released from a side bar.
    DeferredDockPanel::buildNow(*dock);
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    return dock;
}

// The anchors are looked up when the placer runs, not when it is made, so panels opened in between
// count. The list holds bare pointers, so the key strings must outlive the placer, which a restore
// may keep; string literals do.
DockPlacer tabBeside(MainShellWindow* win, const QList<const char*>& anchorKeys, int fallbackArea)
{
    const auto fallback = static_cast<ads::DockWidgetArea>(fallbackArea);
    return [win, anchorKeys, fallback](ads::CDockWidget* dock) {
        for (const char* key : anchorKeys) {
            const ads::CDockWidget* anchor = win->panelState->singletonDocks.value(QLatin1String(key));
            // Any anchor with an area will do here, even a floating or hidden one, unlike in
            // reattachAnchor.
            if (anchor && anchor->dockAreaWidget()) {
                win->dockManager->addDockWidgetTabToArea(dock, anchor->dockAreaWidget());
                return;
            }
        }
        win->dockManager->addDockWidget(fallback, dock);
    };
}

// The area is cast unchecked, so it must be a valid ads::DockWidgetArea value.
DockPlacer inDockArea(MainShellWindow* win, int area)
{
    return [win, area](ads::CDockWidget* dock) {
        win->dockManager->addDockWidget(static_cast<ads::DockWidgetArea>(area), dock);
    };
}

ads::CDockWidget* openSingletonPanel(MainShellWindow* win, const QString& dockKey, const QString& englishTitle,
                                     const PanelFactory& factory, const DockPlacer& place)
{
    // Capturing by reference is fine for the maker, which runs before this function returns. The
    // default placer below may be held by a restore, so it captures win by value.
    const auto make = [&](MainShellWindow* shell) {
        return makeSingletonDock(shell, panelDockName(dockKey), englishTitle, [&](ads::CDockWidget* dock) -> QWidget* {
            if (QWidget* window = factory ? factory(dock) : nullptr)
                return window;
            // A missing factory or a null result gives a centred label with the title, so the dock
            // has a body either way.
            auto* placeholder = new QLabel(translate(englishTitle), dock);
            placeholder->setAlignment(Qt::AlignCenter);
            return placeholder;
        });
    };
    return openBuiltPanel(win, dockKey, make, place ? place : [win](ads::CDockWidget* made) { win->presentDock(made); });
}

bool runPanelOpener(MainShellWindow* win, const QByteArray& opener)
{
    if (callAddPanelSlot(win->addPanelSlotHosts(), opener))
        return true;
    // Panels whose own slot comes later still open, as a placeholder under their key.
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        // A row without a dock key has nothing to register a placeholder under, so it is passed
        // over.
        if (row.opener != opener || row.dockKey.isEmpty())
            continue;
        openSingletonPanel(win, row.dockKey, placeholderTitle(row.dockKey));
        return true;
    }
    return false;
}

// Tries the key as a built-in panel, then as a scanner preset, then as a catalog entry. The first
// match ends the search, even if its opener achieves nothing.
void MainShellWindow::restorePanel(const QString& key)
{
    if (panelKeyDropped(key, skipPanelList()))
        return;
    // An existing singleton dock is left exactly where it is; the saved dock state that
    // follows the restore places it.
    if (const SingletonPanelKey* row = findSingletonPanelKey(key)) {
        // An empty dock key leaves no registry entry to check, so such an opener runs on every
        // call.
        if (row->dockKey.isEmpty() || panelState->singletonDocks.value(row->dockKey).isNull())
            runPanelOpener(this, row->opener);
        return;
    }
    for (const ScannerPreset& preset : scannerPresets()) {
        if (key == scannerPresetKey(preset.id)) {
            if (panelState->scannerPresetDocks.value(preset.id).isNull())
                openScannerPreset(preset.id, preset.title);
            return;
        }
    }
    // The catalog only gets the keys no built-in panel claims.
    if (findCatalogEntry(key))
        showCatalogPanel(key);
}

void MainShellWindow::presentDock(ads::CDockWidget* dock)
{
    if (!dock || !dockManager)
        return;
    if (isLightTheme())
        retintWidgetTree(dock->widget());
    // During a restore or before the window is visible the dock goes to the centre; otherwise it
    // gets a floating window of its own.
    if (restoringWorkspace || !isVisible()) {
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return;
    }
    ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(dock);
    if (!container)
        return;
    const QRect area = screenAvailableGeometry(screenIndexOf(this));
    // The index advances only when a window was really created, so each new one takes the next
    // step of the cascade.
    showFloating(container, cascadeFloatGeometry(area, floatCascadeIndex++));
}

void MainShellWindow::rebuildPopToMonitorMenu()
{
    if (!popToMonitorMenu)
        return;
    // Only the actions added by an earlier rebuild are removed; other menu entries stay.
    // deleteLater puts off the deletion, so an action is not destroyed while its own signal is
    // being handled.
    for (QAction* action : std::as_const(popToMonitorActions)) {
        popToMonitorMenu->removeAction(action);
        action->deleteLater();
    }
    popToMonitorActions.clear();

    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QString text = translate(QStringLiteral("Pop Active Panel → Monitor %1")).arg(i + 1);
        if (const QScreen* screen = screens[i])
            text += QStringLiteral("  (%1×%2)").arg(QString::number(screen->geometry().width()),
                                                    QString::number(screen->geometry().height()));
        QAction* action = popToMonitorMenu->addAction(text);
        // The retranslation walk leaves texts the code builds itself alone.
        action->setProperty("i18nDynamic", true);
        // The index is captured zero-based while the label counts from one: i = 1 reads "Monitor
        // 2". The focused dock is looked up at the click, not when the menu is built.
        connect(action, &QAction::triggered, this, [this, i] {
            if (!dockManager)
                return;
            if (ads::CDockWidget* focused = dockManager->focusedDockWidget())
                popDockToMonitor(focused, i);
        });
        popToMonitorActions.append(action);
    }
}

void MainShellWindow::popDockToMonitor(ads::CDockWidget* dock, int monitor)
{
    if (!dock || !dockManager)
        return;
    // The menu may be older than the last unplug: fall back to the primary and say so.
    const bool gone = monitor < 0 || monitor >= QGuiApplication::screens().size();
    ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(dock);
    if (!container)
        return;
    if (gone)
        statusBar()->showMessage(
            translate(QStringLiteral("Monitor %1 is no longer connected — opened on the primary display instead."))
                .arg(monitor + 1),
            kMonitorGoneMessageMs);
    showFloating(container, poppedDockGeometry(screenAvailableGeometry(gone ? -1 : monitor)));
}

void MainShellWindow::onDetachAllPanels()
{
    if (!dockManager)
        return;
    const QList<ads::CDockWidget*> docks = openDocks(*dockManager);
    if (docks.isEmpty())
        return;
    // At least one monitor is assumed, so the grid is never computed for zero screens.
    const int monitors = std::max(int(QGuiApplication::screens().size()), 1);
    const QList<DetachedDockCell> cells = detachedDockCells(int(docks.size()), monitors);
    for (int k = 0; k < docks.size(); ++k) {
        ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(docks[k]);
        if (!container)
            continue;
        // Cells are matched to docks by index, so the list must hold one for each dock. A dock
        // that could not be floated leaves its cell empty and the later ones keep theirs.
        const DetachedDockCell& cell = cells[k];
        placeOnScreenGrid(container, cell.monitor, cell.column, cell.row, cell.columns, cell.rows);
    }
    statusBar()->showMessage(
        detachedPanelsText(int(docks.size()), monitors),
        kDetachedMessageMs);
}

} // namespace veltrane
