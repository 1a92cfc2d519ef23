#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellWorkspaceSave.h"
#include "shell/ShellWorkspaceState.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartGridPanel.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "shell/DockStateRepair.h"
#include "shell/MainWindowState.h"
#include "shell/PanelKeys.h"
#include "shell/ShellPanelState.h"
#include "shell/WallScreen.h"
#include "shell/WorkspaceCommit.h"
#include "services/SettingsBehind.h"
#include "shell/ShellChartHelpers.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QPointer>
#include <QWindow>

namespace veltrane {

namespace {

bool dockIsOpen(const ads::CDockWidget* dock)
{
    return dock && dock->dockManager() && !dock->isClosed();
}

QString compactJson(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

void MainShellWindow::collectOpenPanels(QStringList* openKeys, QStringList* visibleKeys) const
{
    const auto add = [&](const QString& key, const ads::CDockWidget* dock) {
        if (openKeys)
            openKeys->append(key);
        if (visibleKeys && dockManager && dockIsOpen(dock))
            visibleKeys->append(key);
    };
    for (const QString& key : savedSingletonPanelKeys()) {
        if (const ads::CDockWidget* dock = panelState->singletonDocks.value(key))
            add(key, dock);
    }
    for (auto it = panelState->catalogDocks.cbegin(); it != panelState->catalogDocks.cend(); ++it) {
        if (it.value())
            add(it.key(), it.value());
    }
    // In menu order, so a restore reopens them the same way every time.
    for (const ScannerPreset& preset : scannerPresets()) {
        if (const ads::CDockWidget* dock = panelState->scannerPresetDocks.value(preset.id))
            add(scannerPresetKey(preset.id), dock);
    }
}

QList<WallFloatRecord> MainShellWindow::captureFloatingWindows() const
{
    QList<WallFloatRecord> records;
    if (!dockManager)
        return records;
    for (ads::CFloatingDockContainer* floating : dockManager->floatingWidgets()) {
        WallFloatRecord record;
        for (const ads::CDockWidget* dock : floating->dockWidgets())
            record.docks.append(dock->objectName());
        record.geometry = floating->geometry();
        record.screen = screenRecordFor(floating->windowHandle() ? floating->windowHandle()->screen() : nullptr);
        record.visible = floating->isVisible();
        records.append(record);
    }
    return records;
}

// The workspace as one key set: what a restore needs to rebuild the window as it stands.
// Nothing when the window is not ready or, unless forced, nothing changed since the last commit.
std::optional<WorkspaceCapture> captureShellWorkspace(const MainShellWindow& win, bool force)
{
    if (!win.workspaceReady)
        return std::nullopt;

    QVariantMap keys;
    keys.insert(kWorkspaceVersionKey, ShellWorkspaceState::kWorkspaceVersion);
    keys.insert(QStringLiteral("shell/mainGeometry"), win.saveGeometry());
    keys.insert(QLatin1String(kMainStateKey), win.saveState(kMainWindowStateVersion));
    const QByteArray dockState = win.dockManager ? win.dockManager->saveState(0) : QByteArray();
    keys.insert(kDockStateKey, dockStateRepairDisabled() ? dockState : repairDockState(dockState));
    keys.insert(QStringLiteral("shell/floatScreens"), floatRecordsToJson(win.captureFloatingWindows()));
    collectMainChartSettings(&win, keys);
    if (win.chartState->chartGridPanel)
        keys.insert(QLatin1String(kChartGridCellsKey), win.chartState->chartGridPanel->cellsJson());

    if (win.linkGroupManager && win.dockManager) {
        QJsonObject groups;
        QJsonArray syncTf;
        for (const ads::CDockWidget* dock : win.dockManager->dockWidgetsMap()) {
            const QString name = dock->objectName();
            if (const int group = win.linkGroupManager->groupOf(name); group != 1)
                groups.insert(name, group);
            if (win.linkGroupManager->syncTf(name))
                syncTf.append(name);
        }
        keys.insert(QLatin1String(kLinkGroupsKey), compactJson(QJsonDocument(groups)));
        // Written even when empty, so switching the last flag off sticks.
        keys.insert(QLatin1String(kLinkGroupSyncTfKey), compactJson(QJsonDocument(syncTf)));
    }

    QStringList open;
    QStringList visible;
    win.collectOpenPanels(&open, &visible);
    keys.insert(QStringLiteral("workspace/open_panels"), open);
    keys.insert(QStringLiteral("workspace/open_panels_visible"), visible);
    keys.insert(QStringLiteral("workspace/extra_panels"), win.serializeExtraPanels());
    if (win.symbolBus && !win.symbolBus->symbol().isEmpty())
        keys.insert(QStringLiteral("workspace/bus_symbol"), win.symbolBus->symbol());

    // The only writer of the alert list; a list that could not be read at start is left as saved.
    if (win.marketDockState->alertsWindow && win.marketDockState->alertsWindow->model()->entriesLoaded())
        keys.insert(QLatin1String(kAlertEntriesKey), win.marketDockState->alertsWindow->model()->alertEntriesToJson());

    WorkspaceCapture capture;
    capture.blob = serializeWorkspaceSnapshot(keys);
    capture.hash = QCryptographicHash::hash(capture.blob, QCryptographicHash::Sha1);
    if (!force && capture.hash == win.lastWorkspaceHash)
        return std::nullopt;
    capture.keys = std::move(keys);
    return capture;
}

namespace {

// What a commit came to, as the commit thread reports it.
struct CommitLanding {
    uint64_t serial = 0;
    QByteArray hash;
    bool committed = false;
};

// On the GUI thread. A failed commit keeps the old hash, so the next save tries again; one
// that lands after a newer commit started leaves the newer hash.
void noteCommitLanded(MainShellWindow& win, const CommitLanding& landing)
{
    if (landing.committed && landing.serial == win.workspaceState->commitSerial)
        win.lastWorkspaceHash = landing.hash;
}

// On this thread, after any commit still running on the commit thread: at quit, with the
// window gone, and where the store is read right after (an export).
bool commitCapture(MainShellWindow& win, const WorkspaceCapture& capture)
{
    win.workspaceState->commitThread.waitForDone();
    const uint64_t serial = ++win.workspaceState->commitSerial;
    // Through the store and its writer like every change; at quit the wait is the flush.
    SettingsBatch settings;
    const bool committed = commitWorkspaceSettings(settings, capture.keys, capture.blob);
    noteCommitLanded(win, {serial, capture.hash, committed});
    return committed;
}

} // namespace

bool MainShellWindow::saveWorkspace(bool force)
{
    const std::optional<WorkspaceCapture> capture = captureShellWorkspace(*this, force);
    return capture && commitCapture(*this, *capture);
}

bool saveWorkspaceAtQuit(MainShellWindow& win)
{
    const std::optional<WorkspaceCapture> capture = captureShellWorkspace(win, true);
    win.hide();
    return capture && commitCapture(win, *capture);
}

void saveWorkspaceInBackground(MainShellWindow* win, bool force, std::function<void(bool committed)> done)
{
    saveWorkspaceInBackgroundThen(win, force, {}, std::move(done));
}

void onWorkspaceStore(MainShellWindow* win, std::function<void(SettingsBatch& settings)> work, std::function<void()> done)
{
    const QPointer<MainShellWindow> self(win);
    win->workspaceState->commitThread.start([self, work = std::move(work), done = std::move(done)] {
        {
            SettingsBatch settings;
            work(settings);
            settings.syncNow();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done] {
                if (self)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void saveWorkspaceInBackgroundThen(MainShellWindow* win, bool force, std::function<void(SettingsBatch& settings)> write,
                                   std::function<void(bool committed)> done)
{
    std::optional<WorkspaceCapture> capture = captureShellWorkspace(*win, force);
    const QPointer<MainShellWindow> self(win);
    if (!capture) {
        if (!write) {
            done(false);
            return;
        }
        // Nothing to commit: the store is read as it stands, still off the GUI thread.
        onWorkspaceStore(win, std::move(write), [done = std::move(done)] { done(false); });
        return;
    }
    const uint64_t serial = ++win->workspaceState->commitSerial;
    win->workspaceState->commitThread.start([self, serial, capture = std::move(*capture), write = std::move(write),
                                             done = std::move(done)] {
        SettingsBatch settings;
        const CommitLanding landing{serial, capture.hash, commitWorkspaceSettings(settings, capture.keys, capture.blob)};
        if (write) {
            write(settings);
            settings.syncNow();
        }
        // Posted to the application object, which outlives the window; the guard is read on
        // the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, landing, done] {
                if (!self)
                    return;
                noteCommitLanded(*self, landing);
                done(landing.committed);
            },
            Qt::QueuedConnection);
    });
}

} // namespace veltrane
