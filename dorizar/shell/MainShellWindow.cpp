#include "shell/MainShellWindow.h"
#include "shell/QuitClosesTheWindowFirst.h"
#include "shell/ShellWorkspaceSave.h"

#include "audio/SoundEngine.h"
#include "brokers/IbkrSession.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartHeaderLine.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "marketdata/BarFeed.h"
#include "marketdata/CrosshairBus.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/InstrumentMasterFetcher.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/WsStreamClient.h"
#include "replay/SessionRecorder.h"
#include "services/DiscordPresence.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/WinShell.h"
#include "settings/Preferences.h"
#include "shell/AssistantReadTools.h"
#include "shell/ChartStreamHolds.h"
#include "shell/EngineLivenessWiring.h"
#include "shell/NewsPanelDock.h"
#include "shell/FillsFeed.h"
#include "shell/PanelKindDocks.h"
#include "shell/PanelKindSlots.h"
#include "shell/PerfOverlayInstaller.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellBrokerState.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFilmNoteState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellMenuState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPrintState.h"
#include "shell/ShellProbes.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellStartupState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellStreamState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellTrayState.h"
#include "shell/ShellVoiceState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellSettingsServices.h"
#include "shell/SymbolClassification.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/GpuProbe.h"
#include "ui/ScaleStyleSheetFonts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include <DockManager.h>

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace veltrane {

namespace {

// Voice defaults are seeded once per settings profile; a key the user already has keeps
// its value.
void seedVoiceDefaults()
{
    if (settingValue(QStringLiteral("voice/ship_defaults_seeded_v1"), false).toBool())
        return;
    QList<SettingChange> seeded;
    for (const char* key : {"voice/enabled", "voice/assistant_enabled", "squawk/enabled"}) {
        if (!settingValue(QLatin1String(key)).isValid())
            seeded.append({QLatin1String(key), true});
    }
    seeded.append({QStringLiteral("voice/ship_defaults_seeded_v1"), true});
    writeSettingsBehind(std::move(seeded));
}

TornWriteOutcome checkTornWorkspaceWrite()
{
    SettingsBatch settings;
    const TornWriteOutcome outcome = recoverTornWorkspaceWrite(settings);
    if (outcome == TornWriteOutcome::Healed)
        logMessage(LogLevel::Warn,
                   "workspace: torn write detected on the last exit — rolled back to the last committed snapshot");
    else if (outcome == TornWriteOutcome::ResetToDefault)
        logMessage(LogLevel::Warn, "workspace: torn write with no recoverable snapshot — reset to the default layout");
    return outcome;
}

// A new build gets one fresh attempt at every GPU surface.
void clearGpuCrashFlagsOfNewBuild(const QString& stamp)
{
    SettingsBatch settings;
    if (settings.value(QStringLiteral("render/gpu_crash_flag_build")).toString() == stamp)
        return;
    const char* const flags[] = {"render/gpu_init_crashed", "render/dom_gpu_init_crashed",
                                 "render/worldmap_gpu_init_crashed"};
    const bool anyFlag = std::any_of(std::begin(flags), std::end(flags),
                                     [&](const char* key) { return settings.contains(QLatin1String(key)); });
    // Only the stamp changes, and only this check reads it: the settings writer takes it. A
    // flag to clear is cleared here, where the surfaces built next read it.
    if (!anyFlag) {
        writeSettingBehind(QStringLiteral("render/gpu_crash_flag_build"), stamp);
        return;
    }
    for (const char* key : flags)
        settings.remove(QLatin1String(key));
    settings.setValue(QStringLiteral("render/gpu_crash_flag_build"), stamp);
}

// The buses that keep panels of one link group on one symbol, interval and crosshair, and
// the feeds that follow the symbols they carry; run once by the build step.
void buildContextBuses(MainShellWindow* win, EngineHandle* engine);

void applyTableStyleSheet()
{
    const QString sheet = scaleStyleSheetFonts(tableStyleSheet(), uiTextScale());
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
}

} // namespace

MainShellWindow::MainShellWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent,
                                 bool skipStartup)
    : QMainWindow(parent),
      autoDuzaState(std::make_unique<ShellAutoDuzaState>()),
      basketState(std::make_unique<ShellBasketState>()),
      brokerState(std::make_unique<ShellBrokerState>()),
      chartState(std::make_unique<ShellChartState>()),
      contextState(std::make_unique<ShellContextState>()),
      filmNoteState(std::make_unique<ShellFilmNoteState>()),
      gammaState(std::make_unique<ShellGammaState>()),
      marketDockState(std::make_unique<ShellMarketDockState>()),
      menuState(std::make_unique<ShellMenuState>()),
      orderState(std::make_unique<ShellOrderState>()),
      panelState(std::make_unique<ShellPanelState>()),
      printState(std::make_unique<ShellPrintState>()),
      promptState(std::make_unique<ShellPromptState>()),
      replayDockState(std::make_unique<ShellReplayDockState>()),
      startupState(std::make_unique<ShellStartupState>()),
      stripState(std::make_unique<ShellStatusStripState>()),
      streamState(std::make_unique<ShellStreamState>()),
      tradeDockState(std::make_unique<ShellTradeDockState>()),
      trayState(std::make_unique<ShellTrayState>()),
      voiceState(std::make_unique<ShellVoiceState>()),
      workspaceState(std::make_unique<ShellWorkspaceState>()),
      readTools(std::make_unique<AssistantReadTools>(*this, engine)),
      streamHolds(std::make_unique<ChartStreamHolds>(*this)),
      engineLiveness(std::make_unique<EngineLivenessWiring>(*this, dispatcher)),
      newsPanelDock(std::make_unique<NewsPanelDock>(*this)),
      panelKindDocks(std::make_unique<PanelKindDocks>(*this, engine)),
      panelKindSlots(std::make_unique<PanelKindSlots>(*this)),
      perfOverlayInstaller(std::make_unique<PerfOverlayInstaller>(*this, engine, dispatcher)),
      probes(std::make_unique<ShellProbes>(*this)),
      engine_(engine), dispatcher_(dispatcher)
{
    SessionRecorder::instance().begin(QDateTime::currentMSecsSinceEpoch(), QString());
    applyStartupPalettes();
    applyChartTimeZone();
    // The chart headers name the session phase from the shell's calendar.
    ChartHeaderLine::setSessionServices(&isExchangeHoliday, &sessionPhaseName);
    tornWriteOutcome = checkTornWorkspaceWrite();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveWorkspaceAtQuit(*this); });
    new QuitClosesTheWindowFirst(this);
    // The registry outlives the window, so the provider holds it weakly.
    fillsFeedProvider = [shell = QPointer<MainShellWindow>(this)] {
        if (shell)
            return shell->tradeDayFillsWindow();
        LocalFeedResult closing;
        closing.reason = QStringLiteral("the terminal is closing");
        return closing;
    };
    LocalDataServer::instance().registerFeed(QStringLiteral("fills"), fillsFeedProvider, 0);
    LocalDataServer::instance().applySettings();
    AlertWebhook::instance().reloadSettings();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        LocalDataServer::instance().stop();
        AlertWebhook::instance().abortAll();
    });
    seedVoiceDefaults();
    installShellSettingsServices();
    chartTheme = loadChartTheme();
    restoreLiveFillBook(this);
    GpuProbe::scheduleAsyncSelfTest();
    if (!isHeadlessAudioRun())
        SoundEngine::instance().prepareFactoryPackInBackground();
    buildShell();
    playBootStageCue(1);
    if (skipStartup)
        return;
    buildDefaultDocks();
    wireStartup();
    restoreWorkspace();
    completeStartup();
    playBootStageCue(4);
    workspaceReady = true;
    QTimer::singleShot(0, this, [this] { invokeShellMethod(this, "restoreWallModeScreens()"); });
}

