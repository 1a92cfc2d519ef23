#pragma once

// The terminal's one main window and the owner of nearly every live object of the
// desktop: buses, fetchers, feeds, the market stream and its thread, the docks and their
// panels, the timers. Its methods live in several sources, one per concern
// (MainShellWindow*.cpp); this header gathers them by concern too.

#include "shell/CockpitVitals.h"
#include "shell/ExtraPanel.h"
#include "shell/OrderRoute.h"
#include "shell/PanelCatalogEntry.h"
#include "shell/PositionBook.h"
#include "shell/WorkspaceCommit.h"
#include "studies/LoadedPlugin.h"
#include "ui/ChartTheme.h"
#include "voice/OrderMoveVitals.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QEvent;
class QFrame;
class QJsonObject;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPushButton;
class QScreen;
class QTextBrowser;
class QTextCursor;
class QThread;
class QTimer;
class QToolButton;
class QUrl;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace veltrane {

struct FixExecutionFacts;
struct JournalTrade;
struct OrderRow;
class AliveLayerWidget;
class AuthManager;
class BarFeed;
class VixFetcher;
class ConnectionStatusBar;
class CrosshairBus;
class DomV2Window;
class DorizarSignIn;
class EngineHandle;
class EventDispatcher;
class LinkGroupManager;
class LiveChartFetcher;
struct MacroSheetSeries;
class SymbolBus;
class TickCoalescer;
class TimeframeBus;
struct DepthBook;
struct LocalFeedResult;
struct QuoteSnapshot;
struct TickEvent;
struct TradeTick;
struct DaySnapshot;
struct DorizarGexLevel;
struct DuzaTrade;
class TradeBus;
class TurretStrip;
class UpdateChecker;
struct UpdateInfo;
class WsStreamClient;
struct ChartPreset;
// The state of each concern, in a header of its own.
struct ShellAutoDuzaState;
struct ShellBasketState;
struct ShellBrokerState;
struct ShellChartState;
struct ShellContextState;
struct ShellFilmNoteState;
struct ShellGammaState;
struct ShellMarketDockState;
struct ShellMenuState;
struct ShellOrderState;
struct ShellPanelState;
struct ShellPrintState;
struct ShellPromptState;
struct ShellReplayDockState;
struct ShellStartupState;
struct ShellStatusStripState;
struct ShellStreamState;
struct ShellTradeDockState;
struct ShellTrayState;
struct ShellVoiceState;
struct ShellWorkspaceState;
// Concerns of the window that are classes of their own, each in its own header.
class AssistantReadTools;
class ChartStreamHolds;
class EngineLivenessWiring;
class NewsPanelDock;
class PanelKindDocks;
class PanelKindSlots;
class PerfOverlayInstaller;
class ShellProbes;

class MainShellWindow : public QMainWindow {
    Q_OBJECT
public:
    // `skipStartup` stops construction after the build step: no docks, stream or restore.
    MainShellWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr,
                    bool skipStartup = false);
    ~MainShellWindow() override;

    // Hands the window to the guided tour and the extras offer, and marks the profile as
    // launched before. Run once by main after the window is shown.
    void maybeGreetOnFirstLaunch();

    // -- each concern's state (GUI thread only), in its own header, so a change to one
    // recompiles only the sources of that concern --
    std::unique_ptr<ShellAutoDuzaState> autoDuzaState;
    std::unique_ptr<ShellBasketState> basketState;
    std::unique_ptr<ShellBrokerState> brokerState;
    std::unique_ptr<ShellChartState> chartState;
    std::unique_ptr<ShellContextState> contextState;
    std::unique_ptr<ShellFilmNoteState> filmNoteState;
    std::unique_ptr<ShellGammaState> gammaState;
    std::unique_ptr<ShellMarketDockState> marketDockState;
    std::unique_ptr<ShellMenuState> menuState;
    std::unique_ptr<ShellOrderState> orderState;
    std::unique_ptr<ShellPanelState> panelState;
    std::unique_ptr<ShellPrintState> printState;
    std::unique_ptr<ShellPromptState> promptState;
    std::unique_ptr<ShellReplayDockState> replayDockState;
    std::unique_ptr<ShellStartupState> startupState;
    std::unique_ptr<ShellStatusStripState> stripState;
    std::unique_ptr<ShellStreamState> streamState;
    std::unique_ptr<ShellTradeDockState> tradeDockState;
    std::unique_ptr<ShellTrayState> trayState;
    std::unique_ptr<ShellVoiceState> voiceState;
    std::unique_ptr<ShellWorkspaceState> workspaceState;

    // -- concerns of the window in classes of their own, each in its own header, held for
    // the window's life --
    std::unique_ptr<AssistantReadTools> readTools;
    std::unique_ptr<ChartStreamHolds> streamHolds;
    std::unique_ptr<EngineLivenessWiring> engineLiveness;
    // The host of the news panel's add-panel slot.
    std::unique_ptr<NewsPanelDock> newsPanelDock;
    std::unique_ptr<PanelKindDocks> panelKindDocks;
    // The hosts of the panel kinds' add-panel slots and creators.
    std::unique_ptr<PanelKindSlots> panelKindSlots;
    std::unique_ptr<PerfOverlayInstaller> perfOverlayInstaller;
    // What the self-test modes read from and feed to the shell.
    std::unique_ptr<ShellProbes> probes;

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
    // The tick ring; ShellStreamState holds its share with the stream client.
    TickCoalescer* tickCoalescer = nullptr;
    BarFeed* barFeed = nullptr;
    // Null without an engine.
    VixFetcher* vixFetcher = nullptr;
    // The print ring, shared likewise.
    TradeBus* tradeBus = nullptr;
    AuthManager* authManager = nullptr;
    QPointer<WsStreamClient> streamClient;
    void buildShell();
    void wireStartup();
    // The local feed "fills": this trade day's fills.
    LocalFeedResult tradeDayFillsWindow() const;
    // Behind the local data server's "fills" feed; set up by the constructor.
    std::function<LocalFeedResult()> fillsFeedProvider;

    // -- shell helpers --
    // Help ▸ About: the modal About dialog.
    void onAbout();
    // Help ▸ Report a Bug: the modal bug report dialog, destroyed when it closes.
    void openBugReport();
    // Help ▸ Open Crash Log Folder: made when missing, then shown in the file manager.
    void openCrashLogFolder();

    // -- study plug-ins --
    // The libraries the start-up blocked as untrusted, for the plug-in manager.
    QList<studies::LoadedPlugin> quarantinedPlugins;
    void logPluginLoadResults(const QList<studies::LoadedPlugin>& results);
    // One watchdog pass: turns off custom studies whose compute has wedged.
    void watchCustomStudies();

    // -- menus, commands and the deck --
    // The "&Connections..." entry of the Broker menu; the options chain's request triggers it.
    QPointer<QAction> connectionsAction;
    // The whole menu bar; called once by the build step.
    void buildMenuBar();

    // -- self-update --
    QPointer<UpdateChecker> updateChecker;
    // A non-mandatory version is offered once per run.
    QString lastOfferedUpdateVersion;
    void offerUpdate(const UpdateInfo& info);
    // What the trader answered the offer: the download, the browser, or quit for a required one.
    void answerUpdateOffer(const UpdateInfo& info, bool download);
    void confirmRollback(const QString& previousVersion);
    void registerCommands();
    void harvestPanelMenuCommands();
    void wireKeyboardTips();
    Q_INVOKABLE void restorePreviousWorkspace();

    // -- post-restore set-up and deferred start-up (MainShellWindowStartup.cpp) --
    // The constructor's last step: start symbol, voice dock introduction, heartbeats,
    // overlay, auto-save and the broker sessions.
    void completeStartup();
    // The work that must not delay the first paint, once per run, asked for by the last
    // restore stage: lockout of the trade day, snapshots, prefetch, alerts, cues, greeting,
    // the staggered voice and sound kicks and the workspace notices.
    Q_INVOKABLE void deferStartupKicks();
    // The voice objects of the voice set-up; null while voice was never set up, and then
    // their start-up kicks are skipped.
    class AsrEngine* asrEngine = nullptr;
    class WakeWord* wakeWord = nullptr;
    class VoiceAssistant* voiceAssistant = nullptr;

