// The status strip: engine version and health chips on the left, the message line (every
// message of which goes to the session message log), and the permanent read-outs and
// controls on the right; plus the one-second session clock that keeps them current.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/ListedFutures.h"
#include "panels/framework/AliveLayerWidget.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MessageMonitorWindow.h"
#include "shell/ShellHelpers.h"
#include "shell/StatusChip.h"
#include "shell/SymbolClassification.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/Translate.h"
#include "ui/TurretStrip.h"
#include "ui/UiPrefs.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/SquawkEngine.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

constexpr int kSessionClockIntervalMs = 1000;

constexpr auto kStatusBarToolTip =
    "Click for the message monitor — everything the terminal has said this session, timestamped.";
constexpr auto kDuzaToolTip = "The saved layout you're on. Ctrl+1..9 switch desks; assign them under "
                              "Presets ▸ My Layouts ▸ Assign Current to Duza.";
constexpr auto kTalkButtonStyle =
    "QPushButton { color:#ff6b35; border:none; background:transparent; padding:0 7px; margin:0; "
    "font-weight:bold; }QPushButton:hover { color:#ff8a4d; }";

constexpr auto kGexOfflineText = "GEX offline";

// Only these pills route orders; the rest are data connections.
constexpr std::array<const char*, 7> kOrderRouteKeys = {"ibkr", "ironbeam", "tastytrade", "crypto-trade",
                                                        "mt",   "oanda",    "alpaca"};

struct ChipReading {
    StatusChipState state;
    const char* word;
};

// The chip frame (8 x 8, Off) and its caption, appended to the normal group.
QFrame* addHealthChip(QStatusBar* bar, const char* name, QLabel** caption)
{
    auto* chip = new QFrame(bar);
    chip->setFixedSize(8, 8);
    updateStatusChip(chip, StatusChipState::Off);
    bar->addWidget(chip, 0);
    auto* label = new QLabel(QString::fromLatin1(name), bar);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(3, 0, 12, 0);
    bar->addWidget(label, 0);
    if (caption)
        *caption = label;
    return chip;
}

QLabel* addPermanentLabel(QStatusBar* bar, const QString& text, const QMargins& margins)
{
    auto* label = new QLabel(text, bar);
    label->setContentsMargins(margins);
    bar->addPermanentWidget(label, 0);
    return label;
}

QPushButton* addStripButton(QStatusBar* bar, const QString& caption)
{
    auto* button = new QPushButton(caption, bar);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    bar->addPermanentWidget(button, 0);
    return button;
}

// The add-panel slot each channel opens.
const char* channelPanelSlot(TurretStrip::Channel channel)
{
    switch (channel) {
    case TurretStrip::Ship:
        return "onAddVoicePanel";
    case TurretStrip::Alerts:
        return "onAddAlertsPanel";
    case TurretStrip::Brief:
        return "onAddDailyBriefingPanel";
    case TurretStrip::Econ:
        return "onAddEconCalendarPanel";
    }
    return nullptr;
}

// A panel whose slot is not built yet opens nothing and says nothing.

void wireTurretChannels(MainShellWindow* shell, TurretStrip* strip)
{
    QObject::connect(strip, &TurretStrip::channelPressed, shell,
                     [shell](TurretStrip::Channel channel) {
                         if (const char* slot = channelPanelSlot(channel))
                             shell->runPanelOpener(slot);
                     });
    strip->wireChannel(TurretStrip::Ship, QStringLiteral("the ship's spoken answers"));
    strip->wireChannel(TurretStrip::Brief, QStringLiteral("the day arc reaching a session mark"));
    strip->markChannelAwaitingPanel(TurretStrip::Alerts, QStringLiteral("a price alert firing"));
    strip->markChannelAwaitingPanel(TurretStrip::Econ, QStringLiteral("the economic calendar refreshing"));
    // The day arc's session marks light the Brief lamp at full strength.
    QObject::connect(&SquawkEngine::instance(), &SquawkEngine::sessionMarkReached, strip,
                     [strip](const QString& mark) { strip->setChannel(TurretStrip::Brief, mark, 1.0); });
}

ChipReading readOptionsPoll(const QString& statusText, bool liveSeen)
{
    if (statusText.isEmpty())
        return liveSeen ? ChipReading{StatusChipState::Live, "live (GEX poll)"}
                        : ChipReading{StatusChipState::Off, "awaiting first GEX poll"};
    return {statusText == QLatin1String(kGexOfflineText) ? StatusChipState::Down : StatusChipState::Degraded,
            nullptr};
}

ChipReading readOrderRoute(const ConnectionStatusBar& pills)
{
    std::array<bool, 4> seen{};
    for (const char* key : kOrderRouteKeys)
        seen[std::clamp(pills.tone(QLatin1String(key)), 0, 3)] = true;
    if (seen[1])
        return {StatusChipState::Live, "live"};
    if (seen[2])
        return {StatusChipState::Degraded, "connecting"};
    if (seen[3])
        return {StatusChipState::Down, "offline"};
    return {StatusChipState::Off, "no broker linked"};
}

void paintChip(QFrame* chip, StatusChipState state, const char* pattern, const QString& word)
{
    updateStatusChip(chip, state);
    chip->setToolTip(translate(QString::fromLatin1(pattern)).arg(translate(word)));
}

// The exchange clock; left alone when the platform has no New York zone.
void writeNewYorkClock(QLabel* label)
{
    const QTimeZone newYork("America/New_York");
    if (!newYork.isValid())
        return;
    label->setText(QDateTime::currentDateTime().toTimeZone(newYork).toString(QStringLiteral("HH:mm:ss"))
                   + QStringLiteral(" ET"));
}

} // namespace

