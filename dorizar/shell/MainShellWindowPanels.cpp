#include "shell/MainShellWindow.h"

#include "shell/DockPlacement.h"
#include "shell/PanelKeys.h"
#include "shell/ShellInvoke.h"
#include "ui/Translate.h"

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
constexpr int kLayoutSweepDelayMs = 50;

void showFloating(ads::CFloatingDockContainer* container, const QRect& geometry)
{
    container->setGeometry(geometry);
    container->show();
    container->raise();
    container->activateWindow();
}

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
        if (c.isUpper() && !out.isEmpty())
            out += QLatin1Char('-');
        out += c.toLower();
    }
    return out;
}

QString panelDockName(const QString& key)
{
    static const QString suffix = QStringLiteral("-panel");
    return key.endsWith(suffix) ? key : kebabCase(key) + suffix;
}

// "timeSales" -> "Time Sales": the title of a panel that has no window of its own yet.
QString placeholderTitle(const QString& key)
{
    QStringList words = kebabCase(key).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// The docks a surfaced panel tabs beside, first visible one wins.
constexpr std::array kAnchorDockKeys{"chartCanvas", "footprintV2", "tpoV2"};

} // namespace

ads::CDockWidget* MainShellWindow::makePanelDock(const QString& englishTitle)
{
    auto* dock = new ads::CDockWidget(translate(englishTitle));
    dock->setProperty("i18nEnglish", englishTitle);
    return dock;
}