    // -- voice chain and the assistant's surfaces (MainShellWindowVoice.cpp, MainShellWindowChat.cpp) --
    // Makes the voice objects once, as children of this window, and connects their handlers.
    void setupVoiceEngine();
    QPointer<class TranscriptRouter> transcriptRouter;
    QPointer<class VoiceCapture> voiceCapture;
    QPointer<class VoiceHud> voiceHud;
    QPointer<class AsrModelSync> asrModelSync;
    QPointer<class LlmModelSync> llmModelSync;
    // Runs one voice command through this window; set by the voice set-up.
    std::function<void(const QString& commandId, const QVariantMap& slotMap)> voiceCommandHandler;
    QPointer<QTimer> talkPulseTimer;
    float talkLevel = 0.0f;
    float talkLevelSmoothed = 0.0f;
    float talkPulsePhase = 0.0f;
    bool asrModelReady = false;
    void refreshTalkButton(int state);
    Q_INVOKABLE void onTalkButtonClicked();
    // The talk button's menu: one action that turns voice on or off.
    void setVoiceEnabled(const QPoint& pos);
    void pulseTalkButton();
    // Carries out a recognized command; only what ran is confirmed aloud.
    void routeVoiceCommand(const QString& commandId, const QVariantMap& slotMap);
    void confirmVoiceCommand(const QVariantMap& slotMap, const QString& commandId, const QString& action);
    ads::CDockWidget* openDockForCommand(const QString& commandId);
    ads::CDockWidget* findDockForCommand(const QString& commandId);
    // The "view.panel." key whose command title holds every content word of the phrase.
    QString panelKeyForPhrase(const QString& phrase) const;
    void sayAgain(const QString& heard);
    // Free speech to the assistant when it can answer, else "say again".
    void escalateToAssistant(const QString& heard);
    void onAssistantError(const QString& why);
    void onAssistantState(int state);
    void showAnswerOnTurret(const QString& text);
    void onVoiceCaptureError(const QString& reason);
    void onVoiceTranscript(const QString& text);
    void onAsrFailed(const QString& reason);
    void onAsrModelReady();
    // Rings a dock's panel for 8 s at the next turn, when it is visible in this window.
    void spotlightPanel(QWidget* dock);
    QPointer<class SpotlightOverlay> spotlightOverlay;
    void showPanelHelp(ads::CDockWidget* dock);
    void showHelpPopover(const QString& title, const QString& body, bool spoken, const QString& trap);
    // The help popup and its three labels; null until first shown.
    QPointer<QFrame> helpPopover;
    QPointer<QLabel> helpPopoverTitle;
    QPointer<QLabel> helpPopoverBody;
    QPointer<QLabel> helpPopoverTrap;
    // The chat window "Ask the Ship" and the voice dock's widgets; null until built.
    QPointer<QWidget> chatWindow;
    QPointer<QTextBrowser> chatTranscript;
    QPointer<QLineEdit> chatInput;
    QPointer<QToolButton> chatVoiceToggle;
    QPointer<QLabel> chatStatusLabel;
    QPointer<class VoiceWaveformWidget> voiceLevelBars;
    QPointer<QLabel> voiceStatusLabel;
    QPointer<QTextBrowser> voiceLog;
    // Where the pending assistant line starts in the chat transcript; -1 when none waits.
    int replyAnchor = -1;
    // The assistant turn in flight came from the chat window.
    bool chatTurnPending = false;
    // Shows the chat window, making it on first use; closing it only hides it.
    Q_INVOKABLE void showChatWindow();
    void appendChatTranscriptLine(bool assistant, const QString& text);
    void appendVoiceLogLine(const QString& text, bool assistant);
    void beginPendingReply();
    void updatePendingReply(const QString& text);
    // Runs a streamed answer through a scratch transcript; true when every case passed.
    bool chatStreamSelfCheck(QString* report = nullptr);
    void answerChatQuestion();
    // Fixed intents tried before the assistant (their matchers in shell/IntentMatching.h);
    // true when one took the request, with its reply in `reply`.
    bool openChartFromPhrase(const QString& text, QString* reply = nullptr);
    bool runDuzaOrForecastIntent(const QString& text, QString* reply = nullptr);
    // The instrument a request names (ticker, catalogue symbol or spoken name); empty for none.
    QString symbolFromPhrase(const QString& text) const;
    // The preset a forecast for that instrument opens.
    static QString forecastPresetFor(const QString& symbol);
    // Lays out the preset (an unknown id gives "analysis") and links it to the symbol.
    void applyDuzaPreset(const QString& id, const QString& symbol);
    // The Overview panel shows the symbol with its related markets; nothing without either.
    void pointOverviewAtBasket(const QString& symbol);
    // The chart and duza intents for a line, the reply in the chat transcript; nothing spoken.
    bool dispatchChatIntent(const QString& text);
    // Journal dictation: a request to note something arms it; the next line typed or said
    // within a minute becomes the note. Epoch ms of the arming, 0 when not armed.
    qint64 dictationArmedAtMs = 0;
    // The trade the note under review goes to; 0 for today's day note.
    qint64 dictationTargetTradeId = 0;
    // The review open now.
    QPointer<class JournalDictationDialog> dictationDialog;
    void beginJournalDictation(bool fromVoice);
    // Takes a dictation request or the note an armed dictation waits for; true when taken.
    bool handleJournalDictation(const QString& text, bool fromVoice);
    // Picks the note's target and shows the words for review, closing an earlier review.
    void openDictationReview(const QString& note, bool fromVoice);
    void saveDictatedNote(const QString& text);
    // (end of voice chain)

    // The spoken greeting after start-up, and the toast that says which voice is active.
    void onWatchGreeting();
    void voiceClipStatusToast();

    // -- status strip and message log --
    // The strip's widgets, children of the window; null before buildStatusStrip and
    // after a widget is gone, so every writer checks first.
    QPointer<QLabel> engineVersionLabel;
    QPointer<QLabel> duzaLabel;
    QPointer<QLabel> sessionPhaseLabel;
    QPointer<QLabel> clockLabel;
    QPointer<AliveLayerWidget> aliveLayer;
    QPointer<TurretStrip> turretStrip;
    QPointer<QLabel> alertsLabel;
    QPointer<QPushButton> tapeAudioButton;
    QPointer<QPushButton> squawkButton;
    QPointer<QPushButton> talkButton;
    QPointer<QPushButton> assistantButton;
    // -- audio toggles and minimal mode --
    void refreshTapeAudioToggle();
    void refreshSquawkToggle();
    void refreshAssistantButton();
    QPointer<ConnectionStatusBar> connectionPills;
    QPointer<QLabel> positionLabel;
    QPointer<QLabel> openPnlLabel;
    QPointer<QLabel> dayPnlLabel;
    QPointer<QLabel> drawdownLabel;
    // Builds the whole strip and starts the session clock; called once by the build step.
    void buildStatusStrip();
    // The top strip: command line, index ticker and timeframe picker; the VIX fetcher too.
    void buildIndexMarqueeToolbar();
    // No icon where the platform has no tray; every balloon user checks `trayIcon`.
    void setupSystemTray();
    // A semi-bold read-out appended to the strip's permanent group.
    QLabel* addStatusValueLabel(const QString& text, bool rightMargin);
    // Opens one more Message Monitor over this window.
    void showMessageMonitor();
    // The 1000 ms session clock: OPT and ROUTE chips, the clock and the trade-day roll, the
    // session chip with its marks, the ladders' session figures and the P&L read-outs.
    void tickSessionClock();

    // -- feed, engine and deck liveness (MainShellWindowLiveness.cpp) --
    // One feed state (0 live, 1 reconnecting) for the main ladder and every extra ladder.
    void setDomFeedState(int state);
    // The application-wide filter (MainShellWindowKeys.cpp): command keys, push-to-talk,
    // caption and free status-bar clicks, interface sounds.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // -- saving the workspace --
    // SHA-1 of the last committed snapshot blob; cleared to make the next save commit.
    QByteArray lastWorkspaceHash;
    // Commits the workspace when it changed (or always when forced); true when written.
    // An auto-save still on its way lands first.
    bool saveWorkspace(bool force);
    void collectOpenPanels(QStringList* openKeys, QStringList* visibleKeys) const;
    QList<struct WallFloatRecord> captureFloatingWindows() const;

