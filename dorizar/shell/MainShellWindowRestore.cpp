#include "shell/MainShellWindow.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellPanelState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/ClassicDrawingsMigration.h"
#include "journal/LevelsStore.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "shell/DockPlacement.h"
#include "shell/DockStateRefusal.h"
#include "shell/DockStateRepair.h"
#include "shell/MainWindowState.h"
#include "shell/PanelKeys.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WallScreen.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

constexpr char kMainGeometryKey[] = "shell/mainGeometry";
constexpr char kHandoverDoneKey[] = "shell/opening_handover_done";
constexpr char kOpenPanelsKey[] = "workspace/open_panels";
constexpr char kVisiblePanelsKey[] = "workspace/open_panels_visible";
constexpr char kExtraPanelsKey[] = "workspace/extra_panels";
constexpr char kBusSymbolKey[] = "workspace/bus_symbol";
constexpr char kFallbackPreset[] = "one-screen";
constexpr char kSavedLayoutName[] = "The saved panel layout";
constexpr char kSavedWindowStateName[] = "The saved tool bar arrangement";

constexpr char kRestoreClosedPanelsEnv[] = "VELTRANE_RESTORE_CLOSED_PANELS";
constexpr char kSheetOffEnv[] = "VELTRANE_RESTORE_SHEETOFF";
constexpr char kClassicEnv[] = "VELTRANE_RESTORE_CLASSIC";

constexpr int kSliverSweepDelayMs = 1000;
// Docks narrower or lower than this are slivers; a window smaller than the minimum is
// still being laid out and is left alone.
constexpr int kSliverDockPx = 40;
constexpr int kSliverSweepMinWidth = 400;
constexpr int kSliverSweepMinHeight = 300;
constexpr int kFoldedMessageMs = 8000;

// The docks the window always has; a restore that leaves one in no area hands it back
// closed beside the chart. Keys of the shell's singleton dock table, in re-attach order.
constexpr std::array kCoreDockKeys{"footprintV2", "tpoV2",     "marketClock", "watchlist",
                                   "orderEntry",  "positions", "account",     "voice"};

std::string joinedKeys(const QStringList& keys)
{
    return keys.join(QLatin1Char(',')).toStdString();
}

// A first window takes the primary screen's available area rather than a small corner.
void fillPrimaryScreen(QMainWindow& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
}

// Geometry and main-window state, each only when stored. Qt restores a state without
// bounds, so it gets only one the shell's own reader read whole; a refused one is set
// aside, never to be read again, and the window stays as it is.
void restoreMainWindowFrame(QMainWindow& window, SettingsBatch& settings)
{
    const QByteArray geometry = settings.value(QLatin1String(kMainGeometryKey)).toByteArray();
    // Qt keeps a restored window that is partly off the screens it now has where it was:
    // the status strip was left below the screen's edge.
    if (!geometry.isEmpty()) {
        window.restoreGeometry(geometry);
        keepRestoredWindowInside(window);
    } else
        fillPrimaryScreen(window);
    const QByteArray state = settings.value(QLatin1String(kMainStateKey)).toByteArray();
    if (state.isEmpty())
        return;
    if (const QString refusal = mainWindowStateRefusal(state); !refusal.isEmpty()) {
        announceDockStateRefused(translate(QLatin1String(kSavedWindowStateName)), refusal);
        writeSettingBehind(QLatin1String(kMainStateKey), QVariant());
        logFormat(LogLevel::Warn, "workspace: the saved window state ({} bytes) was set aside", state.size());
        return;
    }
    window.restoreState(state, kMainWindowStateVersion);
}

void enableRestorePrevious(MainShellWindow& shell)
{
    if (shell.restorePreviousAction)
        shell.restorePreviousAction->setEnabled(true);
}

// The preset replaces the saved panels only when it was laid out: it ran and opened a dock.
bool applyPresetByName(MainShellWindow& shell, const QString& id)
{
    bool laidOut = false;
    if (invokeShellStage(&shell, kApplyPresetStage, Q_RETURN_ARG(bool, laidOut), Q_ARG(QString, id)) && laidOut)
        shell.presetApplied = true;
    return shell.presetApplied;
}

void logClassicDrawingsMigration(const ClassicMigrationResult& result)
{
    if (!result.ran || result.symbols == 0)
        return;
    logFormat(LogLevel::Info,
              "Chart Classic drawings: {} level(s) moved to Chart V3 across {} symbol(s), {} already there, {} "
              "bar-anchored drawing(s) not movable",
              result.moved, result.symbols, result.alreadyThere, result.notMovable);
}