void MainShellWindow::surfaceSingletonDock(ads::CDockWidget* dock, const QString& tag)
{
    Q_UNUSED(tag);
    if (!dock || !dockManager)
        return;
    if (dock->isClosed() || !dock->dockAreaWidget()) {
        ads::CDockAreaWidget* anchorArea = nullptr;
        for (const char* key : kAnchorDockKeys) {
            const ads::CDockWidget* anchor = singletonDocks.value(QLatin1String(key));
            if (anchor && anchor != dock && !anchor->isClosed() && anchor->dockAreaWidget()) {
                anchorArea = anchor->dockAreaWidget();
                break;
            }
        }
        if (anchorArea)
            dockManager->addDockWidgetTabToArea(dock, anchorArea);
        else
            dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
}

ads::CDockWidget* MainShellWindow::openSingletonPanel(const QString& dockKey, const QString& englishTitle,
                                                      const PanelFactory& factory, const DockPlacer& place)
{
    if (!dockManager)
        return nullptr;
    ads::CDockWidget* dock = singletonDocks.value(dockKey);
    if (!dock) {
        dock = makePanelDock(englishTitle);
        dock->setObjectName(panelDockName(dockKey));
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        QWidget* window = factory ? factory(dock) : nullptr;
        if (!window) {
            auto* placeholder = new QLabel(translate(englishTitle), dock);
            placeholder->setAlignment(Qt::AlignCenter);
            window = placeholder;
        }
        dock->setWidget(window);
        singletonDocks.insert(dockKey, dock);
        if (place)
            place(dock);
        else
            presentDock(dock);
    }
    surfaceSingletonDock(dock, dockKey);
    return dock;
}

bool MainShellWindow::runPanelOpener(const QByteArray& opener)
{
    if (invokeShellMethod(this, opener + "()"))
        return true;
    // Panels whose own slot comes later still open, as a placeholder under their key.
    for (const SingletonPanelKey& row : singletonPanelKeys()) {
        if (row.opener != opener || row.dockKey.isEmpty())
            continue;
        openSingletonPanel(row.dockKey, placeholderTitle(row.dockKey));
        return true;
    }
    return false;
}

void MainShellWindow::forgetExtraPanel(const QString& kind, QObject* gone)
{
    // When `destroyed` arrives the entry's guarded pointer already reads null; the raw
    // address only matches a direct call.
    for (qsizetype i = 0; i < extraPanelRegistry.size(); ++i) {
        const ExtraPanelEntry& entry = extraPanelRegistry[i];
        if (entry.kind == kind && (entry.dock.isNull() || entry.dock.data() == gone)) {
            extraPanelRegistry.removeAt(i);
            return;
        }
    }
}

void MainShellWindow::restorePanel(const QString& key)
{
    if (panelKeyDropped(key, skipPanelList()))
        return;
    // An existing singleton dock is left exactly where it is; the saved dock state that
    // follows the restore places it.
    if (const SingletonPanelKey* row = findSingletonPanelKey(key)) {
        if (row->dockKey.isEmpty() || singletonDocks.value(row->dockKey).isNull())
            runPanelOpener(row->opener);
    }
    if (findCatalogEntry(key))
        showCatalogPanel(key);
}

void MainShellWindow::presentDock(ads::CDockWidget* dock)
{
    if (!dock || !dockManager)
        return;
    if (restoringWorkspace || !isVisible()) {
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return;
    }
    ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(dock);
    if (!container)
        return;
    const QRect area = screenAvailableGeometry(screenIndexOf(this));
    showFloating(container, cascadeFloatGeometry(area, floatCascadeIndex++));
}

void MainShellWindow::rebuildPopToMonitorMenu()
{
    if (!popToMonitorMenu)
        return;
    for (QAction* action : std::as_const(popToMonitorActions)) {
        popToMonitorMenu->removeAction(action);
        action->deleteLater();
    }
    popToMonitorActions.clear();

    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QString text = translate(QStringLiteral("Pop Active Panel → Monitor %1")).arg(i + 1);
        if (const QScreen* screen = screens[i])
            text += QStringLiteral("  (%1×%2)").arg(screen->geometry().width()).arg(screen->geometry().height());
        QAction* action = popToMonitorMenu->addAction(text);
        // The retranslation walk leaves texts the code builds itself alone.
        action->setProperty("i18nDynamic", true);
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
    const int monitors = std::max(int(QGuiApplication::screens().size()), 1);
    const QList<DetachedDockCell> cells = detachedDockCells(int(docks.size()), monitors);
    for (int k = 0; k < docks.size(); ++k) {
        ads::CFloatingDockContainer* container = dockManager->addDockWidgetFloating(docks[k]);
        if (!container)
            continue;
        const DetachedDockCell& cell = cells[k];
        placeOnScreenGrid(container, cell.monitor, cell.column, cell.row, cell.columns, cell.rows);
    }
    statusBar()->showMessage(
        translate(QStringLiteral("Detached %1 panels across %2 monitor(s)")).arg(docks.size()).arg(monitors),
        kDetachedMessageMs);
}

void MainShellWindow::registerPanel(const QString& id, const QString& title, const QString& menuText,
                                    const QString& group,
                                    std::function<QWidget*(EngineHandle*, ads::CDockWidget*)> factory)
{
    panelCatalog.append({id, title, menuText, group, std::move(factory)});
}

const PanelCatalogEntry* MainShellWindow::findCatalogEntry(const QString& id) const
{
    for (const PanelCatalogEntry& entry : panelCatalog) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

ads::CDockWidget* MainShellWindow::ensureCatalogDock(const QString& id)
{
    if (ads::CDockWidget* existing = catalogDocks.value(id))
        return existing;
    const PanelCatalogEntry* entry = findCatalogEntry(id);
    if (!entry)
        return nullptr;
    // The catalog keeps its English titles in every language.
    auto* dock = new ads::CDockWidget(entry->title);
    dock->setObjectName(id + QStringLiteral("-panel"));
    if (entry->factory) {
        if (QWidget* panel = entry->factory(engine_, dock))
            dock->setWidget(panel, ads::CDockWidget::AutoScrollArea);
    }
    // Closing hides the dock; reopening shows the same panel with its state.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    catalogDocks.insert(id, dock);
    return dock;
}

ads::CDockWidget* MainShellWindow::showCatalogPanel(const QString& id)
{
    const bool madeBefore = !catalogDocks.value(id).isNull();
    ads::CDockWidget* dock = ensureCatalogDock(id);
    if (!dock)
        return nullptr;
    // Placed only when first made here; a reopened dock comes back where it was.
    if (!madeBefore)
        presentDock(dock);
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    return dock;
}

void MainShellWindow::loadLayout(const QString& name)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("layouts"));
    if (!settings.childGroups().contains(name))
        return;
    settings.beginGroup(name);
    const QStringList keys = settings.value(QStringLiteral("openPanels")).toStringList();
    settings.endGroup();
    settings.endGroup();

    for (const QString& key : keys)
        restorePanel(key);
    QTimer::singleShot(kLayoutSweepDelayMs, this, [this] {
        invokeShellMethod(this, "sweepSliverDocks(QString)", Q_ARG(QString, QStringLiteral("loadLayout")));
    });
}

} // namespace veltrane