    // -- workspace: panel keys, placement, presets --
    // Docks floated so far; only grows, so successive panels cascade.
    int floatCascadeIndex = 0;
    // The "&Multi-Monitor" submenu, set by the menu bar; the entries the last rebuild added.
    QMenu* popToMonitorMenu = nullptr;
    QList<QAction*> popToMonitorActions;
    // Reopens the panel saved under one workspace key; unknown keys are dropped silently.
    void restorePanel(const QString& key);
    // First place of a newly made dock: the centre while restoring or hidden, else floating.
    void presentDock(ads::CDockWidget* dock);
    void rebuildPopToMonitorMenu();
    void popDockToMonitor(ads::CDockWidget* dock, int monitor);
    void onDetachAllPanels();
    void loadLayout(const QString& name);
    // Opens the panel of a key (catalog ids first), or brings it forward, and hands back
    // its dock; null for a key that names nothing.
    ads::CDockWidget* openPanelByKey(const QString& key);
    // Floats the layout's panels on grid cells of the connected screens; every other dock
    // is closed. An unknown id does nothing.
    void applyMultiMonitorLayout(const QString& id);

    // -- panel docks: the shared opener --
    // A new, empty, unplaced dock titled with the translation of `englishTitle`.
    ads::CDockWidget* makePanelDock(const QString& englishTitle);
    // Brings an existing dock forward: out of auto-hide, tabbed beside the first visible
    // anchor (main chart, footprint, TPO) or centred when closed or orphaned, then shown,
    // raised and made current.
    Q_INVOKABLE void surfaceSingletonDock(ads::CDockWidget* dock, const QString& tag);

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
    // Closes the docks a layout change squeezed to a sliver and wakes the GPU presentation
    // of the others; the log line names the phase ("bootRestore", "loadLayout").
    Q_INVOKABLE void sweepSliverDocks(const QString& phase);

    // -- applying presets --
    // The last preset applied; changes only when an id matches a preset.
    QString currentPresetId;
    // Preset id to its checkable entry of the Presets menu; filled by the menu bar.
    QHash<QString, QPointer<QAction>> presetActions;
    // Closes every dock and lays out the preset (an unknown id gets the chart alone); the
    // status line names what the preset could not open. True when a dock is open after it;
    // a preset that opens nothing gives the docks that were open back.
    Q_INVOKABLE bool applyPreset(const QString& id);
    // Hides every dock the manager knows, floating ones included; none is deleted.
    void closeAllDocks();
    void syncPresetMenuChecks();
    // Stores the dock state under the preset, unless another preset came in between.
    void capturePresetThumbnail(const QString& id);
    // -- workspace templates (MainShellWindowTemplates.cpp) --
    // Runs the templates dialog modally; the chosen template is applied.
    Q_INVOKABLE void onShowWorkspaceTemplates();
    // A template value (0..4) adds the main chart and the template's panels, closing
    // nothing; its layout is sketched `templateCaptureDelayMs` later.
    void applyWorkspaceTemplate(int value);
    void captureTemplateThumbnail(int value);
    // Hides the splitters with nothing open in them; the fit gives empty areas no room,
    // widens columns by what they hold and gives the desk's hero its share.
    void hideEmptySplitters();
    void fitPresetLayout(const QString& id);

    // -- named layouts, desks, wall layouts and wall mode --
    // The layout last saved or loaded by name; in memory only, empty at every start.
    QString currentLayoutName;
    // Submenus the menu bar makes and these fill: "My &Layouts", "Wall La&youts", "Wall &Mode".
    QPointer<QMenu> desksMenu;
    QPointer<QMenu> wallLayoutsMenu;
    QPointer<QMenu> wallModeMenu;
    // Made once by setupWallLayouts; null before.
    class WallLayoutManager* wallLayoutManager = nullptr;
    // Every wall board opened and not yet ended; a board that is gone reads as null.
    QList<QPointer<class WallBoardWindow>> wallBoards;
    QStringList layoutNames() const;
    void saveLayoutAs(const QString& name);
    Q_INVOKABLE void onSaveLayoutAs();
    Q_INVOKABLE void onManageLayouts();
    void renameLayout(const QString& oldName, const QString& newName);
    void deleteLayout(const QString& name);
    Q_INVOKABLE void applyBuiltInDuza(const QString& name);
    Q_INVOKABLE void rebuildDesksMenu();
    Q_INVOKABLE void assignCurrentLayoutToDuza(int duza);
    Q_INVOKABLE void switchToDuza(int duza);
    Q_INVOKABLE void showDuzaBadge();
    Q_INVOKABLE void setupWallLayouts();
    Q_INVOKABLE void rebuildWallLayoutsMenu();
    Q_INVOKABLE void captureWallLayout();
    Q_INVOKABLE void onManageWallLayouts();
    void reportWallLayoutApplied(const QString& name, int folded, int lost);
    Q_INVOKABLE void rebuildWallModeMenu();
    void startWallMode(QScreen* screen);
    void endWallModeOnScreenLoss(class WallBoardWindow* board, const QString& reason);
    Q_INVOKABLE void restoreWallModeScreens();
    bool restoreWallDockState(const QByteArray& state);
    QList<struct WallFloatRecord> captureWallFloats() const;
    // Workspace file commands.
    Q_INVOKABLE void onSaveWorkspace();
    Q_INVOKABLE void onExportWorkspaceJson();
    Q_INVOKABLE void onImportWorkspaceJson();
    Q_INVOKABLE void onResetWorkspace();

    // -- risk lockout --
    // Set when the daily loss is hit; cleared only at the next trade day.
    bool riskLocked = false;
    void engageRiskLockout(double dayPnl, double limit, bool fromBoot);
    void showRiskLockoutOverlay(double sessionPnl, double limit);
    // Cancels every resting paper order and closes every paper position in both paper
    // books; the number of symbols acted on.
    int flattenAll();
    void resizeEvent(QResizeEvent* event) override;

    // -- spoken feed call-outs --
    // 0 none yet, 1 up, 2 connecting, 3 down.
    struct FeedCalloutState {
        int lastState = 0;
        bool isUp = false;
        bool dropAnnounced = false;
        bool wasEverUp = false;
    };
    QHash<QString, FeedCalloutState> feedCallouts;
    // Speaks a feed's first connect, each drop and each recovery after a drop; repeats and
    // the state found at the first report are silent.
    void announceFeedStatus(const QString& key, const QString& spokenName, const QString& status);
    // (end of spoken feed call-outs)

    // -- broker sessions --
    // Made on their first connect request as children of the window and kept for the run;
    // IBKR and tastytrade are replaced when the account or login changes.
    QPointer<class IronbeamSession> ironbeamSession;
    QPointer<class CryptoDepthSession> cryptoDepthSession;
    QPointer<class IbkrSession> ibkrSession;
    QPointer<class CryptoTradeSession> cryptoTradeSession;
    QPointer<class MtBridgeSession> mtBridgeSession;
    QPointer<class OandaSession> oandaSession;
    QPointer<class AlpacaSession> alpacaSession;
    QPointer<class TastytradeSession> tastytradeSession;
    // Broker ▸ Connections: the dialog, modal, with its requests wired to the handlers below.
    Q_INVOKABLE void showConnectionsDialog();
    // The dialog's requests: each makes its session on first use and starts it.
    class IronbeamSession* onIronbeamConnectRequested(const QString& user, const QString& pass, const QString& apiKey,
                                                      bool demo, const QStringList& symbols);
    class CryptoDepthSession* onCryptoConnectRequested(int exchange, const QStringList& symbols);
    void onIbkrConnectRequested(const QString& account, const QString& gatewayUrl, const QString& symbol, qint64 conid,
                                const QString& exchange);
    void onIbkrDisconnectRequested();
    void onCryptoTradeConnectRequested(const QString& venue, const QString& apiKey, bool testnet,
                                       const QStringList& symbols);
    void onMtConnectRequested(quint16 port, const QString& token, const QStringList& symbols);
    void onOandaConnectRequested(const QString& accountId, bool practice, const QStringList& instruments);
    void onAlpacaConnectRequested(bool paper, const QStringList& symbols);
    void onTastytradeConnectRequested(const QString& login, const QString& symbol);
    class IronbeamSession* ensureIronbeamSession();
    class CryptoDepthSession* ensureCryptoDepthSession();
    class IbkrSession* ensureIbkrSession(const QString& gatewayUrl, const QString& accountId, const QString& exchange);
    class CryptoTradeSession* ensureCryptoTradeSession();
    class MtBridgeSession* ensureMtBridgeSession();
    class OandaSession* ensureOandaSession();
    class AlpacaSession* ensureAlpacaSession();
    class TastytradeSession* ensureTastytradeSession(const QString& login, const QString& password);
    // Each sets its session's chip in the connection pills and writes one status line.
    void onIronbeamStatus(const QString& state);
    void onIronbeamError(const QString& reason);
    void onIbkrStatus(const QString& state);
    void onIbkrError(const QString& reason);
    void onTastytradeStatus(const QString& state);
    void onTastytradeError(const QString& reason);
    void onCryptoDepthStatus(const QString& state);
    void onCryptoDepthError(const QString& reason);
    void onCryptoTradeStatus(const QString& state);
    void onCryptoTradeError(const QString& reason);
    void onMtBridgeStatus(const QString& state);
    void onMtBridgeError(const QString& reason);
    void onOandaStatus(const QString& state);
    void onOandaError(const QString& reason);
    void onAlpacaStatus(const QString& state);
    void onAlpacaError(const QString& reason);
    // The account lines touch no chip.
    void onMtBridgeAccount(const QJsonObject& account);
    void onOandaAccount(const QJsonObject& summary);
    void onAlpacaAccount(const QJsonObject& account);
    // A non-modal new-alert dialog for the symbol; a price of 0 or less leaves the threshold at 0.
    void openNewAlertDialog(const QString& symbol, double price);
    void onNewAlertDialogAccepted(class AddAlertDialog* dialog);