void MainShellWindow::buildStatusStrip()
{
    QStatusBar* bar = statusBar();

    engineVersionLabel = new QLabel(QStringLiteral("Engine %1").arg(EngineHandle().engineVersion()), bar);
    engineVersionLabel->setContentsMargins(4, 0, 12, 0);
    bar->addWidget(engineVersionLabel, 0);
    QLabel* feedCaption = nullptr;
    QLabel* engineCaption = nullptr;
    feedChip = addHealthChip(bar, "FEED", &feedCaption);
    optChip = addHealthChip(bar, "OPT", nullptr);
    routeChip = addHealthChip(bar, "ROUTE", nullptr);
    engineChip = addHealthChip(bar, "ENGINE", &engineCaption);
    feedCaptionLabel = feedCaption;
    engineCaptionLabel = engineCaption;

    connect(bar, &QStatusBar::messageChanged, this,
            [](const QString& text) { MessageMonitorLog::instance().add(MessageStatusLine, text); });
    bar->installEventFilter(this);
    bar->setToolTip(QString::fromUtf8(kStatusBarToolTip));

    duzaLabel = addPermanentLabel(bar, QString(), {8, 0, 6, 0});
    duzaLabel->setToolTip(QString::fromUtf8(kDuzaToolTip));
    duzaLabel->hide();
    sessionPhaseLabel = addPermanentLabel(bar, QStringLiteral("CLOSED"), {8, 0, 6, 0});
    clockLabel = addPermanentLabel(bar, QStringLiteral("--:--:--"), {0, 0, 12, 0});

    aliveLayer = new AliveLayerWidget(bar);
    aliveLayer->setQuiet(minimalModeEnabled());
    bar->addPermanentWidget(aliveLayer, 0);
    aliveLayer->setVisible(QSettings().value(QLatin1String(kAliveLayerKey), true).toBool());

    turretStrip = new TurretStrip(bar);
    wireTurretChannels(this, turretStrip);
    bar->addPermanentWidget(turretStrip, 0);

    // The sign-in wiring runs after the build step, so the gate is checked on the next turn.
    QTimer::singleShot(0, this, &MainShellWindow::syncLoginGate);

    alertsLabel = addPermanentLabel(bar, translate(QStringLiteral("ALERTS  0 ARMED")), {});

    uiSoundButton = addStripButton(bar, QString());
    tapeAudioButton = addStripButton(bar, QString());
    squawkButton = addStripButton(bar, QString());
    talkButton = addStripButton(bar, QStringLiteral("● Talk"));
    talkButton->setStyleSheet(QString::fromUtf8(kTalkButtonStyle));
    assistantButton = addStripButton(bar, QStringLiteral("● Tavrin"));
    wireAudioToggles();

    // The key route and the strip's clicks work from here on, before any key is bound.
    loadVoicePreferences();
    installAppEventFilter();

    connectionPills = new ConnectionStatusBar(bar);
    bar->addPermanentWidget(connectionPills, 0);

    positionLabel = addStatusValueLabel(QStringLiteral("Pos 0"), true);
    openPnlLabel = addStatusValueLabel(QStringLiteral("OPEN $0"), true);
    dayPnlLabel = addStatusValueLabel(QStringLiteral("DAY $0"), true);
    drawdownLabel = addStatusValueLabel(QStringLiteral("DD $0"), false);

    sessionClockTimer = new QTimer(this);
    sessionClockTimer->setInterval(kSessionClockIntervalMs);
    connect(sessionClockTimer, &QTimer::timeout, this, &MainShellWindow::tickSessionClock);
    sessionClockTimer->start();
}

// The feed strip reads the session of the main chart's market: futures run the Globex
// clock, everything else (no chart included) the cash clock.
void MainShellWindow::showSessionPhaseOnStrip()
{
    const int64_t nowSec = (livenessClock ? livenessClock() : QDateTime::currentMSecsSinceEpoch()) / 1000;
    const bool futures = chartCanvas && isListedFuturesRoot(chartCanvas->symbol());
    const SessionPhase phase = usMarketSession(nowSec, futures, &isExchangeHoliday);
    QString text = sessionSubPhaseName(phase, easternClock(nowSec).minuteOfDay);
    aliveLayer->setSessionPhase(text.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

QLabel* MainShellWindow::addStatusValueLabel(const QString& text, bool rightMargin)
{
    QStatusBar* bar = statusBar();
    auto* label = new QLabel(text, bar);
    QFont font = bar->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    if (rightMargin)
        label->setContentsMargins(0, 0, 8, 0);
    bar->addPermanentWidget(label, 0);
    return label;
}

void MainShellWindow::showMessageMonitor()
{
    openMessageMonitor(this);
}

void MainShellWindow::tickSessionClock()
{
    // Sound switches flipped elsewhere (settings, menus, other windows) show within a second.
    refreshTapeAudioToggle();
    refreshSquawkToggle();
    if (optChip) {
        const ChipReading options = readOptionsPoll(gexStatusText, gexLiveSeen);
        paintChip(optChip, options.state, "OPTIONS STREAM - %1",
                  options.word ? QString::fromLatin1(options.word) : gexStatusText);
    }
    if (routeChip && connectionPills) {
        const ChipReading route = readOrderRoute(*connectionPills);
        paintChip(routeChip, route.state, "ORDER ROUTE - %1", QString::fromLatin1(route.word));
    }
    if (clockLabel)
        writeNewYorkClock(clockLabel);
    if (aliveLayer)
        showSessionPhaseOnStrip();
    checkDailyLossLimit(todaySimPnl(), aggregateOpenPnl());
    pushDomSessionStats();
    restartLadderSessionsAtBoundary(livenessClock ? livenessClock() : QDateTime::currentMSecsSinceEpoch());
}

} // namespace veltrane