void logRepair(const DockStateRepairReport& report, qsizetype bytesBefore, qsizetype bytesAfter)
{
    logFormat(LogLevel::Info,
              "applyState: dockState sanitized (collapsed {} wrapper splitters, dropped {} empty floating containers, "
              "depth {}->{}, {} -> {} bytes)",
              report.collapsed, report.droppedFloats, report.depthBefore, report.depthAfter,
              bytesBefore, bytesAfter);
}

// Under the application style sheet every re-parent polishes the moved widgets again and
// sends each of them palette, font and style-change notices, on which views measure their
// contents anew (a table's headers measure every section). A restore moves the same
// widgets several times (a body out of its dock and back, a tab into its new bar, the new
// layout into the window): while it runs the notices are held, and afterwards each widget
// hears once of each kind it was sent, in the order they first came.
class RestoreStyleNoticeCoalescer final : public QObject {
public:
    RestoreStyleNoticeCoalescer() { qApp->installEventFilter(this); }
    ~RestoreStyleNoticeCoalescer() override { deliver(); }
    RestoreStyleNoticeCoalescer(const RestoreStyleNoticeCoalescer&) = delete;
    RestoreStyleNoticeCoalescer& operator=(const RestoreStyleNoticeCoalescer&) = delete;

    void deliver()
    {
        if (delivered_)
            return;
        delivered_ = true;
        qApp->removeEventFilter(this);
        for (const Held& held : std::as_const(held_)) {
            for (int i = 0; i < held.count && held.widget; ++i) {
                QEvent notice(held.types[i]);
                QCoreApplication::sendEvent(held.widget, &notice);
            }
        }
        held_.clear();
        index_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::StyleChange && type != QEvent::FontChange && type != QEvent::PaletteChange)
            return false;
        if (!watched->isWidgetType())
            return false;
        hold(static_cast<QWidget*>(watched), type);
        return true;
    }

private:
    struct Held {
        QPointer<QWidget> widget;
        std::array<QEvent::Type, 3> types{};
        int count = 0;
    };

    void hold(QWidget* widget, QEvent::Type type)
    {
        auto found = index_.constFind(widget);
        // A widget made where a deleted one was held is a new entry.
        if (found == index_.constEnd() || held_[*found].widget != widget) {
            index_.insert(widget, held_.size());
            held_.append({widget, {type}, 1});
            return;
        }
        Held& held = held_[*found];
        if (std::find(held.types.begin(), held.types.begin() + held.count, type) == held.types.begin() + held.count)
            held.types[held.count++] = type;
    }

    QList<Held> held_;
    QHash<const QWidget*, qsizetype> index_;
    bool delivered_ = false;
};

// Without their bodies the docks re-lay out as empty frames, which is what makes a large
// restore fast. On its own, a body stays out of the focus chain that every dock taken out
// of the window walks whole.
QList<DetachedDockBody> detachBodies(const ads::CDockManager& manager)
{
    QList<DetachedDockBody> bodies;
    for (ads::CDockWidget* dock : manager.dockWidgetsMap()) {
        if (dock)
            detachDockBody(*dock, bodies);
    }
    return bodies;
}

int cullEmptyFloatingContainers(const ads::CDockManager& manager)
{
    int culled = 0;
    for (ads::CFloatingDockContainer* floating : manager.floatingWidgets()) {
        if (!floating || !floating->dockWidgets().isEmpty())
            continue;
        floating->hide();
        floating->deleteLater();
        ++culled;
    }
    return culled;
}

struct RestoreTimings {
    bool applied = false;
    bool detached = false;
    int bodies = 0;
    qint64 detachMs = 0;
    qint64 restoreMs = 0;
    qint64 reattachMs = 0;
    qint64 sheetMs = 0;
    qint64 totalMs = 0;
};