    // -- the assistant's tool calls (MainShellWindowAssistantTools.cpp) --
    // The voice assistant's tool runner; the empty text for a tool it does not carry out.
    QString runAssistantTool(const QString& tool, const QString& symbol, const QString& metric);
    // The ticker a reply to the assistant's "which instrument?" names, among the symbols
    // the terminal knows; empty for none.
    QString resolveClarifySymbol(const QString& heard) const;
    // "SHIP STATE: CURRENT SYMBOL: ES. US CASH SESSION: open." (the parts that apply), put
    // in front of each routing request; empty when none applies.
    QString shipStateLine() const;

    // -- market context and the journal's wiring --
    // The trade date of the last vitals baseline and the closed history trades it saw
    // (-1 before the first); per trade id, the peak quantity it was last evaluated at.
    QDate baselineDate;
    int baselineHistoryCount = -1;
    QHash<qint64, double> evaluatedSizes;
    QPointer<class PanelDataFetcher> statementsFetcher;
    // The closed trip's context, entry picture and main-chart image, kept with the trade.
    void captureBlackBox(qint64 tradeId);
    void classifyTradeOutcome(qint64 tradeId);
    // The pace and size lines a trade's entry or growth states against the trader's own
    // baseline; shown, and returned for the entry context.
    QStringList evaluateCockpitVitals(qint64 tradeId, bool atEntry);
    // -- the market picture around a trade (MainShellWindowTradeContext.cpp) --
    // What the market looked like when the trip opened; the journal keeps it with the trip.
    QJsonObject buildEntryContext(const JournalTrade& trade);
    // Builds and hands the entry picture of a new trip to the journal; drills and replays
    // get none.
    void captureEntryContext(qint64 tradeId, const QStringList& vitalsLines);
    // What the market looked like when the trip closed, for the black box.
    QJsonObject captureTradeContext(const JournalTrade& trade);
    // Clears the refetch-owed flag.
    void refetchSymbolSurfaces();
    void feedShipWatchLevels(const QString& symbol);
    // -- the narration's feeds (MainShellWindowNarrationFeeds.cpp) --
    // One of today's high-importance releases the narration counts down to.
    struct EconCountdown {
        QString key;  // "yyyy-MM-dd|<name as the calendar gives it>"
        QString spokenName;
        qint64 atMs = 0;
    };
    QList<EconCountdown> econCountdowns;
    qint64 lastEconFetchMs = 0;
    qint64 lastQuietMs = 0;
    // A valid calendar answer rebuilds today's countdowns; anything else keeps them.
    void onEconCalendarFetched(const QByteArray& body);
    void onHeadlinesFetched(const QByteArray& body);
    void onStatementsFetched(const QByteArray& body);
    // Every 30 s: the feeds, the session marks, the quiet line, the countdowns, the day moves
    // and the cross-market picture for the narration.
    void pollMarketNarration();
    // The percent change since the last close of an earlier UTC day among the newest five
    // bars; none without an engine, bars or a reference close above 0.
    std::optional<double> dayChangePercent(const QString& symbol) const;
    // -- the spoken market overview (MainShellWindowMarketOverview.cpp) --
    // The opening, then each index's move on the day and the volatility tone where the
    // engine has their bars.
    QString marketOverviewText() const;
    // Logs the briefing and queues it as a session call-out unless the rail blocks it.
    void speakMarketOverview();
    // One fetcher per request, parented to the chart; a chart's guard properties keep the
    // request from repeating and are cleared by a failure so the next refresh asks again.
    void fetchDepthHeatHistory(QObject* chartOrLadder, const QString& symbol);
    void fetchPeriodLevels(class ChartCanvasV3* chart, const QString& symbol);
    // The order-move habit in force, the trade date it was fitted for, and a fit in flight.
    VitalsMoveBaseline moveBaseline;
    QDate moveBaselineDate;
    bool moveFitRunning = false;
    QHash<qint64, int> moveCounts;
    // The session baseline the vitals lines are measured against.
    VitalsBaseline vitalsBaseline;
    // The VITALS button of the status bar and the timer that hides it, made on first use.
    QPointer<class QPushButton> vitalsButton;
    QPointer<QTimer> vitalsHideTimer;
    // Shows the lines on the VITALS button, as warning toasts and in the log; nothing for none.
    void showVitalsLines(const QStringList& lines);
    // Reads the recorded sessions on the "vitals-move-fit" thread; dropped while one runs.
    void scheduleVitalsMoveFit(const QList<VitalsTrip>& trips, qint64 dayStartMs, const QDate& tradeDate);
    void onChartSymbolContext();
    void onTradeTickContext(const QList<TradeTick>& batch);
    // ---- the automated duza (MainShellWindowAutoDuza.cpp) ----
    // Makes the automated duza once and connects it; later calls return the same one.
    class AutoDuza* ensureAutoDuza();
    // The dealer-gamma walls and flip of the symbol's market root, as the duza trades them.
    DaySnapshot daySnapshotFor(const QString& symbol) const;
    // The backend's reference ranges of one day; a reply for another day than the duza's is dropped.
    void onSessionRangeFetched(const QByteArray& body);
    // Puts the duza's note on the journal trade its exit fill closed, once the journal tells
    // that trade (never on another), and a line in the day note.
    void onAutoDuzaTradeClosed(const DuzaTrade& trade, const QString& exitFillKey);
    // The Auto Duza dock ("auto-duza-panel"), made on first use as a tab beside the journal
    // (the bottom area without one), then brought forward.
    Q_INVOKABLE void onAddAutoDuzaPanel();
    QPointer<class PanelDataFetcher> autoDuzaFetcher;
    // ---- end of the automated duza ----

    // -- sessions, orders and risk --
    // The broker session of the FIX route; replaced by every setupFixSession.
    QPointer<class FixSession> fixSession;
    // True while the FIX session reports Online; false at start.
    bool fixOnline = false;
    // Made once per run by ensurePaperEngine; a child of the window.
    QPointer<class PaperZorevavEngine> paperEngine;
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

    // -- order routing of the ticket and the FIX session's wiring --
    // The live route attached to the ticket (shell/OrderRoute.h).
    using OrderRoute = veltrane::OrderRoute;
    OrderRoute currentOrderRoute() const;
    // Never made in this terminal; `setupRithmicSession` only drops one.
    QPointer<class RithmicSession> rithmicSession;
    void setupRithmicSession(const struct RithmicSessionConfig& config);
    // The next number behind a ClOrdID; new orders, modifies and cancels take it through
    // takeClOrdNumber, which stores the counter before any number is used, so no run
    // reuses a number another run may have sent.
    qint64 nextClOrdNumber = 1;
    qint64 nextRithmicTagNumber = 1;
    QHash<QString, QString> rithmicTagToClOrdId;
    // FIX session handlers (the state, alarm and book-check handlers live beside them).
    void onFixExecutionReport(const QByteArray& clOrdId, const QByteArray& origClOrdId, char execType, char ordStatus,
                              double cumQty, double avgPx, double lastPx, double lastQty, bool hasCommission,
                              double commission, const FixExecutionFacts& facts);

