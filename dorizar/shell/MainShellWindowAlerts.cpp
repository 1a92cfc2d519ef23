/*
 * Builds the alerts dock, restores saved alerts into it and spreads each fire across the shell's
 * outputs. The dock is created at most once per key in singletonDocks, either on request or by a
 * deferred start that opens and then hides it, so its model can evaluate alerts without being
 * visible. Saved entries pass through the snapshot store, whose signal fills the model, and the
 * model's signals then drive chart lines, turret strip, webhook and the shell's own handlers.
 * Alert fires and scanner hits share one unseen counter and one route to a desktop toast or tray
 * balloon, used only while the window is in the background.
 */
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellMarketDockState.h"

#include "settings/AlertPrefs.h"
#include "alerts/AlertsWindow.h"
#include "alerts/BookAlertDialog.h"
#include "audio/SoundEngine.h"
#include "journal/LevelsStore.h"
#include "localfeed/AlertWebhook.h"
#include "marketdata/DemoDataLoader.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/SnapshotStore.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/duzatools/ConditionalAlertDialog.h"
#include "services/Logger.h"
#include "services/WinShell.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTrayState.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "voice/SquawkEngine.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace veltrane {

namespace {

// Key of the dock in singletonDocks. Creation, raising and the headless start all look it up, so
// they have to agree on it for the dock to stay single.
constexpr char kAlertsKey[] = "alerts";
constexpr char kAlertsTitle[] = "Alerts";
constexpr char kAlertsDockName[] = "alerts-panel";
constexpr char kAlertsAnchorKey[] = "positions";
constexpr char kTurretLitBy[] = "an alert firing";
constexpr char kToastTitle[] = "Alert";
constexpr char kDesktopToastTitle[] = "Alert fired";
constexpr char kBalloonTitle[] = "Veltrane alert fired";
constexpr char kScannerHitTitle[] = "Scanner hit";
// Holds non-ASCII punctuation, so it is converted with fromUtf8, while the plain titles above go
// through fromLatin1.
constexpr char kUnreadableSavedAlerts[] =
    "I couldn't read your saved alerts — I kept a copy and started with none.";
constexpr char kHeadlessStartLog[] = "deferStartupKicks: alerts evaluator started headless";
constexpr int kAlertMessageMs = 8000;
constexpr int kBalloonMs = 6000;
constexpr int kDesktopToastUrgency = 1;

// The alert as the status line and the log show it; the spacing is part of the text.
QString alertLine(const AlertEntry& entry, double price)
{
    // A book alert is described by its fired detail instead of a threshold and price. Without a
    // detail the general description stands in; with symbol ABC and detail "xyz" the line reads
    // "ALERT  ABC  xyz".
    if (entry.isBookAlert()) {
        if (entry.firedDetail.isEmpty())
            return translate(QStringLiteral("ALERT  %1")).arg(describeAlert(entry));
        return translate(QStringLiteral("ALERT  %1  %2")).arg(entry.symbol, entry.firedDetail);
    }
    // All values go into one arg call, which substitutes in a single pass, so a percent sign
    // inside a symbol or price text is not taken for another placeholder.
    return translate(QStringLiteral("ALERT  %1  %2 %3  @  %4"))
        .arg(entry.symbol, alertOpSymbol(entry.op), formatPriceForSymbol(entry.threshold, entry.symbol),
             formatPriceForSymbol(price, entry.symbol));
}

// Makes the same choice between book and price alerts as alertLine, but without the ALERT prefix,
// with tighter spacing for price alerts and without passing the pattern through translation.
QString turretAlertText(const AlertEntry& entry, double price)
{
    if (entry.isBookAlert()) {
        if (entry.firedDetail.isEmpty())
            return describeAlert(entry);
        return QStringLiteral("%1  %2").arg(entry.symbol, entry.firedDetail);
    }
    return QStringLiteral("%1 %2 %3 @ %4").arg(entry.symbol, alertOpSymbol(entry.op),
                                                formatPriceForSymbol(entry.threshold, entry.symbol),
                                                formatPriceForSymbol(price, entry.symbol));
}

QString chipText(const AlertEntry& entry, double price, int armed)
{
    // A book alert hands over a null price text, since the chip has no single price to show for
    // it.
    if (entry.isBookAlert())
        return alertsChipText(armed, entry.symbol, QString());
    return alertsChipText(armed, entry.symbol, formatPriceForSymbol(price, entry.symbol));
}

// One more unseen alert on the taskbar badge; false while the window is in front.
bool noteUnseenAlertInBackground(MainShellWindow& shell)
{
    WinShell& winShell = WinShell::instance();
    if (!winShell.isInBackground(&shell))
        return false;
    // The count goes up before it is handed on, so the badge includes the current alert: two fires
    // and one scanner hit in the background raise it by three.
    ++shell.unseenAlertCount;
    winShell.setUnseenAlerts(shell.unseenAlertCount);
    return true;
}

void playAlertSound(MainShellWindow& shell)
{
    SoundEngine& engine = SoundEngine::instance();
    // Settings are read again on each alert, so a changed sound choice applies to the next fire
    // without a restart.
    engine.reloadSettings();
    engine.prepareFactoryPackInBackground();
    // A cue resolves only to a file found on the disk or the written built-in pack, and is
    // kept: no look-up per alert.
    const bool infoCueOnDisk = !engine.resolveCuePath(SoundEvent::alert_info).isEmpty();
    // The info cue is preferred and the general alert cue is used when no file resolves for it. If
    // the engine cannot play the chosen one, a beep follows, so a missing sound file does not
    // silence the alert.
    const SoundEvent event = infoCueOnDisk ? SoundEvent::alert_info : SoundEvent::alert;
    if (engine.play(event))
        return;
    if (shell.trayState->systemBeep)
        shell.trayState->systemBeep();
    else
        QApplication::beep();
}

// The saved entries go to the store, whose signal fills the window's model. Entries that
// cannot be read are copied aside first, so the next workspace save overwrites nothing
// the trader has not seen.
void reloadSavedAlerts()
{
    SettingsBatch settings;
    const QVariant stored = settings.value(QLatin1String(kAlertEntriesKey));
    const SavedAlerts saved = savedAlertsSnapshot(stored.toByteArray());
    // Both steps must succeed. Entries that parse but are turned down by the store fall through to
    // the same backup and warning as entries that do not parse.
    if (saved.form == SavedAlerts::Snapshot && SnapshotStore::instance().ingestAlerts(saved.snapshot))
        return;
    // Nothing saved is the normal first-run state, so it leaves no backup and no warning.
    if (saved.form == SavedAlerts::Empty)
        return;
    // The raw stored value is copied, not the parse result, so the backup keeps exactly what was
    // saved.
    settings.setValue(QLatin1String(kUnreadableAlertEntriesKey), stored);
    logFormat(LogLevel::Warn, "alerts: saved entries unreadable ({} bytes) - kept a copy under {}, started with none",
              stored.toByteArray().size(), kUnreadableAlertEntriesKey);
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromUtf8(kUnreadableSavedAlerts)),
                                       {});
}

} // namespace