// The docking manager's restore of non-empty bytes, with window updates off, the style
// sheet optionally cleared and (unless classic) the bodies taken out; the docks `staging`
// holds go into their saved areas within it.
RestoreTimings restoreDockLayout(QWidget& window, ads::CDockManager& manager, const QByteArray& state,
                                 RestoreDockStaging* staging)
{
    RestoreTimings timings;
    const bool updatesWereEnabled = window.updatesEnabled();
    window.setUpdatesEnabled(false);
    QElapsedTimer clock;
    clock.start();

    const bool sheetOff = qEnvironmentVariableIsSet(kSheetOffEnv);
    QString savedSheet;
    if (sheetOff) {
        savedSheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
    }
    timings.sheetMs = clock.elapsed();

    timings.detached = !qEnvironmentVariableIsSet(kClassicEnv);
    std::optional<RestoreStyleNoticeCoalescer> notices;
    if (timings.detached)
        notices.emplace();
    // The library hides the manager while it restores and shows it again at its end. Kept
    // hidden until the bodies are back and have heard of their style, it is shown once,
    // bodies and all, instead of once without them and then body by body.
    const bool showManagerAfter = timings.detached && !manager.isHidden();
    if (showManagerAfter)
        manager.hide();
    const qint64 detachStart = clock.elapsed();
    QList<DetachedDockBody> bodies;
    if (timings.detached) {
        bodies = detachBodies(manager);
        // Each dock joining an area takes the one shown there out of the window and back.
        if (staging)
            staging->detachHeldBodies(bodies);
    }
    timings.bodies = int(bodies.size());
    const qint64 restoreStart = clock.elapsed();
    timings.applied = manager.restoreState(state, 0);
    // The held docks join their areas while the window is still hidden and their bodies out.
    if (timings.applied && staging)
        staging->placeAsSaved();
    const qint64 restoreEnd = clock.elapsed();
    reattachDockBodies(bodies);
    notices.reset();
    if (showManagerAfter)
        manager.show();
    const qint64 reattachEnd = clock.elapsed();
    timings.detachMs = restoreStart - detachStart;
    timings.restoreMs = restoreEnd - restoreStart;
    timings.reattachMs = reattachEnd - restoreEnd;

    if (const int culled = cullEmptyFloatingContainers(manager); culled > 0)
        logFormat(LogLevel::Info, "applyState: culled {} empty floating container(s)", culled);

    const qint64 sheetStart = clock.elapsed();
    if (sheetOff)
        qApp->setStyleSheet(savedSheet);
    timings.sheetMs += clock.elapsed() - sheetStart;
    window.setUpdatesEnabled(updatesWereEnabled);
    timings.totalMs = clock.elapsed();
    return timings;
}

void logTimings(const RestoreTimings& t)
{
    logFormat(LogLevel::Info,
              "applyState: timings shell={} bodies={} detach={}ms restore={}ms reattach={}ms sheet={}ms total={}ms",
              t.detached, t.bodies, t.detachMs, t.restoreMs, t.reattachMs, t.sheetMs, t.totalMs);
}

// Extra instances the restored state never places would float nowhere: close them.
int sweepGhostExtraPanels(MainShellWindow& shell, const QSet<QString>& named)
{
    int swept = 0;
    for (const MainShellWindow::ExtraPanel& entry : std::as_const(shell.extraPanels)) {
        ads::CDockWidget* dock = entry.dock;
        if (!dock || dock->objectName().isEmpty() || named.contains(dock->objectName()))
            continue;
        dock->toggleView(false);
        ++swept;
    }
    return swept;
}

QList<WallScreenRecord> connectedScreenRecords()
{
    QList<WallScreenRecord> records;
    for (const QScreen* screen : QGuiApplication::screens())
        records.append(screenRecordFor(screen));
    return records;
}

struct RemapCounts {
    int replaced = 0;
    int folded = 0;
    int unresolved = 0;
};

void foldIntoMain(ads::CDockManager& manager, const QStringList& names, RemapCounts& counts)
{
    for (const QString& name : names) {
        ads::CDockWidget* dock = manager.findDockWidget(name);
        if (!dock || !dock->isFloating()) {
            ++counts.unresolved;
            continue;
        }
        manager.addDockWidget(ads::CenterDockWidgetArea, dock);
        ++counts.folded;
    }
}

void placeOnScreen(ads::CDockManager& manager, const WallFloatRecord& record, const WallScreenRecord& screen,
                   RemapCounts& counts)
{
    const QRect target = remapRectToScreen(record.geometry, record.screen.geometry, screen.geometry);
    for (const QString& name : record.docks) {
        ads::CDockWidget* dock = manager.findDockWidget(name);
        ads::CFloatingDockContainer* container = dock ? dock->floatingDockContainer() : nullptr;
        if (!container)
            continue;
        container->setGeometry(target);
        ++counts.replaced;
        return;
    }
    ++counts.unresolved;
}