    // -- risk caps, the daily-loss lockout and the order actions --
    // The entry guards; true when they refused (each shows its own toast and status line).
    bool refuseIfRiskLocked(const QString& subject);
    bool refuseIfOverRiskCaps(const QString& symbol, bool isBuy, int qty);
    // Once a second from the status strip with the day's realized and open P&L.
    void checkDailyLossLimit(double realizedPnl, double openPnl);
    void releaseRiskLockout();
    void applyRiskLockoutToPanels(bool locked);
    // Trade day of the engaged lockout; invalid while unlocked.
    QDate lockoutTradeDay;
    // A paper market order by command or position action; exits skip the guards. True when placed.
    bool placeMarketOrder(const QString& side, int qty, const QString& symbol, bool isExit);
    // Cancels the working broker rows that would add to the net position; the number sent.
    int cancelRiskIncreasingOrders();
    // What a sent modify asks for, applied when the broker confirms the replace.
    struct PendingModify {
        double quantity = 0.0;
        double limitPrice = 0.0;
        double stopPrice = 0.0;
    };
    QHash<QString, PendingModify> pendingModifies;
    // Rithmic basket id to ClOrdID; nothing fills it yet, so modify and cancel go by FIX.
    QHash<QString, QString> rithmicBasketToClOrdId;
    // Opens the settings dialog on a tab (the lockout card's "ADJUST LIMIT"); unset opens
    // the Preferences dialog. Tests record it instead.
    std::function<void(const QString& tabTitle)> openSettingsTab;

    // -- live and paper position bookkeeping, the paper books --
    // Live positions built from live fills, keyed by the upper-cased symbol. Saved whole
    // after every change and read back at start, so a restart keeps the live net position.
    LiveFillBook liveFillBook;
    void reconcileLivePosition(const QString& symbol);
    // Paper, options-paper and live quantities of the symbol, summed.
    int netPositionQty(const QString& symbol) const;
    // Open P&L: the positions table's paper rows plus the live fill book marked to market.
    double aggregateOpenPnl() const;
    // The realised P&L since the trade day began, drills left out (`sessionRealizedSince`).
    // `tradeCount`, when given, takes the number of trades closed since.
    double todaySimPnl(int* tradeCount = nullptr) const;
    struct OpenPositionSnapshot {
        bool hasPosition = false;
        bool hasPnl = false;
        double pnl = 0.0;
        int qty = 0;
    };
    OpenPositionSnapshot openPositionSnapshot(const QString& symbol) const;
    // Every ladder's position and session figures; run by the one-second tick.
    void pushDomSessionStats();
    // One fill of any book: session event, journal, background notification and, for a
    // live book, the live fill book and the positions table.
    // A live fill's key (liveFillKey) books it once in the journal and once in the live fill book:
    // a fill the journal holds already is told nothing, and the live book takes it only when
    // it has not taken it yet. `announce` runs once the journal holds a fill it booked.
    void showFillToast(const QString& symbol, bool buy, int qty, double price, double commissionOverride,
                       const QString& orderId, double intentPrice, const QString& bookName, bool overrideOn,
                       const QString& fillKey = QString(), const std::function<void()>& announce = {});
    // A paper fill once the book holding it is on disk; its key books it once in the journal.
    void onPaperFilled(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                       bool wasBracketChild, const QString& fillKey = QString());
    void onPaperOptionFill(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                           bool wasBracketChild, const QString& fillKey = QString());
    bool matchesChartSymbol(const QString& symbol) const;

    // -- trade docks --
    // The trading panels' windows are in ShellTradeDockState.
    // Each builds its dock and window, wired, unplaced; the caller keeps and places it.
    ads::CDockWidget* createOrdersDock();
    ads::CDockWidget* createPositionsDock();
    ads::CDockWidget* createOrderEntryDock();
    ads::CDockWidget* createWatchlistDock();
    ads::CDockWidget* createTrailStopDock();
    ads::CDockWidget* createPositionSizingDock();
    ads::CDockWidget* createPositionCalcDock();
    ads::CDockWidget* createBracketTemplateDock();
    ads::CDockWidget* createOrderflowGaugeDock();
    ads::CDockWidget* createLatencyMonitorDock();
    ads::CDockWidget* createReconTapeDock();
    Q_INVOKABLE void onAddOrdersPanel();
    Q_INVOKABLE void onAddPositionsPanel();
    Q_INVOKABLE void onAddOrderEntryPanel();
    Q_INVOKABLE void onAddWatchlistPanel();
    Q_INVOKABLE void onAddTrailStopPanel();
    Q_INVOKABLE void onAddPositionSizingPanel();
    Q_INVOKABLE void onAddPositionCalcPanel();
    Q_INVOKABLE void onAddBracketTemplatePanel();
    Q_INVOKABLE void onAddOrderflowGaugePanel();
    Q_INVOKABLE void onAddLatencyMonitorPanel();
    Q_INVOKABLE void onAddReconTapePanel();
    // The orders and positions panels' requests. True when a cancel went out.
    bool onOrderCancelRequested(const QString& orderId);
    void onOrderModifyRequested(const QString& orderId);
    void onPositionScaleRequested(const QString& symbol, int percent, bool reverse);
    // Feeds the trail-stop panel the armed state, paper orders and position of the symbol.
    void syncTrailStopWindow(const QString& symbol);
    void onTrailStopModifyRequested(quint64 orderId, double newPrice);
    // Whether an armed ladder outside the replay window trades the symbol.
    bool isLadderArmedFor(const QString& symbol) const;
    // Announces the applied template in a toast; the order ticket is left as it is.
    void onBracketTemplateApplied(const QString& name, int qty, double entryOffsetPct, double tpR, double slR);

    // -- main chart, journal and the fresh-window docks --
    QPointer<class ChartCanvasV3> chartCanvas;
    // The docks of a fresh window: chart with footprint and TPO tabs (when the chart opens
    // at launch), market clock and order entry right, watchlist left, positions, account
    // and voice at the bottom. Run once, before the restore rearranges them.
    void buildDefaultDocks();
    // The main chart's dock, made once and returned unplaced; null without a dock manager.
    Q_INVOKABLE ads::CDockWidget* createChartCanvasV3Dock();
    // A chart's older-history pages and jump failures, for the main chart and grid charts.
    void wireChartHistoryRequests(class ChartCanvasV3* chart);

    // -- depth ladders --
    Q_INVOKABLE void onAddDomV2Panel();
    // The main ladder's dock ("dom-v2-panel"), wired and returned unplaced.
    Q_INVOKABLE ads::CDockWidget* createDomV2Dock();
    // The ladder's symbol button: the main ladder's pick moves the bus, another ladder alone.
    void pickLadderSymbol(DomV2Window* ladder);
    // ES and FDAX swap: a Eurex symbol goes to "ES", anything else to "FDAX".
    void flipLadderSession(DomV2Window* ladder);
    // -- depth-ladder order wiring --
    // The ladder's order, arm and quantity requests go to the paper route; its book and
    // hedging follow.
    void wireDomToPaper(DomV2Window* ladder);
    // Ladder and chart entries. `multiTargetMode`: 0 single target, 1 two targets with a
    // break-even stop, 2 two targets with a common stop (clamped to 0..2).
    void onLadderMarketOrder(const QString& symbol, bool buy, int qty, double price, bool market, int tpTicks,
                             int slTicks, double tick, int multiTargetMode);
    void onLadderStopOrder(const QString& symbol, bool buy, int qty, double stopPrice, int tpTicks, int slTicks,
                           double tick);
    // Neither the lockout nor a live broker stops a flatten.
    void onLadderFlatten(const QString& symbol);
    void onLadderOrderMoved(DomV2Window* ladder, qint64 orderId, double newPrice);
    void onLadderOrderCancelled(DomV2Window* ladder, qint64 orderId);
    void onLadderArmedChanged(DomV2Window* ladder, bool armed);
    void setPaperHedging();
    // The last print and a top of book at most kQuoteTopMaxAgeMs old; NaN for what is missing.
    QuoteSnapshot lastQuote(const QString& symbol) const;
    // -- end of depth-ladder order wiring --