// -- the dock --

ads::CDockWidget* MainShellWindow::createAlertsDock()
{
    ads::CDockWidget* dock = makePanelDock(QString::fromLatin1(kAlertsTitle));
    dock->setObjectName(QLatin1String(kAlertsDockName));
    auto* window = new AlertsWindow(engine_, groupSymbolBusFor(*this, dock), dock);
    marketDockState->alertsWindow = window;
    window->setConditionalAlertEditor(openConditionalAlertDialog);
    window->setBookAlertEditor(openBookAlertDialog);
    AlertsModel* model = window->model();

    // The connection order is the order one fire reaches its receivers: turret strip,
    // wall boards, webhook, then the shell's own reaction.
    if (turretStrip) {
        turretStrip->wireChannel(TurretStrip::Alerts, QString::fromLatin1(kTurretLitBy));
        turretStrip->update();
        connect(model, &AlertsModel::alertFired, this, &MainShellWindow::postAlertToTurret);
    }
    dock->setWidget(window, ads::CDockWidget::AutoScrollArea);
    // Closing the dock only hides it. The window and its model live on, which the headless start
    // relies on and which keeps the pointers held in marketDockState and the morning packet
    // usable.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);

    // Connected before the saved alerts are loaded, so a reload they cause already reconciles the
    // level alerts.
    connect(window, &AlertsWindow::modelReloaded, this, &MainShellWindow::reconcileLevelAlerts);
    connect(&LevelsStore::instance(), &LevelsStore::levelsChanged, this, &MainShellWindow::reconcileLevelAlerts);
    connectWallBoardsToAlerts();
    reloadSavedAlerts();

    connect(model, &QAbstractItemModel::dataChanged, this, &MainShellWindow::syncChartAlertLines);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainShellWindow::syncChartAlertLines);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainShellWindow::syncChartAlertLines);
    connect(model, &QAbstractItemModel::modelReset, this, &MainShellWindow::syncChartAlertLines);
    // The chart connections are made after the load, so rows already in the model have not been
    // drawn by them; this one call covers those rows.
    syncChartAlertLines();

    connect(model, &AlertsModel::alertFired, this, [](const AlertEntry& entry, double price) {
        AlertWebhook::instance().notifyAlertFired(entry, price);
    });
    connect(model, &AlertsModel::externalAlertFired, this, &MainShellWindow::onScannerHit);
    connect(model, &AlertsModel::alertFired, this, &MainShellWindow::onAlertFired);

    // A morning packet window that is already open gets the model now, after the saved alerts were
    // loaded, so its refresh works from the restored entries.
    if (MorningPacketWindow* packet = panelState->morningPacketWindow) {
        packet->alertsModel = model;
        packet->followedSymbols = marqueeSymbols();
        packet->refreshOvernight();
        packet->refreshLevels();
        packet->refreshAlerts();
        packet->markContentDirty();
    }
    return dock;
}