// Opens a singleton panel through its add-panel slot when its dock is not made yet.
void ensureSingletonPanel(MainShellWindow& shell, const QString& dockKey, const QByteArray& opener)
{
    if (shell.panelState->singletonDocks.value(dockKey).isNull())
        runPanelOpener(&shell, opener);
}

void ensureMainChart(MainShellWindow& shell)
{
    ads::CDockWidget* chart = shell.panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    if (!chart || !shell.chartCanvas)
        shell.surfaceSingletonDock(shell.createChartCanvasV3Dock(), QStringLiteral("chartV3"));
    else if (chart->isClosed())
        chart->toggleView(true);
}

void reattachStrandedCoreDocks(MainShellWindow& shell)
{
    if (!shell.dockManager)
        return;
    const ads::CDockWidget* chart = shell.panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    ads::CDockAreaWidget* chartArea = chart ? chart->dockAreaWidget() : nullptr;
    for (const char* key : kCoreDockKeys) {
        ads::CDockWidget* dock = shell.panelState->singletonDocks.value(QLatin1String(key));
        if (!dock || dock->dockAreaWidget())
            continue;
        logFormat(LogLevel::Info, "finalize: re-attaching stranded dock '{}' (closed)", dock->objectName().toStdString());
        if (chartArea)
            shell.dockManager->addDockWidgetTabToArea(dock, chartArea);
        else
            shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        dock->toggleView(false);
    }
}

void restoreLinkGroups(MainShellWindow& shell, SettingsBatch& settings)
{
    if (!shell.linkGroupManager || !shell.dockManager)
        return;
    const QJsonObject groups =
        QJsonDocument::fromJson(settings.value(QLatin1String(kLinkGroupsKey)).toString().toUtf8()).object();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        if (ads::CDockWidget* dock = shell.dockManager->findDockWidget(it.key()))
            setDockLinkGroup(shell.linkGroupManager, dock, it.value().toInt(LinkGroupManager::kGlobalGroup));
    }
    // A save from before link groups were kept says nothing about them: its extras stay pinned.
    if (settings.contains(QLatin1String(kLinkGroupsKey)))
        rejoinSavedExtrasToGroupOne(&shell, settings.value(QLatin1String(kExtraPanelsKey)).toString(), groups);
    const QJsonArray synced =
        QJsonDocument::fromJson(settings.value(QLatin1String(kLinkGroupSyncTfKey)).toString().toUtf8()).array();
    for (const QJsonValue& value : synced) {
        const QString name = value.toString();
        // setSyncTf notifies only on a change of the flag.
        if (!name.isEmpty() && !shell.linkGroupManager->syncTf(name))
            shell.linkGroupManager->setSyncTf(name, true);
    }
}

} // namespace

void MainShellWindow::restoreWorkspace()
{
    // The docks a saved workspace re-opens wait for its dock state; a preset places its own.
    std::optional<RestoreDockStaging> staging;
    if (dockManager)
        staging.emplace(*dockManager);
    workspaceState->restoreStaging = staging ? &*staging : nullptr;
    restoreWorkspaceState();
    if (!presetApplied) {
        for (const QString& key : std::as_const(panelsToRestore))
            restorePanel(key);
        applyState();
    }
    workspaceState->restoreStaging = nullptr;
    // Whatever no saved dock state placed goes where its opener put it.
    if (staging)
        staging->placeAsOpened();
    finalizeRestore();
}