    // -- market docks --
    // The market windows are in ShellMarketDockState.
    // Each builds its dock and window, wired, unplaced; the caller keeps and places it.
    ads::CDockWidget* createGexProfileDock();
    Q_INVOKABLE ads::CDockWidget* createTpoV2Dock();
    Q_INVOKABLE ads::CDockWidget* createFootprintV2Dock();
    Q_INVOKABLE ads::CDockWidget* createTimeSalesDock();
    Q_INVOKABLE ads::CDockWidget* createOptionsChainDock();
    ads::CDockWidget* createSymbolQuoteDock();
    ads::CDockWidget* createAlertsDock();
    ads::CDockWidget* createScannerDock();
    ads::CDockWidget* createEconCalendarDock();
    Q_INVOKABLE void onAddGexProfilePanel();
    Q_INVOKABLE void onAddTpoV2Panel();
    Q_INVOKABLE void onAddFootprintV2Panel();
    Q_INVOKABLE void onAddTimeSalesPanel();
    Q_INVOKABLE void onAddOptionsChainPanel();
    Q_INVOKABLE void onAddSymbolQuotePanel();
    Q_INVOKABLE void onAddAlertsPanel();
    Q_INVOKABLE void onAddScannerPanel();
    Q_INVOKABLE void onAddEconCalendarPanel();
    void retitleGexDock(const QString& symbol);
    void setGammaAlertsArmed(const QString& symbol, bool armed);
    void refreshSymbolContext();
    // `onSymbol` receives the symbol of the dock's link group whenever it changes.
    void joinLinkGroup(ads::CDockWidget* dock, const std::function<void(const QString& symbol)>& onSymbol);
    void subscribeIbkrOptionsFor(const QString& symbol);
    void subscribeTastytradeOptionsFor(const QString& symbol);
    void onAlertFired(const struct AlertEntry& entry, double price);
    void postAlertToTurret(const struct AlertEntry& entry, double price);
    void onScannerHit(const QString& symbol, const QString& what);
    void syncChartAlertLines();
    // The number of level alerts retired.
    int reconcileLevelAlerts();

    // -- basket trackers of the ladder strip (the trackers are in ShellBasketState) --
    // Every 300 ms: each ladder gets the Eurex basket on a Eurex symbol, else the mega-cap one.
    void pushBasketStrips();
    void prefetchFdaxTicks();
    // Runs once every window of the backfill has answered or failed.
    void onMag7BackfillSettled();