// Opens the alerts panel, creating it on first use and only bringing it forward after that.
// Without a dock manager it does nothing.
void MainShellWindow::onAddAlertsPanel()
{
    if (!dockManager)
        return;
    const QString key = QLatin1String(kAlertsKey);
    ads::CDockWidget* dock = panelState->singletonDocks.value(key);
    if (!dock) {
        dock = createAlertsDock();
        panelState->singletonDocks.insert(key, dock);
        const ads::CDockWidget* anchor = panelState->singletonDocks.value(QLatin1String(kAlertsAnchorKey));
        // The new dock becomes a tab beside the positions panel if that panel currently sits in a
        // dock area; otherwise it takes the bottom area.
        if (anchor && anchor->dockAreaWidget())
            dockManager->addDockWidgetTabToArea(dock, anchor->dockAreaWidget());
        else
            dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
    }
    surfaceSingletonDock(dock, key);
}

// Saved snapshot files give the profile windows something to show before the first reply.
void loadDemoSnapshots()
{
    DemoDataLoader loader;
    const int loaded = loader.loadSnapshotFiles(demoSnapshotFolder());
    logFormat(LogLevel::Info, "DemoDataLoader: {} cached snapshot file(s) loaded", loaded);
}

void startHeadlessAlertsEvaluator(MainShellWindow* win)
{
    const QByteArray saved = settingValue(QLatin1String(kAlertEntriesKey)).toByteArray();
    // An empty value or an empty list leaves nothing to evaluate, so no dock is built. An existing
    // dock already has its evaluator running.
    if (saved.isEmpty() || saved == "[]" || win->panelState->singletonDocks.value(QLatin1String(kAlertsKey)))
        return;
    // Saved alerts are evaluated from the start, without the panel in the trader's way.
    QTimer::singleShot(0, win, [win] {
        // Checked again because the panel may have been opened between scheduling and this call;
        // going on would then hide a dock the trader had just opened.
        if (win->panelState->singletonDocks.value(QLatin1String(kAlertsKey)))
            return;
        // Nobody sees this dock open and close: no cues for it.
        const QScopedValueRollback<bool> quiet(win->layoutChangeInProgress, true);
        // Takes the same path as opening the panel by hand, so loading and signal wiring are
        // identical. The view is then closed while the layout flag is still set; the flag gets its
        // old value back when the lambda ends.
        win->onAddAlertsPanel();
        if (ads::CDockWidget* dock = win->panelState->singletonDocks.value(QLatin1String(kAlertsKey)))
            dock->toggleView(false);
        logMessage(LogLevel::Info, kHeadlessStartLog);
    });
}