void MainShellWindow::restoreWorkspaceState()
{
    playBootStageCue(2);
    SettingsBatch settings;
    const int saved = settings.value(QLatin1String(kWorkspaceVersionKey), 0).toInt();
    const QString opening = effectiveOpeningPreset(settings);

    if (!opening.isEmpty()) {
        restoreMainWindowFrame(*this, settings);
        openingLayoutActive = true;
        if (saved != 0) {
            savedLayoutKept = true;
            if (!settings.value(QLatin1String(kHandoverDoneKey), false).toBool()) {
                if (backupWorkspaceBeforeVersionChange(settings, QLatin1String(kWorkspaceBackupGroup), saved,
                                                       ShellWorkspaceState::kWorkspaceVersion)) {
                    handoverBackupMade = true;
                    enableRestorePrevious(*this);
                }
                settings.setValue(QLatin1String(kHandoverDoneKey), true);
            }
        }
        logFormat(LogLevel::Info, "workspace: opening layout '{}' (saved layout {})", opening.toStdString(),
                  saved != 0 ? "kept, not restored" : "absent — first launch");
        RestoreDockStaging* const staging = workspaceState->restoreStaging;
        workspaceState->restoreStaging = nullptr;
        if (applyPresetByName(*this, opening))
            return;
        // An opening desk that opened nothing: the start goes on as without one.
        logFormat(LogLevel::Warn, "workspace: opening layout '{}' opened nothing — restoring as without it",
                  opening.toStdString());
        workspaceState->restoreStaging = staging;
        openingLayoutActive = false;
        savedLayoutKept = false;
    }

    if (saved == ShellWorkspaceState::kWorkspaceVersion) {
        restoreMainWindowFrame(*this, settings);
        panelsToRestore = settings.value(QLatin1String(kOpenPanelsKey)).toStringList();
        invokeShellStage(this, kRestoreExtraPanelsStage,
                         Q_ARG(QString, settings.value(QLatin1String(kExtraPanelsKey)).toString()));
        if (settings.contains(QLatin1String(kVisiblePanelsKey)) && !qEnvironmentVariableIsSet(kRestoreClosedPanelsEnv)) {
            const QStringList visible = settings.value(QLatin1String(kVisiblePanelsKey)).toStringList();
            QStringList closed;
            QStringList kept;
            for (const QString& key : std::as_const(panelsToRestore))
                (visible.contains(key) ? kept : closed).append(key);
            panelsToRestore = kept;
            if (!closed.isEmpty())
                logFormat(LogLevel::Info, "restore: skipping {} closed panels [{}]", closed.size(), joinedKeys(closed));
        }
        logFormat(LogLevel::Info, "restore: {} saved panels [{}]", panelsToRestore.size(), joinedKeys(panelsToRestore));
        return;
    }

    if (saved != 0
        && backupWorkspaceBeforeVersionChange(settings, QLatin1String(kWorkspaceBackupGroup), saved,
                                              ShellWorkspaceState::kWorkspaceVersion)) {
        backupFromVersion = saved;
        enableRestorePrevious(*this);
        logFormat(LogLevel::Warn,
                  "workspace: version change {} -> {} — previous layout backed up (Workspace > Restore Previous "
                  "Workspace)",
                  saved, ShellWorkspaceState::kWorkspaceVersion);
    }
    fillPrimaryScreen(*this);
    workspaceState->restoreStaging = nullptr;
    applyPresetByName(*this, QLatin1String(kFallbackPreset));
}

void MainShellWindow::applyState()
{
    if (presetApplied)
        return;
    SettingsBatch settings;
    QByteArray state = settings.value(QLatin1String(kDockStateKey)).toByteArray();
    // A state the shell's own reader refuses restores nothing and never reaches the
    // library; the docks stay as they opened and the user hears why.
    if (QString refusal; !state.isEmpty() && dockXmlForLibrary(state, &refusal).isEmpty()) {
        announceDockStateRefused(translate(QLatin1String(kSavedLayoutName)), refusal);
        state.clear();
    }
    if (!dockStateRepairDisabled()) {
        DockStateRepairReport report;
        const QByteArray repaired = repairDockState(state, &report);
        if (report.changed) {
            logRepair(report, state.size(), repaired.size());
            state = repaired;
        }
    }
    state = migrateChartClassicSlot(state);

    logFormat(LogLevel::Info, "applyState: restoreState begin ({} bytes)", state.size());
    restoreDiagnosticsDockFromState(state);
    // The docking library would inflate a compressed state itself, unbounded: it gets the
    // XML the shell's own reader read whole, and nothing for a state it refuses.
    const QByteArray xml = dockXmlForLibrary(state);
    // From here on docks are placed where they are put, the held ones included.
    RestoreDockStaging* const staging = std::exchange(workspaceState->restoreStaging, nullptr);
    if (!xml.isEmpty() && dockManager) {
        const QByteArray withoutHeld = staging ? staging->stateWithoutHeld(xml) : xml;
        logTimings(restoreDockLayout(*this, *dockManager, withoutHeld, staging));
    }
    // Docks held for a state that was not applied go where their openers put them.
    if (staging)
        staging->placeAsOpened();
    logMessage(LogLevel::Info, "applyState: restoreState done");
    remapFloatingPanels();

    if (!state.isEmpty()) {
        const QSet<QString> named = dockNamesInState(state);
        if (!named.isEmpty()) {
            if (const int swept = sweepGhostExtraPanels(*this, named); swept > 0)
                logFormat(LogLevel::Info, "applyState: swept {} ghost extra panel(s) the dock state never names", swept);
        }
    }
    QTimer::singleShot(kSliverSweepDelayMs, this, [this] {
        invokeShellStage(this, kSweepSliverDocksStage, Q_ARG(QString, QStringLiteral("bootRestore")));
    });
    playBootStageCue(3);
}

