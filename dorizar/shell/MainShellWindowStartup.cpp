// The shell's last constructor step (start symbol, voice dock introduction, heartbeats,
// performance overlay, auto-save, broker sessions) and the start-up work that runs after
// the first paint, spread over the first 14 seconds.

#include "shell/MainShellWindow.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellPanelState.h"
#include "shell/PerfOverlayInstaller.h"

#include "audio/SfxSync.h"
#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "engine/EventDispatcher.h"
#include "marketdata/BarFeed.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "services/TimerPhase.h"
#include "shell/ShellContextState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusChip.h"
#include "shell/ShellStartupState.h"
#include "shell/ShellWorkspaceSave.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/AsrEngine.h"
#include "voice/AsrModelSync.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/ExchangeCalendar.h"
#include "voice/HonestyRail.h"
#include "voice/LlmModelSync.h"
#include "voice/MarketOverview.h"
#include "voice/ShipWatch.h"
#include "voice/SpokenLines.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"
#include "voice/WakeWord.h"
#include "services/SettingsBehind.h"

#include <DockWidget.h>

#include <QFrame>
#include <QLabel>
#include <QSettings>
#include <QTimer>

#include <limits>
#include <utility>

namespace veltrane {

namespace {

// The workspace's auto-save interval once it is ready.
constexpr int kWorkspaceAutoSaveMs = 30000;
constexpr char kStartupStartSymbolEnvVar[] = "VELTRANE_DORIZAR_SYMBOL";
// The market the opening desk opens on when nothing chose one.
constexpr char kStartupDeskSymbol[] = "ES";
constexpr char kStartupVoiceDockKey[] = "voice";
constexpr char kStartupVoiceDockIntroducedKey[] = "voice/dock_introduced_v1";
constexpr char kStartupEngineCaption[] = "ENGINE %1";
constexpr char kStartupAutoSavedLog[] = "Workspace auto-saved";

constexpr char kStartupBootGreetingKey[] = "voice/boot_greeting";
constexpr char kStartupShowVoiceStatusKey[] = "voice/show_status";
constexpr char kStartupBootBriefingForcedKey[] = "voice/boot_briefing_forced";
constexpr char kStartupVoiceEnabledKey[] = "voice/enabled";
constexpr char kStartupMarketTickerKey[] = "audio/market_ticker";
constexpr char kStartupOnlineFallbackClip[] = "voice/01-online.mp3";
constexpr double kStartupBootClipVolume = 1.0;
constexpr const char* kStartupTpoPrefetchSymbols[] = {"NQ", "ES", "AAPL", "SPY"};

// The hosted models are bulk transfers: they wait until the opening desk has its history
// and the stream its book, which share the link and the backend.
constexpr int kStartupModelSyncDelayMs = 3000;
constexpr int kStartupWatchGreetingDelayMs = 5000;
constexpr int kStartupVoiceStatusDelayMs = 6000;
constexpr int kStartupRecognitionDelayMs = 7000;
constexpr int kStartupSoundBedsDelayMs = 8000;
constexpr int kStartupLanguageModelDelayMs = 14000;
constexpr char kStartupBootWelcomeLastKey[] = "voice/boot_welcome_last";

// The welcome of this start: the first-run line once, the weekend and holiday lines on
// their days (the rotation's memory left alone), else the next of the bucket's rotation.
// A main chart that trades around the clock has no weekend or holiday to be told of.
std::pair<int, WelcomePhase> pickBootWelcome(int64_t nowSec, int seed, const QString& mainSymbol)
{
    const EasternTime clock = easternClock(nowSec);
    const bool neverShut = InstrumentCatalogue::instance().hoursOf(mainSymbol).rule == HoursRule::AroundTheClock;
    const WelcomePhase bucket =
        welcomePhaseBucket(usMarketSession(nowSec, false, &isExchangeHoliday),
                           !neverShut && isFuturesWeekendClose(clock),
                           !neverShut && isExchangeHoliday(clock.year, clock.month, clock.day));
    const QString lastKey = QLatin1String(kStartupBootWelcomeLastKey);
    const QVariant stored = settingValue(lastKey);
    if (!stored.isValid()) {
        writeSettingBehind(lastKey, -1);
        return {kBootFirstRunWelcome, bucket};
    }
    if (bucket == WelcomePhase::WEEKEND)
        return {kBootWeekendWelcome, bucket};
    if (bucket == WelcomePhase::HOLIDAY)
        return {kBootHolidayWelcome, bucket};
    bool readable = false;
    int last = stored.toInt(&readable);
    if (!readable)
        last = -1;
    const int clip = nextInRotation(bootWelcomeRotation(bucket), last, seed);
    writeSettingBehind(lastKey, clip);
    return {clip, bucket};
}

struct StartupNotice {
    int level;
    const char* title;
    const char* body;
};

constexpr StartupNotice kStartupHealedNotice{ToastManager::Info, "Workspace recovered",
                                      "The last exit was interrupted, so I restored your previous saved layout."};
constexpr StartupNotice kStartupResetNotice{
    ToastManager::Warning, "Workspace reset",
    "The last exit was interrupted before your layout was safely saved, so I loaded the default layout."};
constexpr StartupNotice kStartupBackupNotice{ToastManager::Info, "Previous workspace backed up",
                                      "Your earlier layout was saved before this version reset it — Workspace ▸ "
                                      "Restore Previous Workspace brings it back."};
constexpr StartupNotice kStartupHandoverNotice{
    ToastManager::Info, "The terminal now opens on a fixed duza",
    "Same layout every launch. Your previous arrangement was saved — Window ▸ Restore Previous Workspace brings it "
    "back, and Preferences ▸ General ▸ Opening layout changes or switches this off."};

void showStartupNotice(const StartupNotice& notice)
{
    ToastManager::instance().showToast(notice.level, translate(QString::fromUtf8(notice.title)),
                                       translate(QString::fromUtf8(notice.body)));
}

} // namespace

// -- post-restore set-up --

namespace {

// The ENGINE chip's handler of each engine heartbeat.
void onEngineHeartbeatForChip(MainShellWindow* win)
{
    if (win->heartbeatCount < std::numeric_limits<int>::max())
        ++win->heartbeatCount;
    updateStatusChip(win->stripState->engineChip, StatusChipState::Live);
    if (win->stripState->engineCaptionLabel)
        win->stripState->engineCaptionLabel->setText(translate(QString::fromLatin1(kStartupEngineCaption)).arg(win->heartbeatCount));
}

// Every group shows a market from the first start, so a dock put into one takes the market
// its other docks show: the bus (group 1) the opening desk's when nothing set it, a group
// nothing was published to the market of its first extra dock, else the bus's.
void startEveryGroupOnAMarket(MainShellWindow* win)
{
    if (!win->symbolBus || !win->linkGroupManager)
        return;
    if (win->symbolBus->symbol().isEmpty())
        win->symbolBus->setSymbol(QString::fromLatin1(kStartupDeskSymbol));
    LinkGroupManager& groups = *win->linkGroupManager;
    for (int group = LinkGroupManager::kGlobalGroup + 1; group <= LinkGroupManager::kMaxGroup; ++group) {
        if (!groups.groupSymbol(group).isEmpty())
            continue;
        QString symbol = win->symbolBus->symbol();
        for (const MainShellWindow::ExtraPanel& entry : std::as_const(win->extraPanels)) {
            if (entry.dock && !entry.symbol.isEmpty() && groups.groupOf(entry.dock->objectName()) == group) {
                symbol = entry.symbol;
                break;
            }
        }
        groups.publish(group, symbol);
    }
}

} // namespace

void MainShellWindow::completeStartup()
{
    const QString startSymbol = qEnvironmentVariable(kStartupStartSymbolEnvVar).trimmed();
    if (!startSymbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(startSymbol);
    startEveryGroupOnAMarket(this);

    // Once per profile, and never over an opening layout, which owns the arrangement.
    ads::CDockWidget* voiceDock = panelState->singletonDocks.value(QLatin1String(kStartupVoiceDockKey));
    const bool introduced = settingValue(QLatin1String(kStartupVoiceDockIntroducedKey), false).toBool();
    if (voiceDock && !openingLayoutActive && !introduced) {
        voiceDock->toggleView(true);
        voiceDock->setAsCurrentTab();
        writeSettingBehind(QLatin1String(kStartupVoiceDockIntroducedKey), true);
    }

    // The phrase table is ready and the recognizer favours the spoken vocabulary from the first use.
    QTimer::singleShot(0, this, [this] {
        if (!voiceEngine)
            return;
        voiceEngine->phrases();
        if (asrEngine)
            asrEngine->setHotwords(voiceEngine->hotwords());
    });

    if (dispatcher_)
        connect(dispatcher_, &EventDispatcher::heartbeatReceived, this, [this] { onEngineHeartbeatForChip(this); });
    perfOverlayInstaller->install();

    startupState->workspaceAutoSaveTimer = new QTimer(this);
    startupState->workspaceAutoSaveTimer->setInterval(kWorkspaceAutoSaveMs);
    connect(startupState->workspaceAutoSaveTimer, &QTimer::timeout, this, [this] { onWorkspaceAutoSaveTick(this); });
    // On the whole second the capture and the commit's file writes stacked onto the session
    // clock's tick, whose settings reads then waited for the writes or did them.
    startOffTheSecond(startupState->workspaceAutoSaveTimer);

    startBrokerSessions(this);
}

void onWorkspaceAutoSaveTick(MainShellWindow* win)
{
    // An unchanged workspace is not written; a failed commit reports itself. The store's
    // three syncs are the commit thread's: on the GUI thread they held it 10-20 ms.
    if (!win->workspaceReady)
        return;
    saveWorkspaceInBackground(win, false, [](bool committed) {
        if (committed)
            logMessage(LogLevel::Info, kStartupAutoSavedLog);
    });
}

// -- deferred start-up --

void MainShellWindow::deferStartupKicks()
{
    logFormat(LogLevel::Info, "deferStartupKicks: enter (alreadyDone={})", startupKicksDone);
    if (startupKicksDone)
        return;
    startupKicksDone = true;
    const auto kick = [this](int delayMs, std::function<void()> work) {
        if (startupState->scheduleStartupKick)
            startupState->scheduleStartupKick(delayMs, std::move(work));
        else
            QTimer::singleShot(delayMs, this, std::move(work));
    };

    restoreRiskLockout(this);
    loadDemoSnapshots();
    if (chartFetcher) {
        for (const char* symbol : kStartupTpoPrefetchSymbols)
            chartFetcher->fetchTpo(QString::fromLatin1(symbol));
    }
    // The assistant's model is synced only while the assistant is on; its sync asks itself.
    kick(kStartupModelSyncDelayMs, [this] {
        if (asrModelSync)
            asrModelSync->checkForUpdates();
        if (llmModelSync)
            llmModelSync->checkForUpdates();
    });
    // The minute cycle that keeps the engine's daily bars of the watched symbols current.
    if (barFeed)
        barFeed->start();
    startHeadlessAlertsEvaluator(this);

    SoundEngine& sound = SoundEngine::instance();
    sound.setHostedPackDir(SfxSync::hostedDir());
    if (!startupState->sfxSync) {
        startupState->sfxSync = new SfxSync(this);
        connect(startupState->sfxSync, &SfxSync::packUpdated, this, [](int count) {
            SoundEngine::instance().forgetCuePaths();
            logFormat(LogLevel::Info, "SfxSync: {} hosted cue(s) refreshed", count);
        });
    }
    startupState->sfxSync->checkForUpdates();

    SettingsBatch settings;
    if (settings.value(QLatin1String(kStartupBootGreetingKey), true).toBool()) {
        const QDateTime now = startupState->bootGreetingClock ? startupState->bootGreetingClock() : QDateTime::currentDateTime();
        const int seed = startupState->bootGreetingClock ? static_cast<int>(now.toLocalTime().date().toJulianDay()) : rotationSeedToday();
        const auto [clip, bucket] =
            pickBootWelcome(now.toSecsSinceEpoch(), seed, chartCanvas ? chartCanvas->symbol() : QString());
        const QString key = bootWelcomeClipKeys().value(clip);
        logFormat(LogLevel::Info, "boot welcome: clip {} \"{}\" (phase {})", key.toStdString(),
                  bootGreetingLines().value(clip).toStdString(), welcomePhaseName(bucket).toStdString());
        // The start never waits for audio; a greeting in the wrong language is worse than none.
        if (!sound.playClip(bootWelcomeClipPath(clip), kStartupBootClipVolume) && !sound.isMuted()) {
            if (currentLanguage() == QLatin1String("en")) {
                logFormat(LogLevel::Info, "boot welcome: clip {} did not play — falling back to {}", key.toStdString(),
                          kStartupOnlineFallbackClip);
                sound.playClip(QString::fromLatin1(kStartupOnlineFallbackClip), kStartupBootClipVolume);
            } else {
                logFormat(LogLevel::Info,
                          "boot welcome: clip {} did not play — staying silent rather than greeting in English",
                          key.toStdString());
            }
        }
        SquawkEngine& squawk = SquawkEngine::instance();
        if (!squawk.settingsLoaded())
            squawk.reloadSettings();
        kick(kStartupWatchGreetingDelayMs, [this] { onWatchGreeting(); });
    }
    if (settings.value(QLatin1String(kStartupShowVoiceStatusKey), false).toBool())
        kick(kStartupVoiceStatusDelayMs, [this] { voiceClipStatusToast(); });
    if (settingValue(QLatin1String(kStartupVoiceEnabledKey), true).toBool()) {
        kick(kStartupRecognitionDelayMs, [this] {
            if (asrEngine)
                asrEngine->ensureHelper();
            if (wakeWord)
                wakeWord->applyPreferences();
        });
        kick(kStartupLanguageModelDelayMs, [this] {
            if (voiceAssistant && voiceAssistant->engine())
                voiceAssistant->engine()->warmUp();
        });
    }
    kick(kStartupSoundBedsDelayMs, [] {
        SoundEngine& engine = SoundEngine::instance();
        engine.startEngineRoomBed();
        if (!engine.settingsLoaded())
            engine.reloadSettings();
        const bool tickerOn = settingValue(QLatin1String(kStartupMarketTickerKey), false).toBool();
        if (tickerOn && !engine.isMarketTickerRunning())
            engine.startMarketTicker();
    });

    ConnectionStatusBar::markStartupSettled();
    if (authManager && authManager->hasFreshToken() && contextState->refetchOwed)
        refetchSymbolSurfaces();

    if (tornWriteOutcome == TornWriteOutcome::Healed)
        showStartupNotice(kStartupHealedNotice);
    else if (tornWriteOutcome == TornWriteOutcome::ResetToDefault)
        showStartupNotice(kStartupResetNotice);
    if (backupFromVersion > 0)
        showStartupNotice(kStartupBackupNotice);
    if (handoverBackupMade)
        showStartupNotice(kStartupHandoverNotice);
    logMessage(LogLevel::Info, "deferStartupKicks: done");
}

void MainShellWindow::onWatchGreeting()
{
    SettingsBatch settings;
    if (settings.value(QLatin1String(kStartupBootBriefingForcedKey), false).toBool()) {
        speakMarketOverview();
        return;
    }
    SquawkEngine& squawk = SquawkEngine::instance();
    const bool onWatch = squawk.isEnabled() && settings.value(QLatin1String(kNarrationEnabledKey), true).toBool();
    const QString offer = overviewOfferLine();
    const QString watchLine = offer + QLatin1Char(' ') + onWatchLine();
    QString line = marketOverviewOpening(chartCanvas ? chartCanvas->symbol() : QString()) + QLatin1Char(' ') + (onWatch ? watchLine : offer);
    if (!squawk.canSpeakBranded(line)) {
        // Rather the offer alone in the user's language than a greeting in English.
        line = onWatch && squawk.canSpeakBranded(watchLine) ? watchLine : offer;
        if (!squawk.canSpeakBranded(line))
            line.clear();
        logFormat(LogLevel::Info, "startup greet+offer: no clips in \"{}\" for the greeting — {}",
                  currentLanguage().toStdString(), line.isEmpty() ? "staying silent" : "offer only");
    }
    bool blocked = false;
    const QString text = line.isEmpty() ? line : honestyRail(line, &blocked);
    logFormat(LogLevel::Info, "startup greet+offer: \"{}\" (blocked={})", text.toStdString(), blocked);
    if (!blocked && !text.trimmed().isEmpty())
        squawk.announceSessionMark(text);
}

void MainShellWindow::voiceClipStatusToast()
{
    SquawkEngine& squawk = SquawkEngine::instance();
    const auto* clipVoice = qobject_cast<ConcatTtsVoice*>(squawk.activeVoice());
    const int clips = clipVoice ? static_cast<int>(clipVoice->phraseList().size()) : -1;
    const QString status = squawk.voiceStatus();
    QString title;
    int level = ToastManager::Warning;
    if (clips >= 1) {
        title = shipVoiceClipsText(clips);
        level = ToastManager::Info;
    } else if (clips == 0) {
        title = translate(QStringLiteral("Voice: branded vocab NOT loaded (0 clips)"));
    } else {
        title = translate(QStringLiteral("Voice: non-branded voice active (ship voice not selected)"));
    }
    ToastManager::instance().showToast(level, title, status);
    logFormat(LogLevel::Info, "voice-status toast: clips={} active=\"{}\"", clips, status.toStdString());
}

} // namespace veltrane