MainShellWindow::~MainShellWindow()
{
    // Charts going with the window keep their theme overrides for the next start.
    shellClosing = true;
    // An order still waiting for its number to be stored never goes out now: each is logged.
    refuseClOrdNumberWaiters(this);
    // A fill on its way reaches the live book on disk and lets the broker session's inbound
    // mark past it while the session is still here: the next start holds the position and
    // asks the broker for nothing again.
    settleLiveFills(this);
    closeWallBoards(this);
    // A connected IBKR session says "disconnected" as it goes: let it go while the window
    // that shows that is still whole.
    delete ibkrSession;
    SoundEngine::instance().stopEngineRoomBed();
    if (streamState->streamThread) {
        if (streamClient)
            QMetaObject::invokeMethod(streamClient.data(), "stop", Qt::QueuedConnection);
        streamState->streamThread->quit();
        if (!streamState->streamThread->wait(streamState->streamStopWaitMs)) {
            // Terminating a thread can stop it inside the allocator or unwind it through
            // a noexcept frame, which hangs or aborts the exit; a stuck stream thread is
            // left to end on its own. Its client still holds the rings it writes into, and
            // the thread object goes once the thread has ended.
            logMessage(LogLevel::Warn, "ws-stream: thread did not stop in time — left to end with the process");
            streamState->streamThread->setParent(nullptr);
            connect(streamState->streamThread, &QThread::finished, streamState->streamThread, &QObject::deleteLater);
            if (streamState->streamThread->isFinished())
                streamState->streamThread->deleteLater();
        }
        streamClient = nullptr;
    }
    delete dockManager;
    dockManager = nullptr;
}