void MainShellWindow::remapFloatingPanels()
{
    const QList<WallFloatRecord> records =
        floatRecordsFromJson(settingValue(QLatin1String(kFloatScreensKey)).toString());
    if (records.isEmpty() || !dockManager)
        return;
    const QList<WallScreenRecord> screens = connectedScreenRecords();
    if (screens.isEmpty())
        return;

    RemapCounts counts;
    for (const WallFloatRecord& record : records) {
        if (record.docks.isEmpty() || !record.visible)
            continue;
        const int match = findMatchingScreen(record.screen, screens);
        if (match < 0)
            foldIntoMain(*dockManager, record.docks, counts);
        else
            placeOnScreen(*dockManager, record, screens[match], counts);
    }
    if (counts.replaced + counts.folded + counts.unresolved == 0)
        return;
    logFormat(LogLevel::Info, "floats: monitor remap - {} re-placed, {} folded to main (monitor gone), {} unresolved",
              counts.replaced, counts.folded, counts.unresolved);
    if (counts.folded > 0 && findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        statusBar()->showMessage(floatsFoldedText(counts.folded), kFoldedMessageMs);
}

void MainShellWindow::sweepSliverDocks(const QString& phase)
{
    if (!dockManager || !isVisible() || width() < kSliverSweepMinWidth || height() < kSliverSweepMinHeight)
        return;
    const ads::CDockWidget* mainChart = panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    int swept = 0;
    for (ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
        if (!dock || dock->isClosed() || dock == mainChart)
            continue;
        // A dock in a background tab keeps whatever size it last had, often none: only a
        // shown dock can have been squeezed.
        if (dock->isVisible() && (dock->width() < kSliverDockPx || dock->height() < kSliverDockPx)) {
            dock->toggleView(false);
            ++swept;
            continue;
        }
        QWidget* content = dock->widget();
        if (!content)
            continue;
        content->update();
        auto* ladder = qobject_cast<DomV2Window*>(content);
        if (!ladder)
            ladder = content->findChild<DomV2Window*>();
        if (ladder) {
            ladder->retryGpuAdoption();
            continue;
        }
        auto* chart = qobject_cast<ChartCanvasV3*>(content);
        if (!chart)
            chart = content->findChild<ChartCanvasV3*>();
        if (chart)
            chart->chooseRenderBackend();
    }
    if (swept > 0)
        logFormat(LogLevel::Info, "{}: swept {} sliver dock(s) squeezed to a degenerate size", phase.toStdString(),
                  swept);
}

void MainShellWindow::finalizeRestore()
{
    // Light-theme re-tint of authored style sheets: the theme switch does it for every
    // window once it is part of the shell (retintWidgetTree).
    // Written by the levels store's pool thread; logged once on disk.
    migrateClassicDrawingsAsync(LevelsStore::instance(), this, &logClassicDrawingsMigration);
    QTimer::singleShot(0, this, [this] { invokeShellStage(this, kDeferStartupKicksStage); });

    if (!openingLayoutActive && MorningPacketWindow::shouldShowToday()
        && callAddPanelSlot(addPanelSlotHosts(), QByteArrayLiteral("onAddMorningPacketPanel")))
        MorningPacketWindow::markShownToday();

    if (presetApplied && !(openingLayoutActive && savedLayoutKept))
        return;
    logMessage(LogLevel::Info, "finalize: begin");
    if (!presetApplied) {
        ensureSingletonPanel(*this, QLatin1String(kTpoDockKey), "onAddTpoV2Panel");
        logMessage(LogLevel::Info, "finalize: TPO done, force-creating Chart V3");
        ensureMainChart(*this);
        reattachStrandedCoreDocks(*this);
    }
    SettingsBatch settings;
    restoreLinkGroups(*this, settings);
    const QString busSymbol = settings.value(QLatin1String(kBusSymbolKey)).toString();
    if (!busSymbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(busSymbol);
}

} // namespace veltrane
