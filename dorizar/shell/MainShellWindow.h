#pragma once

// The terminal's one main window and the owner of nearly every live object of the
// desktop: buses, fetchers, feeds, the market stream and its thread, the docks and their
// panels, the timers. Its methods live in several sources, one per concern
// (MainShellWindow*.cpp); this header gathers them by concern too.

#include "shell/DepthTopSummary.h"
#include "shell/PanelCatalogEntry.h"
#include "shell/WorkspaceCommit.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QThread;
class QTimer;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace veltrane {

class AliveLayerWidget;
class AlertsWindow;
class AuthManager;
class BarFeed;
class ConnectionStatusBar;
class CrosshairBus;
class DomV2Window;
class EngineHandle;
class EventDispatcher;
class LinkGroupManager;
class LiveChartFetcher;
class MarketBoardWindow;
class PositionsWindow;
class SymbolBus;
class TickCoalescer;
class TimeframeBus;
struct DepthBook;
struct TickEvent;
struct TradeTick;
class TradeBus;
class TurretStrip;
class WatchlistWindow;
class WsStreamClient;

class MainShellWindow : public QMainWindow {
    Q_OBJECT
public:
    // `skipStartup` stops construction after the build step: no docks, stream or restore.
    MainShellWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr,
                    bool skipStartup = false);
    ~MainShellWindow() override;

    // First-launch greeting and guided tour; nothing to greet with yet.
    void maybeGreetOnFirstLaunch() {}

    // The slot names of the panel requests received so far, oldest first.
    const QStringList& panelRequests() const { return panelRequests_; }

    // -- shell state read by the handlers (GUI thread only) --
    bool workspaceReady = false;
    TornWriteOutcome tornWriteOutcome = TornWriteOutcome::Clean;
    bool shellClosing = false;
    bool startupKicksDone = false;
    int unseenAlertCount = 0;
    int heartbeatCount = 0;
    bool openingLayoutActive = false;
    bool handoverBackupMade = false;
    int backupFromVersion = 0;
    bool layoutChangeInProgress = false;
    bool restoringWorkspace = false;
    ads::CDockManager* dockManager = nullptr;

    // -- construction, build step and the live market road --
    LiveChartFetcher* chartFetcher = nullptr;
    SymbolBus* symbolBus = nullptr;
    LinkGroupManager* linkGroupManager = nullptr;
    TimeframeBus* timeframeBus = nullptr;
    CrosshairBus* crosshairBus = nullptr;
    TickCoalescer* tickCoalescer = nullptr;
    BarFeed* barFeed = nullptr;
    TradeBus* tradeBus = nullptr;
    AuthManager* authManager = nullptr;
    QThread* streamThread = nullptr;
    QPointer<WsStreamClient> streamClient;
    void buildShell();
    void wireStartup();
    // Stream teardown waits this long before leaving a stuck thread behind.
    static constexpr int kStreamStopWaitMs = 3000;

    // -- shell helpers --
    // Help ▸ About: the modal About dialog.
    void onAbout();

    // -- status strip and message log --
    // The strip's widgets, children of the window; null before buildStatusStrip and
    // after a widget is gone, so every writer checks first.
    QPointer<QLabel> engineVersionLabel;
    QPointer<QFrame> feedChip;
    QPointer<QLabel> feedCaptionLabel;
    QPointer<QFrame> optChip;
    QPointer<QFrame> routeChip;
    QPointer<QFrame> engineChip;
    QPointer<QLabel> engineCaptionLabel;
    QPointer<QLabel> duzaLabel;
    QPointer<QLabel> sessionPhaseLabel;
    QPointer<QLabel> clockLabel;
    QPointer<AliveLayerWidget> aliveLayer;
    QPointer<TurretStrip> turretStrip;
    QPointer<QLabel> alertsLabel;
    QPointer<QPushButton> uiSoundButton;
    QPointer<QPushButton> tapeAudioButton;
    QPointer<QPushButton> squawkButton;
    QPointer<QPushButton> talkButton;
    QPointer<QPushButton> assistantButton;
    // The states the tape and squawk buttons were last painted in; -1 so the first refresh paints.
    int lastTapeAudioState = -1;
    int lastSquawkState = -1;
    QPointer<ConnectionStatusBar> connectionPills;
    QPointer<QLabel> positionLabel;
    QPointer<QLabel> openPnlLabel;
    QPointer<QLabel> dayPnlLabel;
    QPointer<QLabel> drawdownLabel;
    QTimer* sessionClockTimer = nullptr;
    bool appEventFilterInstalled = false;
    // The sign-in gate the start-up wiring makes; the strip shows it while signed out.
    QPointer<QWidget> loginGate;
    // The dealer-gamma poll as the OPT chip reads it: the last error word (empty while
    // healthy) and whether any poll has answered with levels.
    QString gexStatusText;
    bool gexLiveSeen = false;
    // Builds the whole strip and starts the session clock; called once by the build step.
    void buildStatusStrip();
    // A semi-bold read-out appended to the strip's permanent group.
    QLabel* addStatusValueLabel(const QString& text, bool rightMargin);
    // Opens one more Message Monitor over this window.
    void showMessageMonitor();
    // The 1000 ms session clock: OPT and ROUTE chips and the New York clock.
    void tickSessionClock();
    // A left click on a free part of the status bar opens the Message Monitor.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // -- saving the workspace --
    static constexpr int kWorkspaceVersion = 3;
    // SHA-1 of the last committed snapshot blob; cleared to make the next save commit.
    QByteArray lastWorkspaceHash;
    // Commits the workspace when it changed (or always when forced); true when written.
    bool saveWorkspace(bool force);
    void collectOpenPanels(QStringList* openKeys, QStringList* visibleKeys) const;
    QList<struct WallFloatRecord> captureFloatingWindows() const;