// -- alert fires and scanner hits --

void MainShellWindow::postAlertToTurret(const AlertEntry& entry, double price)
{
    if (turretStrip)
        turretStrip->setChannel(TurretStrip::Alerts, turretAlertText(entry, price), 1.0);
}

// Runs for each fire. Status line, chip, sound, speech and in-app toast happen wherever the window
// is; the badge and desktop notification follow only in the background.
void MainShellWindow::onAlertFired(const AlertEntry& entry, double price)
{
    const QString line = alertLine(entry, price);
    statusBar()->showMessage(line, kAlertMessageMs);
    if (alertsLabel) {
        AlertsWindow* alerts = marketDockState->alertsWindow;
        // Without an alerts window the chip shows zero armed alerts.
        const int armed = alerts ? alerts->model()->armedUnfiredCount() : 0;
        alertsLabel->setText(chipText(entry, price, armed));
    }
    logFormat(LogLevel::Info, "Shell received alertFired — {}", line.toStdString());

    if (alertAudioEnabled())
        playAlertSound(*this);
    // Speech is given the symbol and threshold, so book alerts, which are worded by their detail,
    // are left out.
    if (!entry.isBookAlert())
        SquawkEngine::instance().announceAlertBreak(entry.symbol, entry.threshold, 0.0);
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kToastTitle)), line);

    if (alertPopFront()) {
        if (ads::CDockWidget* dock = panelState->singletonDocks.value(QLatin1String(kAlertsKey))) {
            dock->raise();
            dock->setAsCurrentTab();
        }
    }

    // In front, the in-app toast is enough, so the handler ends here with the badge unchanged.
    if (!noteUnseenAlertInBackground(*this))
        return;
    // After one failed desktop toast the rest of the run goes straight to the balloon; a toast
    // the desktop refuses later gets its balloon then.
    const QPointer<MainShellWindow> self(this);
    // The callback may run after this handler has returned, so it owns copies of its texts and
    // checks a guarded pointer in case the window has gone by then.
    const auto balloon = [self, title = translate(QString::fromLatin1(kBalloonTitle)), line] {
        if (self)
            showTrayBalloon(self, title, line, QSystemTrayIcon::Information, kBalloonMs);
    };
    if (!WinShell::instance().notify(QString::fromLatin1(kDesktopToastTitle), line, kDesktopToastUrgency, balloon))
        balloon();
}

// Lighter than an alert fire: the hit is spoken and put on the status line, but it leaves the
// alerts chip alone and raises no in-app toast.
void MainShellWindow::onScannerHit(const QString& symbol, const QString& what)
{
    SquawkEngine::instance().announceHit(symbol, what);
    statusBar()->showMessage(what, kAlertMessageMs);
    if (!noteUnseenAlertInBackground(*this))
        return;
    const QString title = translate(QString::fromLatin1(kScannerHitTitle));
    const QPointer<MainShellWindow> self(this);
    const auto balloon = [self, title, what] {
        if (self)
            showTrayBalloon(self, title, what, QSystemTrayIcon::Warning, kBalloonMs);
    };
    // A false result means the desktop toast was not taken, so the balloon is shown at once; a
    // later refusal reaches it through the callback.
    if (!WinShell::instance().notify(title, what, kDesktopToastUrgency, balloon))
        balloon();
}

// Only with a tray icon; the shell's stand-in replaces the tray's own checks and balloon.
void showTrayBalloon(MainShellWindow* win, const QString& title, const QString& body, int icon, int ms)
{
    if (!win->trayState->trayIcon)
        return;
    if (win->trayState->trayBalloon) {
        win->trayState->trayBalloon(title, body, icon, ms);
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return;
    win->trayState->trayIcon->showMessage(title, body, QSystemTrayIcon::MessageIcon(icon), ms);
}

} // namespace veltrane
