// Whether the numbers on screen are live: the FEED chip and caption, the alive layer's
// rate, heartbeat and round trip, the ambient bed's loudness, the ladders' feed state,
// the "Feed idle" notice and the symbols asked for again after every (re)connect.

#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "settings/AlertPrefs.h"
#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/BarFeed.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/WinShell.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/StatusChip.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/InstrumentHours.h"
#include "zorevav/WatchlistWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QSettings>
#include <QSystemTrayIcon>

#include <algorithm>

namespace veltrane {

namespace {

// Drains a second at full pace: a drain's event count times this is a rate.
constexpr double kFeedDrainsPerSecond = 60.0;
constexpr double kFeedRateEase = 0.05;

constexpr char kFeedDrainCaption[] = "FEED %1us";
constexpr char kFeedLiveCaption[] = "FEED LIVE";
constexpr char kFeedIdleCaption[] = "FEED IDLE";
constexpr char kFeedIdleTitle[] = "Feed idle";
constexpr char kFeedIdleBody[] = "Live data stopped flowing — panels hold last real state.";
constexpr char kFeedIdleBalloon[] = "Live data stopped flowing.";
constexpr int kFeedIdleUrgency = 2;
constexpr int kFeedIdleBalloonMs = 10000;
constexpr char kSessionExpiredLog[] =
    "session expired (structured gateway event) — re-handshaking with a fresh token";

constexpr char kLivenessLadderKind[] = "domV2";
constexpr int kDomFeedLive = DomV2Window::kFeedConnected;
constexpr int kDomFeedReconnecting = DomV2Window::kFeedReconnecting;
constexpr int kDomFeedNone = DomV2Window::kFeedNone;

// The futures' daily break, 17:00 to 17:59 New York time.
constexpr int kDailyBreakFirstMinute = 1020;
constexpr int kDailyBreakLastMinute = 1079;

void setFeedStrip(MainShellWindow& shell, StatusChipState state, const QString& caption)
{
    updateStatusChip(shell.stripState->feedChip, state);
    if (shell.stripState->feedCaptionLabel)
        shell.stripState->feedCaptionLabel->setText(caption);
}

// Quiet hours: the weekend close, an exchange holiday or the daily break; a market that
// trades around the clock (the main chart's, by the catalogue) has none, and a future off
// the Globex week keeps its own exchange's.
bool feedIdleIsExpected(int64_t utcSec, const QString& chartSymbol)
{
    const HoursRule rule =
        chartSymbol.isEmpty() ? HoursRule::UsEquity : InstrumentCatalogue::instance().hoursOf(chartSymbol).rule;
    if (rule == HoursRule::AroundTheClock)
        return false;
    if (rule == HoursRule::Windows)
        return !instrumentTradesAt(chartSymbol, utcSec);
    if (isFuturesWeekendClose(utcSec))
        return true;
    const EasternTime clock = easternClock(utcSec);
    if (isExchangeHoliday(clock.year, clock.month, clock.day))
        return true;
    return clock.minuteOfDay >= kDailyBreakFirstMinute && clock.minuteOfDay <= kDailyBreakLastMinute;
}

void onStreamRttMeasured(MainShellWindow* win, double rttMs)
{
    if (win->aliveLayer)
        win->aliveLayer->setRtt(rttMs);
}

// The stream-auth wiring asks the sign-in service for the fresh token.
void onStreamAuthRejected(MainShellWindow* win)
{
    win->setDomFeedState(kDomFeedReconnecting);
}

// The client re-handshakes by itself; no refresh is asked for here.
void onStreamSessionExpired(MainShellWindow* win)
{
    logFormat(LogLevel::Info, kSessionExpiredLog);
    win->setDomFeedState(kDomFeedReconnecting);
}

} // namespace

void wireStreamLiveness(MainShellWindow* win, WsStreamClient* client)
{
    QObject::connect(client, &WsStreamClient::authRejected, win, [win] { onStreamAuthRejected(win); },
            Qt::QueuedConnection);
    QObject::connect(client, &WsStreamClient::sessionExpired, win, [win] { onStreamSessionExpired(win); },
            Qt::QueuedConnection);
    QObject::connect(client, &WsStreamClient::connectionStateChanged, win,
                     [win](bool connected) { onStreamConnectionChanged(win, connected); });
    QObject::connect(client, &WsStreamClient::rttMeasured, win,
                     [win](double rttMs) { onStreamRttMeasured(win, rttMs); });
    QObject::connect(client, &WsStreamClient::dataFlowing, win,
                     [win](bool active) { onStreamDataFlowing(win, active); });
}

void MainShellWindow::setDomFeedState(int state)
{
    tradeDockState->domFeedState = state;
    if (tradeDockState->domV2Window)
        tradeDockState->domV2Window->setFeedState(state);
    for (const ExtraPanel& entry : std::as_const(extraPanels)) {
        if (entry.kind != QLatin1String(kLivenessLadderKind))
            continue;
        if (auto* ladder = qobject_cast<DomV2Window*>(entry.window.data()))
            ladder->setFeedState(state);
    }
}

void onCoalescerBatchDrained(MainShellWindow* win, int eventsDrained, int microsElapsed)
{
    if (eventsDrained < 1)
        return;
    setFeedStrip(*win, StatusChipState::Live, translate(QString::fromLatin1(kFeedDrainCaption)).arg(microsElapsed));
    win->stripState->smoothedFeedRate += (eventsDrained * kFeedDrainsPerSecond - win->stripState->smoothedFeedRate) * kFeedRateEase;
    if (win->aliveLayer)
        win->aliveLayer->setFeedRate(win->stripState->smoothedFeedRate);
}

// The client asks again for what it held; the marquee and the watchlist come on top.
void onStreamConnectionChanged(MainShellWindow* win, bool connected)
{
    win->workspaceState->streamConnectedNow = connected;
    // A ladder without a book waits on a connected feed; a lost one keeps a reconnect's word.
    if (connected)
        win->setDomFeedState(kDomFeedLive);
    else if (win->tradeDockState->domFeedState == kDomFeedLive)
        win->setDomFeedState(kDomFeedNone);
    if (!connected) {
        win->workspaceState->streamFlowingNow = false;
        return;
    }
    for (const QString& symbol : marqueeSymbols())
        invokeStreamSymbol(win, "subscribeSymbol", symbol);
    if (!win->tradeDockState->watchlistWindow)
        return;
    for (const QString& symbol : win->tradeDockState->watchlistWindow->symbols()) {
        invokeStreamSymbol(win, "subscribeSymbol", symbol);
        // Followed as every watchlist entry is, so the bus leaving it keeps its prints.
        subscribeWatchlistSymbol(win, symbol);
    }
}

void onStreamDataFlowing(MainShellWindow* win, bool active)
{
    win->workspaceState->streamFlowingNow = active;
    if (active) {
        win->stripState->feedHasFlowed = true;
        setFeedStrip(*win, StatusChipState::Live, translate(QString::fromLatin1(kFeedLiveCaption)));
        win->setDomFeedState(kDomFeedLive);
        return;
    }
    setFeedStrip(*win, StatusChipState::Down, translate(QString::fromLatin1(kFeedIdleCaption)));

    const int64_t nowMs = win->stripState->livenessClock ? win->stripState->livenessClock() : QDateTime::currentMSecsSinceEpoch();
    const bool enabled = settingValue(QLatin1String(kOsNotificationsKey), true).toBool();
    const QString chartSymbol = win->chartCanvas ? win->chartCanvas->symbol() : QString();
    if (!osToastAllowed(nowMs, win->stripState->lastFeedIdleNoticeMs, feedIdleIsExpected(nowMs / 1000, chartSymbol),
                        enabled))
        return;
    // Data that never flowed cannot have stopped.
    if (!win->stripState->feedHasFlowed)
        return;
    // Counted even when the window is in front, so the next idle within the half hour is quiet too.
    win->stripState->lastFeedIdleNoticeMs = nowMs;
    const bool background = win->orderState->inBackgroundProbe ? win->orderState->inBackgroundProbe() : WinShell::instance().isInBackground(win);
    if (!background)
        return;
    const QPointer<MainShellWindow> self(win);
    const auto balloon = [self] {
        if (self)
            showTrayBalloon(self, QString::fromUtf8(kFeedIdleTitle), translate(QString::fromUtf8(kFeedIdleBalloon)),
                                  QSystemTrayIcon::Warning, kFeedIdleBalloonMs);
    };
    if (!WinShell::instance().notify(QString::fromUtf8(kFeedIdleTitle), QString::fromUtf8(kFeedIdleBody),
                                     kFeedIdleUrgency, balloon))
        balloon();
}

} // namespace veltrane