    // -- workspace: panel keys, placement, presets --
    // Docks floated so far; only grows, so successive panels cascade.
    int floatCascadeIndex = 0;
    // The "&Multi-Monitor" submenu, set by the menu bar; the entries the last rebuild added.
    QMenu* popToMonitorMenu = nullptr;
    QList<QAction*> popToMonitorActions;
    // The dock of each singleton panel, keyed by the panel key that owns it ("domV2" also
    // for "dom"); null until the panel's add-panel slot first makes it. Openers fill it.
    QHash<QString, QPointer<ads::CDockWidget>> singletonDocks;
    // The data-panel catalog in registration order, and the dock made for each id.
    QList<PanelCatalogEntry> panelCatalog;
    QHash<QString, QPointer<ads::CDockWidget>> catalogDocks;
    // Reopens the panel saved under one workspace key; unknown keys are dropped silently.
    void restorePanel(const QString& key);
    // First place of a newly made dock: the centre while restoring or hidden, else floating.
    void presentDock(ads::CDockWidget* dock);
    void rebuildPopToMonitorMenu();
    void popDockToMonitor(ads::CDockWidget* dock, int monitor);
    void onDetachAllPanels();
    void registerPanel(const QString& id, const QString& title, const QString& menuText, const QString& group,
                       std::function<QWidget*(EngineHandle*, ads::CDockWidget*)> factory);
    const PanelCatalogEntry* findCatalogEntry(const QString& id) const;
    ads::CDockWidget* ensureCatalogDock(const QString& id);
    ads::CDockWidget* showCatalogPanel(const QString& id);
    void loadLayout(const QString& name);

    // -- panel docks: the shared opener --
    // A new, empty, unplaced dock titled with the translation of `englishTitle`.
    ads::CDockWidget* makePanelDock(const QString& englishTitle);
    // Brings an existing dock forward: out of auto-hide, tabbed beside the first visible
    // anchor (main chart, footprint, TPO) or centred when closed or orphaned, then shown,
    // raised and made current.
    Q_INVOKABLE void surfaceSingletonDock(ads::CDockWidget* dock, const QString& tag);
    // The one road of every singleton panel: on first use makes the dock (object name
    // "<kebab-key>-panel") with the window `factory` builds, keeps it under `dockKey` and
    // gives it its first place (`presentDock` unless `place` is given); then surfaces it.
    using PanelFactory = std::function<QWidget*(ads::CDockWidget* dock)>;
    using DockPlacer = std::function<void(ads::CDockWidget* dock)>;
    ads::CDockWidget* openSingletonPanel(const QString& dockKey, const QString& englishTitle,
                                         const PanelFactory& factory = {}, const DockPlacer& place = {});
    // Runs the add-panel slot by name; a panel key whose own slot is not built yet gets
    // a placeholder dock through the shared opener. False for a name nothing knows.
    bool runPanelOpener(const QByteArray& opener);

    // -- restoring the workspace --
    // Set by the first stage: a preset replaced the saved panels and dock state; the
    // opening layout was applied while a saved workspace existed.
    bool presetApplied = false;
    bool savedLayoutKept = false;
    // Workspace keys the pipeline reopens, in saved order.
    QStringList panelsToRestore;
    // "Restore &Previous Workspace"; made by the menu bar, enabled once a backup is taken.
    QPointer<QAction> restorePreviousAction;
    // The staged restore: run by the constructor and again after a workspace import.
    void restoreWorkspace();
    void restoreWorkspaceState();
    void applyState();
    void remapFloatingPanels();
    void finalizeRestore();