void MainShellWindow::buildShell()
{
    setWindowTitle(translate(QStringLiteral("Veltrane Dorizar")));
    const QString stamp = buildStamp();
    logFormat(LogLevel::Info, "running build stamp: {} ({})", stamp.toStdString(), buildCommit().toStdString());
    clearGpuCrashFlagsOfNewBuild(stamp);
    resize(1400, 900);

    chartFetcher = new LiveChartFetcher(this);
    connect(chartFetcher, &LiveChartFetcher::historyArrived, this, [](const QString& symbol) {
        logFormat(LogLevel::Info, "LiveChartFetcher: ingested {}", symbol.toStdString());
    });
    connect(chartFetcher, &LiveChartFetcher::historyFailed, this, [](const QString& symbol, const QString& reason) {
        logFormat(LogLevel::Info, "LiveChartFetcher: {} failed — {}", symbol.toStdString(), reason.toStdString());
    });
    installToastHost(this);
    // The rest of the light look needs the finished window.
    if (isLightTheme())
        QTimer::singleShot(0, this, [this] { applyTheme(true, false); });
    applyTableStyleSheet();
    buildContextBuses(this, engine_);
    createDockManager();
    loadStudyPluginsAtStart(this);
    startStudyWatchdog(this);
    buildMenuBar();
    buildStatusStrip();
    buildIndexMarqueeToolbar();
    setupSystemTray();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        unseenAlertCount = 0;
        WinShell::instance().setUnseenAlerts(0);
    });
}

namespace {

// The buses that keep panels of one link group on one symbol, interval and crosshair, and
// the feeds that follow the symbols they carry.
void buildContextBuses(MainShellWindow* win, EngineHandle* engine)
{
    win->symbolBus = new SymbolBus(win);
    // Each instrument's master record is asked for once, as soon as the desk shows it.
    auto* masterFetcher = new InstrumentMasterFetcher(win);
    QObject::connect(masterFetcher, &InstrumentMasterFetcher::recordSettled, win, [win](const QString& symbol) {
        forEachLadder(win, [&symbol](DomV2Window& ladder) { ladder.onInstrumentRecordSettled(symbol); });
    });
    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win,
                     [](const QString& symbol) { InstrumentCatalogue::instance().want(symbol); });
    // The session log records switches only once the restore has settled the workspace.
    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, [win](const QString& symbol) {
        if (win->workspaceReady)
            SessionRecorder::instance().record(SessionEventType::symbol_switch, symbol,
                                               QStringLiteral("-> %1").arg(symbol), win->lastQuote(symbol));
    });
    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win,
                     [](const QString& symbol) { DiscordPresence::instance().setActiveSymbol(symbol); });
    DiscordPresence::instance().applySettings();
    win->linkGroupManager = new LinkGroupManager(win->symbolBus, win);
    win->timeframeBus = new TimeframeBus(win);
    QObject::connect(win->timeframeBus, &TimeframeBus::timeframeChanged, win, [win](const QString& timeframe) {
        if (!win->workspaceReady)
            return;
        const QString symbol = win->symbolBus->symbol();
        SessionRecorder::instance().record(SessionEventType::tf_switch, symbol, timeframe, win->lastQuote(symbol));
    });
    win->crosshairBus = new CrosshairBus(win);
    win->streamState->tickCoalescerShare = shareAcrossThreads(new TickCoalescer);
    win->tickCoalescer = win->streamState->tickCoalescerShare.get();
    win->barFeed = new BarFeed(engine, win);
    win->barFeed->addSymbols(BarFeed::defaultSymbols());

    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win->barFeed, &BarFeed::watchSymbol);
    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win->chartFetcher, &LiveChartFetcher::fetchTpo);
    // Group 1 follows the bus and is already served through it.
    QObject::connect(win->linkGroupManager, &LinkGroupManager::groupSymbolChanged, win,
                     [win](int group, const QString& symbol) {
                         if (group == 1 || symbol.isEmpty())
                             return;
                         win->barFeed->watchSymbol(symbol);
                         win->chartFetcher->fetchTpo(symbol);
                     });
}

} // namespace

void MainShellWindow::closeEvent(QCloseEvent* event)
{
    shellClosing = true;
    // The window still shows: the commit thread writes, and the quit's save waits for it.
    saveWorkspaceInBackground(this, false, [](bool) {});
    // A board left showing would keep the terminal running without its window.
    closeWallBoards(this);
    DiscordPresence::instance().stop();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        quitOnceClosed(this);
}

LocalFeedResult MainShellWindow::tradeDayFillsWindow() const
{
    return buildFillsFeed(TradeStore::instance().trades(fillsFeedFilter()), tradeDayStartMs());
}

} // namespace veltrane