    // -- prints, ticks, books and ladders --
    // Every ladder window made so far, oldest first; a closed one is pruned by the next feed.
    QList<QPointer<DomV2Window>> domWindows;
    bool domFeedsConnected = false;
    // Forgets every book seen: an entry context built now carries no book figures at all.
    void clearLiveBook();
    // One queued connection each for books and prints, shared by every ladder.
    void connectDomFeeds();
    // WsStreamClient::depthBookReceived: the depth summary and the order-flow tracker.
    void onDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book);

    // -- dock manager --
    // The symbol the shell acts on: the visible main chart's, else the symbol bus's.
    QString activeSymbol() const;
    // Every widget of every top-level window in the language in force.
    void retranslateTopLevels();
    // The title-bar action that explains the dock's panel; installed once per dock.
    void installPanelHelpButtons(ads::CDockWidget* dock);
    // (end of dock manager)

    // -- main chart dock and its handlers --
    // The menu bar's "Custom &Studies" menu once it is made; the chart pops it up. Its
    // "&Add Study" submenu lists the registry's studies; its overlay switches (these three
    // and `gexLevelsAction`) follow the main chart.
    QPointer<QMenu> customStudiesMenu;
    QPointer<QMenu> addStudyMenu;
    QPointer<QAction> volumeProfileAction;
    QPointer<QAction> clusterBubblesAction;
    QPointer<QAction> heatmapAction;
    // Refills "&Add Study": the "Chart &Presets" submenu (built-in and saved presets, save
    // and delete), then every study of the registry, grouped; nothing without it.
    void rebuildChartPresetsMenu();
    // -- chart presets (MainShellWindowChartPresets.cpp) --
    // Open a chart when none is active; apply silently returns when none can be made.
    void applyStockChartPreset(const ChartPreset& preset);
    void applyChartPreset(const QJsonObject& preset);
    void saveChartPreset();
    void manageChartPresets();
    // The four overlay checks from the main chart, their toggles silent; nothing without it.
    void syncChartMenuChecks();
    // Writes the overlay's key and applies it to every chart; GEX reaches ladders and footprint too.
    void toggleChartOverlay(const QString& settingsKey, bool on);

    // -- menu, shortcut and update handlers (MainShellWindowMenuHandlers.cpp) --
    // One modeless journal backup dialog per process, raised when open.
    void showJournalBackupDialog();
    // Custom Studies: the gamma ladder's place on every chart, the Order-Flow DOM switches
    // on every ladder, and the study tools.
    QPointer<QAction> gammaLadderAction;
    QPointer<QAction> mtfValueAreaAction;
    QPointer<QAction> domFootprintAction;
    QPointer<QAction> domBubblesAction;
    QPointer<QAction> mag7Action;
    void setGammaLadderPosition(int position);
    void promptRemoveStudy();
    void promptConfigureStudy();
    void showStudyEditor();
    void runStudyInWindTunnel(const QString& typeId);
    QPointer<class StudyEditorWindow> studyEditor;
    // Keyboard tips: the end of the latest top-level menu use, ms since the epoch; the
    // largest value while one is open. A pick counts only up to it.
    qint64 menuUseDeadline = 0;
    void maybeShowKeyboardTip(QAction* action);
    // (end of menu, shortcut and update handlers)
    // The grid's dock, made once and returned unplaced; null without a dock manager.
    Q_INVOKABLE ads::CDockWidget* createChartGridDock();
    Q_INVOKABLE void onAddChartGridPanel();
    // The main chart's requests. Orders go through the first armed ladder of the instrument.
    void chartPlaceOrder(const QString& symbol, bool buy, double price, bool stop);
    void chartMoveOrder(quint64 orderId, double newPrice);
    void chartMoveAlert(const QString& alertId, double price);
    void chartDisarmAlert(const QString& alertId);
    // True once the level is stored.
    bool chartAddNote(const struct LevelObject& obj);
    void saveChartLevels(const QList<qint64>& ids);
    // Only the common prefix of the two lists is edited.
    void onChartLevelsChanged(const QList<struct LevelObject>& before, const QList<struct LevelObject>& after);
    // Unmuting arms a missing alert only for a level of the chart's symbol.
    void setLevelMuted(const QString& chartSymbol, qint64 id, bool muted);
    // Adds an armed price alert to the Alerts panel, opening the panel when it is closed;
    // false when nothing was added.
    bool armPriceAlert(const QString& symbol, double price, bool above);
    // Every chart's stored levels for its symbol; the main chart's level-touch summaries.
    void pushChartLevels();
    void refreshLevelSummaries();
    // The alert of a stored plain level with a price, alert flag on and not muted.
    void armLevelAlert(const struct LevelObject& level);
    // Every alert keyed to the level: disarmed, or removed.
    void dropLevelAlerts(qint64 levelId, bool disarmOnly);
    // The newest level batch back (false) or again (true); refused for another symbol than
    // the chart's.
    void undoRedoDrawing(const QString& chartSymbol, bool redo);
    void noteVitalsMove(const QString& symbol);
    void pushEconEventsToDocks();
    // (end of main chart dock and its handlers)

    // -- account, tape, options chain, journal board and profile docks --
    // The Overlays menu's "&GEX Levels" entry once the menu bar made it; without it the
    // footprint shows its gamma levels.
    QPointer<QAction> gexLevelsAction;
    // Each builds its dock and window, wired, unplaced; the caller keeps and places it.
    Q_INVOKABLE ads::CDockWidget* createAccountDock();
    Q_INVOKABLE ads::CDockWidget* createJournalBoardDock();
    Q_INVOKABLE void onAddAccountPanel();
    // A journal trade on the main chart when the chart shows its symbol and span; else the
    // film room, with a toast that says why.
    void showTradeOnChart(qint64 tradeId);
    // A dock (never deleted on close) holding a placeholder until it first shows as the
    // current tab of its area; then `factory` runs once and its widget takes the place.
    static ads::CDockWidget* makeLazyDock(ads::CDockManager* dockManager, const QString& objectName,
                                          const QString& title, std::function<QWidget*(ads::CDockWidget*)> factory);
    // (end of account, tape, options chain, journal board and profile docks)

    // -- alerts dock and alert firing --
    // The open wall boards follow the alerts panel's fires; nothing until wall mode exists.
    void connectWallBoardsToAlerts();
    // (end of alerts dock and alert firing)

    // -- fresh-window duza and simple singleton docks --
    // Each builds its dock and window, wired, unplaced; the caller keeps and places it.
    Q_INVOKABLE ads::CDockWidget* createEngineDiagnosticsDock();
    Q_INVOKABLE ads::CDockWidget* createMarketClockDock();
    Q_INVOKABLE ads::CDockWidget* createContractSpecsDock();
    Q_INVOKABLE ads::CDockWidget* createObjectTreeDock();
    // The assistant's dock ("voice-dock"); its panel comes later.
    Q_INVOKABLE ads::CDockWidget* buildVoiceDock();
    // Makes the diagnostics dock, hidden, when a saved dock state about to be restored
    // names it, so the restore finds it by name.
    void restoreDiagnosticsDockFromState(const QByteArray& state);
    // Builds only in developer mode; otherwise surfaces a dock a restored state made.
    Q_INVOKABLE void onAddKitchenSinkPanel();
    Q_INVOKABLE void onAddMarketClockPanel();
    Q_INVOKABLE void onAddContractSpecsPanel();
    Q_INVOKABLE void onAddObjectTreePanel();
    // (end of fresh-window duza and simple singleton docks)

    // -- add-panel slots and surfacing --
    Q_INVOKABLE void onAddSoundLabPanel();
    Q_INVOKABLE void onAddCommanderProfilePanel();
    Q_INVOKABLE void onAddCodexPanel();
    Q_INVOKABLE void onAddTradeGalleryPanel();
    Q_INVOKABLE void onAddPlaybookPanel();
    // Shown, raised and made current where it is: a closed card comes back in its place.
    Q_INVOKABLE void onAddTavrinYesterdayPanel();
    Q_INVOKABLE void onAddWorldMapPanel();
    Q_INVOKABLE void onAddBreadthScannerPanel();
    Q_INVOKABLE void onAddReplayPanel();
    Q_INVOKABLE void onAddBacktestPanel();
    // A floating voice dock is docked at the bottom again; a docked one is only shown.
    Q_INVOKABLE void onAddVoicePanel();
    // Self-test moves on the main chart dock (built and centred when missing): "restore",
    // "close", "autohide"; any other name removes it from the dock manager.
    Q_INVOKABLE void exerciseChartDock(const QString& action);
    // (end of add-panel slots and surfacing)

    // -- dock diagnostics for the self-test harness --
    // Prints the live layout tree to VELTRANE_PRESETWS_DUMP, else standard error.
    void dumpDockLayoutTree();
    // Calls an add-panel slot from the fixed slot table and takes out the panel it opened
    // or surfaced; null for any other name, or when no dock answers.
    QWidget* invokeAddPanelSlot(const QString& slotName);
    // Where add-panel slots are looked for: the window, then the concerns it keeps in
    // objects of their own.
    QList<QObject*> addPanelSlotHosts();

    // -- market, ladder and options docks --
    // Each builds its dock and window, wired, unplaced; the caller keeps and places it.
    Q_INVOKABLE ads::CDockWidget* createSectorHeatmapDock();
    Q_INVOKABLE ads::CDockWidget* createStrategyBuilderDock();
    Q_INVOKABLE ads::CDockWidget* createSpreadChartDock();
    Q_INVOKABLE ads::CDockWidget* createMultiChartDock();
    Q_INVOKABLE void onAddSectorHeatmapPanel();
    Q_INVOKABLE void onAddStrategyBuilderPanel();
    Q_INVOKABLE void onAddSpreadChartPanel();
    Q_INVOKABLE void onAddMultiChartPanel();
    // The first ladder while there is none (as onAddDomV2Panel), then one more full ladder.
    Q_INVOKABLE void onAddAnotherDomV2();
    Q_INVOKABLE void onAddMinimalDomV2();
    // Asks for the 1-minute bars of the last day of a market root; the gamma window's spot
    // trail is seeded from the answer once the market context reads it.
    void preloadChartBars(const QString& symbol);
    // Once per shell: the gamma-armed roots saved under "gamma/armedSymbols".
    void loadGammaArmedSymbols();
    // -- automatic gamma-level alerts (MainShellWindowGammaAlerts.cpp) --
    // Places or moves the root's automatic alerts at its latest levels; armed roots only.
    void syncGammaAutoAlerts(const QString& root);
    // Counts the levels a fresh payload lacks and retires their alerts at the third miss.
    void retireStaleGammaAlerts(const QString& root, const QList<DorizarGexLevel>& levels);
    // (end of automatic gamma-level alerts)
    // Hands the gamma feed's latest data and the market context's levels and events to
    // every chart and the TPO window, whole lists each time: they ignore what did not change.
    // The feed's fetch cycle and its alerts keep their state in ShellGammaState.
    void fanOutGexLevels();
    // Upper-cased option symbols placed on the options book.
    QStringList optionsPaperSymbols;
    // One strategy-builder leg to the options paper book; a leg carrying a take-profit or
    // stop-loss is refused. True when placed.
    bool submitOptionsComboLeg(const QString& symbol, const QString& side, int qty, double price, double tpPrice,
                               double slPrice);
    // Marks the options book's legs at their live chain mids.
    void onChainMidsRefreshed();
    // (end of market, ladder and options docks)

    // -- panel catalog --
    // Fills the catalog with every entry, in menu order; run once, before the menus.
    void buildPanelCatalog();
    void registerPanel(const QString& id, const QString& title, const QString& menuText, const QString& group,
                       PanelCatalogEntry::Factory factory);
    // Series, filings-tape and awards-tape panels: the heading also becomes the upper-case
    // form of the title for translation.
    void registerFred(const QString& id, const QString& title, const QString& menuText, const QString& group,
                      const QString& endpoint, const QString& bigTitle);
    void registerEdgar(const QString& id, const QString& title, const QString& menuText, const QString& group,
                       const QString& endpoint, const QString& bigTitle);
    void registerAward(const QString& id, const QString& title, const QString& menuText, const QString& group,
                       const QString& endpoint, const QString& bigTitle);
    // Exact, case-sensitive id; null when the catalog has no such panel.
    const PanelCatalogEntry* findCatalogEntry(const QString& id) const;
    // The id's dock, made with its panel on first use and left unplaced; null for an id
    // that names no catalog panel or whose entry builds nothing.
    ads::CDockWidget* ensureCatalogDock(const QString& id);
    // Makes the dock when missing and places it (`presentDock`) only then; shows, raises
    // and selects it on every call.
    ads::CDockWidget* showCatalogPanel(const QString& id);
    // One action per entry whose group the map names, appended to that group's menu.
    void populateCatalogMenus(const QHash<QString, QMenu*>& groupMenus);
    // "view.panel." + id for every entry listed in a group.
    void registerCatalogCommands();
    // Every id, sorted case-sensitively.
    QStringList catalogIds() const;
    // The panel alone, with no dock and no parent (the caller owns it); null for an id
    // that names no catalog panel or whose entry has no factory.
    QWidget* instantiateCatalogPanel(const QString& id, EngineHandle* engine) const;
    // (end of panel catalog)

    // -- panel kinds (their docks: PanelKindDocks; their add-panel slots: PanelKindSlots) --
    // Chart bands from the data panels; a finding for another symbol changes nothing.
    void onBuybackMarksReady(const QString& symbol, const QList<QPair<qint64, qint64>>& spans);
    void onInsiderMarksReady(const QString& symbol, const QList<QPair<qint64, int>>& marks);
    void onOwnershipMarkReady(const QString& symbol, qint64 startMs, qint64 endMs, double netShares);
    // Polls the correlated complex's bars, and the correlated window's own symbol.
    void seedBarFeedSymbols(const QStringList& symbols);
    // The creators of the link-group kinds that wire more than the table; the others, and
    // the one slot per kind, are on PanelKindSlots.
    Q_INVOKABLE ads::CDockWidget* createRiskParityDock();
    Q_INVOKABLE ads::CDockWidget* createWatchlistFilterDock();
    Q_INVOKABLE ads::CDockWidget* createStatArbScannerDock();
    // Bring the main chart forward (made when missing) and give it the study once.
    Q_INVOKABLE void onAddMacdPanel();
    Q_INVOKABLE void onAddStochasticPanel();
    // The modal "Go to symbol" and hotkey cheat-sheet dialogs.
    Q_INVOKABLE void onShowSymbolSwitcher();
    Q_INVOKABLE void onShowHotkeyCheatSheet();
    // (end of panel kinds)

    // -- keyboard shortcuts and the event filter --
    // Portable key text ("Ctrl+Shift+W", "G") to the command it runs; rebuilt whole by
    // applyHotkeys, read by the event filter on every key press.
    QHash<QString, QString> hotkeyMap;
    // The key map from the registry and the "hotkeys/<id>" overrides; window-wide action
    // shortcuts on a bound key become widget-only so the key reaches the filter.
    void applyHotkeys();
    void applyHotkeyOverrides() { applyHotkeys(); }
    // The ladder holding the keyboard focus (the focus widget or a parent of it), or null.
    DomV2Window* focusedDomWindow() const;
    // The corner captions of the menu bar; null until the menu bar makes them.
    QPointer<QLabel> languageLabel;
    QPointer<QLabel> themeLabel;
    // Push-to-talk and film-note keys and state ("voice/push_to_talk_key",
    // "gamefilm/note_push_to_talk_key"); the defaults are those of the settings.
    int pushToTalkKey = Qt::Key_9;
    Qt::KeyboardModifiers pushToTalkModifiers = Qt::ShiftModifier;
    int filmNoteKey = Qt::Key_F9;
    Qt::KeyboardModifiers filmNoteModifiers;
    bool pushToTalkHeld = false;
    bool filmNoteHeld = false;
    // The talk button's latched listening and the timer that ends it.
    bool clickToTalkActive = false;
    QPointer<QTimer> clickToTalkTimer;
    // The recognizer of the open turn.
    enum class VoiceInputMode { None = 0, Grammar = 1, Local = 2 };
    VoiceInputMode voiceInputMode = VoiceInputMode::None;
    // Set only when voice is set up (not owned); without it the talk key is a command key.
    class VoiceEngine* voiceEngine = nullptr;
    void loadVoicePreferences();
    // A film note records the microphone into a WAV file beside the session's log while
    // its key is held; without a recorded session or a microphone nothing starts.
    bool startFilmNote();
    void stopFilmNote();
    // Queued by stopFilmNote, after the capture's last chunks: keeps the note and logs it.
    void saveFilmNote();
    bool pushToTalkDown();
    void pushToTalkUp();
    // (end of keyboard shortcuts and the event filter)

    // -- extra docks and replay docks --
    // One more chart, ladder, gamma or replay instance (shell/ExtraPanel.h).
    using ExtraPanel = veltrane::ExtraPanel;
    QList<ExtraPanel> extraPanels;
    // Shared by every kind; only grows, up to a ceiling, so no running window reuses a number.
    int extraCounter = 0;
    // Extra charts: registered but not placed; "ES" when the symbol has no canonical form.
    ads::CDockWidget* openExtraChartDock(const QString& symbol, const QString& objectName);
    void openAnotherChart();
    Q_INVOKABLE void onAddAnotherChartV3();
    void retargetExtraChart(ads::CDockWidget* dock, class ChartCanvasV3* chart, const QString& symbol);
    // Extra ladders: registered but not placed.
    ads::CDockWidget* createExtraDomV2Dock(const QString& symbol, const QString& objectName, bool minimal);
    // One more ladder on the bus symbol ("ES" without one), placed right, shown and current.
    ads::CDockWidget* openExtraDomV2(bool minimal);
    // Subscribes the new depth channel before dropping the old one.
    void retargetDomWindow(DomV2Window* ladder, const QString& symbol);
    void onExtraDomClosed(QObject* dock);
    // One more gamma dock for the symbol ("gexExtra#<n>" when unnamed), registered, unplaced.
    ads::CDockWidget* openExtraGexDock(const QString& symbol, const QString& objectName);
    void openAnotherGexDock();
    Q_INVOKABLE void openGammaStream();
    void retitleExtraGexDock(ads::CDockWidget* dock, const QString& symbol);
    // Moves a panel's trade subscription to the canonical `symbol`: subscribe first, then
    // unsubscribe the stored one; `storedSymbol` takes the new symbol in every case.
    void retargetTradeSubscription(QString& storedSymbol, const QString& symbol);
    // Takes and drops a reference to a symbol's Rithmic contract; no session gives "" and
    // holds nothing.
    QString acquireRithmicTicker(const QString& symbol);
    void releaseRithmicTicker(const QString& contractKey);
    // The saved form of the open chart, ladder and gamma extras (replay docks are never saved).
    QString serializeExtraPanels() const;
    // Re-creates the saved extras and logs how many came back.
    Q_INVOKABLE void restoreExtraPanels(const QString& json);
    // Replay, practice and study-test docks.
    void openGameFilmSession(const QString& symbol, qint64 fromMs, qint64 toMs, bool practice,
                             const QString& contextLine, bool blind = false, qint64 retradeTradeId = 0);
    // A new replay dock on every call, registered, floated and shown.
    class GameFilmWindow* ensureGameFilmDock(const QString& symbol, bool drill, const QString& title, bool blind,
                                             qint64 retradeTradeId);
    // Opens the set-up window-modal, without a nested loop; an accepted one starts the run.
    Q_INVOKABLE void openEvalGym();
    Q_INVOKABLE void openSimGym();
    void connectPatternMemory(class ChartCanvasV3* chart);
    void openPatternMemoryDock(const QString& symbol, qint64 lastMinuteStartMs, const QString& contextLine);
    Q_INVOKABLE void openWindTunnel();
    void openWindTunnelDock(class ChartCanvasV3* chart, const QString& study);
    // (end of extra docks and replay docks)

    // -- shell command actions --
    // The main chart's timeframe from before the last switch into bricks; never saved.
    QString renkoPreviousTimeframe;
    // The Preferences dialog, on the tab of that name (any case) or the first; modal.
    Q_INVOKABLE void showPreferences(const QString& tabName);
    void openPreferences(const QString& tabName) { showPreferences(tabName); }
    // Applies what the dialog's OK stored; the interface theme from its selectedUiTheme.
    void applyPreferences(class SettingsDialog* dialog);
    void applyPreferencesOfTheme(const QString& themeName);
    void onPreferencesApplied(class SettingsDialog* dialog) { applyPreferences(dialog); }
    Q_INVOKABLE void instantReplay();
    Q_INVOKABLE void exportFocusedTableCsv();
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void exportChartStudyTemplate();
    Q_INVOKABLE void importChartStudyTemplate();
    Q_INVOKABLE void toggleRenko();
    // -- look, chart themes and display zone --
    // The whole interface in the light or dark theme; `persist` stores it as ui/theme.
    Q_INVOKABLE void applyTheme(bool light, bool persist);
    // The menu bar's theme caption names the look in force.
    void updateThemeToggleCaption();
    // -- interface language --
    // The language caption names the language in force ("Deutsch ▾"; "EN ▾" for any other).
    void updateLanguageButton();
    // The language menu under the caption: one checkable entry per language, the one in
    // force checked; nothing without the caption.
    Q_INVOKABLE void showLanguageMenu();
    // After a change of language: menus, dock titles and a repaint of every window.
    Q_INVOKABLE void retranslateAll();
    // (end of interface language)
    // The theme of the charts, ladders and footprints that follow the shell; read from the
    // preferences at construction.
    ChartTheme chartTheme;
    // Makes the theme the shell's and hands it to every panel that follows it; each
    // repaints only when the theme's look changed.
    void applyChartThemeToAll(const ChartTheme& theme);
    void onChartThemeChanged(const ChartTheme& theme) { applyChartThemeToAll(theme); }
    // A new chart takes its dock key's stored override, else the shell's theme.
    void applyChartThemeOverride(class ChartCanvasV3* chart, const QString& dockKey);
    void connectChartThemeSignals(class ChartCanvasV3* chart, const QString& dockKey);
    void openChartAppearanceDialog(class ChartCanvasV3* chart, const QString& dockKey);
    // Re-reads the display time zone and makes every open panel redraw its times.
    void applyChartTimeZone();
    // (end of look, chart themes and display zone)
    // The ladder the keyboard-trading commands act on: the focused one, else a "Trade"
    // toast and null.
    DomV2Window* focusedDomForZorevav() const;
    // (end of shell command actions)

    // -- menu bar and the Add Panel menu --
    // Every action of the menu bar and below it, separators and run-time texts excepted,
    // in the current language from the English kept on it; the English is kept on first use.
    void retranslateMenus();
    // Stores the choice, then passes it to the status strip's alive layer.
    void setMinimalMode(bool on);
    // The scanner presets of the Add Panel menu, in menu order, and their docks by preset id.
    struct ScannerPreset {
        QString id;
        QString title;
    };
    static const QList<ScannerPreset>& scannerPresets();
    // Shows, raises and selects the preset's dock; made first when missing, even a closed one
    // is only shown again.
    ads::CDockWidget* openScannerPreset(const QString& id, const QString& title);
    // (end of menu bar and the Add Panel menu)

public slots:
    // File ▸ Sign in to Veltrane… and the gate's button: one browser sign-in attempt.
    void onSignInToVeltrane();
    void onAddJournalPanel();
    void onAddChartCanvasV3Panel();
    // File ▸ Command Palette and the command line's HELP: pops the palette up when it exists.
    void onShowCommandPalette();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createDockManager();

    EngineHandle* engine_;
    EventDispatcher* dispatcher_;
};

} // namespace veltrane