    // -- applying presets --
    // The last preset applied; changes only when an id matches a preset.
    QString currentPresetId;
    // Preset id to its checkable entry of the Presets menu; filled by the menu bar.
    QHash<QString, QPointer<QAction>> presetActions;
    // The market board a board wall retargets; null while its dock is not made.
    QPointer<MarketBoardWindow> marketBoardWindow;
    // One more chart, ladder, gamma or replay instance beyond the singleton panels.
    struct ExtraPanelEntry {
        QPointer<ads::CDockWidget> dock;
        QPointer<QWidget> window;
        QString kind;  // "chartV3", "domV2", "gexProfile", "gameFilm"
        QString symbol;
        QString title;
    };
    QList<ExtraPanelEntry> extraPanelRegistry;
    // Shared by every kind; names the docks that are made without a name.
    int extraPanelCounter = 0;
    // Closes every dock and lays out the preset; an unknown id changes nothing.
    Q_INVOKABLE void applyPreset(const QString& id);
    // Hides every dock the manager knows, floating ones included; none is deleted.
    void closeAllDocks();
    void syncPresetMenuChecks();
    // One more ladder for the symbol, registered but not placed.
    ads::CDockWidget* createExtraDomV2Dock(const QString& symbol, const QString& objectName, bool minimal);
    // Stores the dock state under the preset, unless another preset came in between.
    void capturePresetThumbnail(const QString& id);
    // The splitter fitting a preset hands over to; nothing is fitted yet.
    void hideEmptySplitters();
    void fitPresetLayout(const QString& id);

    // -- sessions, orders and risk --
    // The broker session of the FIX route; replaced by every setupFixSession.
    QPointer<class FixSession> fixSession;
    // True while the FIX session reports Online; false at start.
    bool fixOnline = false;
    QPointer<class JournalWindow> journalWindow;
    // Made once per run by ensurePaperEngine; a child of the window.
    QPointer<class PaperZorevavEngine> paperEngine;
    // Runs a modal box the handlers built (exec when unset); tests look at it instead.
    std::function<void(QWidget* box)> runModalBox;
    void setupFixSession(const struct FixSessionConfig& config, bool autoConnect);
    void onFixBrokerRejected(const QByteArray& clOrdId, const QString& reasonText);
    // Hands the order ticket the route of the moment; nothing while there is no ticket.
    void syncOrderEntryRoute();
    // Broker connections dialog: a saved FIX block reconnects; a saved Rithmic block never connects.
    void onFixConfigSaved(const struct FixSessionConfig& config);
    void onRithmicConfigSaved(const struct RithmicSessionConfig& config);
    // A live broker route is attached (the FIX session is Online).
    bool liveBrokerOnline() const;
    // The two receivers of the order ticket; exactly one takes each ticket. True when it was taken.
    bool routeTicketToPaper(const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                            const QString& orderType, double tpPrice, double slPrice);
    bool routeTicketToBroker(const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                             const QString& orderType, const QString& tif, double tpPrice, double slPrice);
    class PaperZorevavEngine* ensurePaperEngine();
    // Broker option chains go to the snapshot store; an unnamed chain is dropped.
    void onOptionChainReceived(const QString& symbol, const QByteArray& chainJson);

    // -- prints, ticks, books and ladders --
    // Every ladder window made so far, oldest first; a closed one is pruned by the next feed.
    QList<QPointer<DomV2Window>> domWindows;
    bool domFeedsConnected = false;
    // The newest book with levels on both sides, per upper-cased symbol.
    QHash<QString, DepthTopSummary> depthTopSummaries;
    // The market ticker's reference: the symbol it follows and its last price (0: none yet).
    QString tickerSymbol;
    double tickerLastPrice = 0.0;
    struct MarketTicks {
        int upticks = 0;
        int downticks = 0;
        double intensity = 0.0;  // largest counted size / 20, at most 1
    };
    // Panels the consumers feed; null while their docks are closed.
    QPointer<WatchlistWindow> watchlistWindow;
    QPointer<PositionsWindow> positionsWindow;
    QPointer<AlertsWindow> alertsWindow;
    // One queued connection each for books and prints, shared by every ladder.
    void connectDomFeeds();
    void onLadderDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book);
    void onLadderTrades(const QList<TradeTick>& batch);
    // TickCoalescer::tick: price ticks mark the watchlist and positions rows.
    void onCoalescedTick(const TickEvent& event);
    // WsStreamClient::depthBookReceived: the depth summary.
    void onDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book);
    // The market ticker's count of one batch against the active symbol.
    MarketTicks countMarketTicks(const QString& activeSymbol, const QList<TradeTick>& batch);
    // TradeBus::tradesReceived: the alerts panel's and the level touch engine's checks.
    void onTradesForAlerts(const QList<TradeTick>& batch);
    void onTradesForLevelTouches(const QList<TradeTick>& batch);

public slots:
    void onAddDomV2Panel();
    void onAddJournalPanel();
    void onAddChartCanvasV3Panel();

signals:
    void panelRequested(const QString& slotName);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void recordPanelRequest(const char* slotName);
    void buildContextBuses();
    void createDockManager();

    EngineHandle* engine_;
    EventDispatcher* dispatcher_;
    QStringList panelRequests_;
};

} // namespace veltrane
