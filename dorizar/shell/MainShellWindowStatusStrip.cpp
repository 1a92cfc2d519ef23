// The status strip: engine version and health chips on the left, the message line (every
// message of which goes to the session message log), and the permanent read-outs and
// controls on the right; plus the one-second session clock that keeps them current.

#include "shell/MainShellWindow.h"

#include "marketdata/InstrumentCatalogue.h"
#include "services/SettingsBehind.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/ListedFutures.h"
#include "journal/SessionRealized.h"
#include "journal/TradeStore.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/Logger.h"
#include "settings/DisplayZone.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MessageMonitorWindow.h"
#include "shell/PositionBook.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusChip.h"
#include "shell/StatusStripRoom.h"
#include "shell/SymbolClassification.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ElidingLabel.h"
#include "ui/MessageStatusBar.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"
#include "ui/TurretStrip.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/InstrumentHours.h"
#include "voice/SquawkEngine.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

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
#include <cmath>
#include <cstdio>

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

// The chart header's word for a market that never closes, and what the chip's tip says of it.
constexpr char kRoundTheClockSession[] = "24/7";
constexpr char kRoundTheClockTip[] = "24/7 — this market trades around the clock";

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
    label->setContentsMargins(3, 0, 4, 0);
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
                             runPanelOpener(shell, slot);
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

// The clock in the zone every shown time uses, with that zone's short label.
void writeDisplayClock(QLabel* label, int64_t nowMs)
{
    const QDateTime shown = toDisplayTime(QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()));
    char zone[kDisplayZoneLabelSize];
    label->setText(shown.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
                   + QLatin1String(displayZoneLabelC(nowMs / 1000, zone)));
}

QColor sessionPhaseColor(SessionPhase phase)
{
    switch (phase) {
    case SessionPre:
    case SessionPost:
        return QColor(0xf5, 0x9e, 0x0b);
    case SessionRth:
        return QColor(0x22, 0xc5, 0x5e);
    case SessionGlobex:
        return uiPalette().positive;
    case SessionClosed:
        break;
    }
    return QColor(0xa0, 0xa5, 0xaa);
}

// Cues outside the cash session play softer; order, alert and feed cues are never damped.
float sessionDamping(SessionPhase phase)
{
    switch (phase) {
    case SessionClosed:
        return 0.45f;
    case SessionPre:
    case SessionPost:
        return 0.85f;
    case SessionGlobex:
        return 0.65f;
    case SessionRth:
        break;
    }
    return 1.0f;
}

struct SessionMarkRow {
    int minute;
    const char* mark;
    const char* text;
};

// In the order they are spoken when one tick passes several.
constexpr std::array<SessionMarkRow, 5> kOvernightSessionMarks = {{
    {1080, "GLOBEX_OPEN", "Globex open."},
    {1110, "GLOBEX_RANGE", "Opening range set."},
    {1200, "ASIA", "Asia."},
    {180, "LONDON", "London open."},
    {240, "US_PRE", "US pre-market."},
}};
constexpr int kUsPreMinute = 240;

struct SubPhaseMark {
    const char* subPhase;
    SoundEvent cue;
    const char* mark;
    const char* text;
};

constexpr std::array<SubPhaseMark, 5> kSubPhaseMarks = {{
    {"PRE", SoundEvent::session_pre_open, "PRE", "Pre-market."},
    {"RTH_AM", SoundEvent::session_cash_open, "RTH_AM", "Cash open."},
    {"LUNCH", SoundEvent::session_lunch, "LUNCH", "Lunch."},
    {"LAST_HOUR", SoundEvent::session_last_hour, "LAST_HOUR", "Last hour."},
    {"POST", SoundEvent::session_close, "POST", "Cash close."},
}};

// The sound and the spoken mark of a sub-phase change; false for a silent change.
bool subPhaseMarkOf(const QString& previous, const QString& next, SubPhaseMark* out)
{
    if (next == QLatin1String("CLOSED")) {
        if (previous != QLatin1String("POST"))
            return false;
        *out = {"CLOSED", SoundEvent::session_settle, "SETTLEMENT", "Settlement."};
        return true;
    }
    for (const SubPhaseMark& row : kSubPhaseMarks) {
        if (next == QLatin1String(row.subPhase)) {
            *out = row;
            return true;
        }
    }
    return false;
}

constexpr int kCountdownMinutes = 5760;

// Seconds from now to the first minute boundary whose phase differs; -1 when none does
// within four days.
int64_t secondsToNextPhase(int64_t nowSec, const TradingHours& hours, SessionPhase current)
{
    const HolidayTest holiday = holidayTestOf(hours.holidays);
    const int64_t minute = nowSec >= 0 ? nowSec / 60 : -((-nowSec + 59) / 60);
    for (int k = 1; k <= kCountdownMinutes; ++k) {
        const int64_t boundary = (minute + k) * 60;
        if (sessionPhaseAt(hours, boundary, holiday) != current)
            return boundary - nowSec;
    }
    return -1;
}

// "OPEN %1" with the signed dollars put in, the word in the language shown.
QString stripSignedMoney(const char* pattern, double value)
{
    const double cents = dense::wholeCents(value);
    return translateUtf8(pattern).arg(QString::asprintf("%s$%.2f", cents < 0 ? "-" : "+", std::abs(cents)));
}

void paintStripMoneyLabel(QLabel* label, const QString& text, const QColor& color)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

void MainShellWindow::buildStatusStrip()
{
    // The start-up's messages come before the window is shown and must not cover the strip.
    auto* bar = new MessageStatusBar(this);
    setStatusBar(bar);
    // The window's edges resize it; the corner grip would take the strip's room from the readings.
    bar->setSizeGripEnabled(false);

    engineVersionLabel = new ElidingLabel(translate(QStringLiteral("Engine %1")).arg(EngineHandle().engineVersion()), bar);
    engineVersionLabel->setContentsMargins(4, 0, 12, 0);
    // The build's version gives way first when a language's longer words fill the strip, so
    // the lamps and readings keep their width; it ends in an ellipsis, and the whole version
    // stays in the tooltip.
    engineVersionLabel->setMinimumWidth(1);
    engineVersionLabel->setToolTip(engineVersionLabel->text());
    bar->addWidget(engineVersionLabel, 0);
    QLabel* feedCaption = nullptr;
    QLabel* engineCaption = nullptr;
    stripState->feedChip = addHealthChip(bar, "FEED", &feedCaption);
    stripState->optChip = addHealthChip(bar, "OPT", nullptr);
    stripState->routeChip = addHealthChip(bar, "ROUTE", nullptr);
    stripState->engineChip = addHealthChip(bar, "ENGINE", &engineCaption);
    stripState->feedCaptionLabel = feedCaption;
    stripState->engineCaptionLabel = engineCaption;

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
    aliveLayer->setVisible(settingValue(QLatin1String(kAliveLayerKey), true).toBool());

    turretStrip = new TurretStrip(bar);
    wireTurretChannels(this, turretStrip);
    bar->addPermanentWidget(turretStrip, 0);

    // The sign-in wiring runs after the build step, so the gate is checked on the next turn.
    QTimer::singleShot(0, this, [this] { syncLoginGate(this); });

    alertsLabel = addPermanentLabel(bar, translate(QStringLiteral("ALERTS  0 ARMED")), {});

    stripState->uiSoundButton = addStripButton(bar, QString());
    tapeAudioButton = addStripButton(bar, QString());
    squawkButton = addStripButton(bar, QString());
    talkButton = addStripButton(bar, QStringLiteral("● Talk"));
    talkButton->setStyleSheet(QString::fromUtf8(kTalkButtonStyle));
    assistantButton = addStripButton(bar, QStringLiteral("● Tavrin"));
    wireAudioToggles(this);

    // The key route and the strip's clicks work from here on, before any key is bound.
    loadVoicePreferences();
    installAppEventFilter(this);

    connectionPills = new ConnectionStatusBar(bar);
    bar->addPermanentWidget(connectionPills, 0);

    positionLabel = addStatusValueLabel(QStringLiteral("Pos 0"), true);
    openPnlLabel = addStatusValueLabel(QStringLiteral("OPEN $0"), true);
    dayPnlLabel = addStatusValueLabel(QStringLiteral("DAY $0"), true);
    drawdownLabel = addStatusValueLabel(QStringLiteral("DD $0"), false);
    // On a narrow desk the ambience goes first, then the sound switches, the alerts count,
    // the lamps and the clock; the session, the links and the trade's own figures stay.
    stripState->room = new StatusStripRoom(bar, {aliveLayer, stripState->uiSoundButton, tapeAudioButton, talkButton,
                                                 assistantButton, squawkButton, alertsLabel, turretStrip, clockLabel});

    stripState->sessionClockTimer = new QTimer(this);
    stripState->sessionClockTimer->setInterval(kSessionClockIntervalMs);
    connect(stripState->sessionClockTimer, &QTimer::timeout, this, &MainShellWindow::tickSessionClock);
    stripState->sessionClockTimer->start();
}

int64_t sessionClockNowMs(const MainShellWindow* win)
{
    return win->stripState->livenessClock ? win->stripState->livenessClock() : tradeDayNowMs();
}

// The session of the main chart's market, as the catalogue gives it: futures run their
// exchange's clock, crypto never closes, everything else (no chart included) the cash clock.
namespace {

// A market that never closes has no phase to show, count down to or flash.
void showRoundTheClockOnStrip(MainShellWindow* win)
{
    // The trade's own shorthand, as the chart's header shows it.
    const QString shown = QString::fromLatin1(kRoundTheClockSession);
    win->sessionPhaseLabel->setText(shown);
    win->sessionPhaseLabel->setStyleSheet(
        QStringLiteral("color:%1;font-weight:600;").arg(sessionPhaseColor(SessionRth).name()));
    win->sessionPhaseLabel->setToolTip(translate(QString::fromLatin1(kRoundTheClockTip)));
    if (win->aliveLayer)
        win->aliveLayer->setSessionPhase(shown);
    SoundEngine::instance().setDamping(sessionDamping(SessionRth));
    win->stripState->sessionLastSubPhase.clear();
}

void showSessionPhaseOnStrip(MainShellWindow* win, int64_t nowMs)
{
    const int64_t nowSec = nowMs / 1000;
    const QString symbol = win->chartCanvas ? win->chartCanvas->symbol() : QString();
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(symbol);
    if (hours.rule == HoursRule::AroundTheClock) {
        showRoundTheClockOnStrip(win);
        return;
    }
    const bool futures = hours.rule != HoursRule::UsEquity;
    const SessionPhase phase = sessionPhaseAt(hours, nowSec, holidayTestOf(hours.holidays));
    const QColor color = sessionPhaseColor(phase);
    const QString shownPhase = translate(QString(sessionPhaseName(phase)));
    win->sessionPhaseLabel->setText(shownPhase);
    win->sessionPhaseLabel->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(color.name()));

    const int64_t untilChange = secondsToNextPhase(nowSec, hours, phase);
    if (untilChange < 0) {
        win->sessionPhaseLabel->setToolTip(shownPhase);
    } else {
        const QString clockName = translate(futures ? QStringLiteral("futures clock") : QStringLiteral("cash clock"));
        win->sessionPhaseLabel->setToolTip(translate(QStringLiteral("%1 — next change in %2h %3m (%4)"))
                                          .arg(shownPhase, QString::number(untilChange / 3600),
                                               QString::number(untilChange % 3600 / 60), clockName));
    }

    const EasternTime eastern = easternClock(nowSec);
    const QString subPhase = sessionSubPhaseName(phase, eastern.minuteOfDay);
    if (win->aliveLayer) {
        QString shown = subPhase;
        win->aliveLayer->setSessionPhase(translate(shown.replace(QLatin1Char('_'), QLatin1Char(' '))));
    }
    SoundEngine::instance().setDamping(sessionDamping(phase));

    SquawkEngine& squawk = SquawkEngine::instance();
    const int previousMinute = win->stripState->sessionLastMinute;
    const int minute = eastern.minuteOfDay;
    win->stripState->sessionLastMinute = minute;
    const bool holiday = isExchangeHoliday(eastern.year, eastern.month, eastern.day);
    if (previousMinute >= 0 && previousMinute < kUsPreMinute && minute >= kUsPreMinute && holiday
        && !isFuturesWeekendClose(nowSec))
        squawk.announceSessionMark(QStringLiteral("HOLIDAY"), QStringLiteral("US markets are closed today."));
    if (phase == SessionGlobex && previousMinute >= 0) {
        for (const SessionMarkRow& row : kOvernightSessionMarks) {
            if (holiday && row.minute == kUsPreMinute)
                continue;
            if (previousMinute < row.minute && row.minute <= minute)
                squawk.announceSessionMark(QLatin1String(row.mark), QLatin1String(row.text));
        }
    }

    if (!win->stripState->sessionLastSubPhase.isEmpty() && win->stripState->sessionLastSubPhase != subPhase) {
        SubPhaseMark mark{};
        if (subPhaseMarkOf(win->stripState->sessionLastSubPhase, subPhase, &mark)) {
            SoundEngine::instance().play(mark.cue);
            squawk.announceSessionMark(QLatin1String(mark.mark), QLatin1String(mark.text));
        }
        // Every change flashes the chip until the next tick paints it plain again.
        win->sessionPhaseLabel->setStyleSheet(
            QStringLiteral("color:#0e1014;background:%1;font-weight:700;border-radius:0;padding:0 5px;")
                .arg(color.name()));
    }
    win->stripState->sessionLastSubPhase = subPhase;
}

// Pos, OPEN, DAY and DD, then the daily-loss check with the same figures.
void showDayFigures(MainShellWindow* win, int64_t nowMs)
{
    PositionsWindow* positions = win->tradeDockState->positionsWindow;
    PositionsModel* model = positions ? positions->model() : nullptr;
    win->positionLabel->setText(translate(QStringLiteral("Pos %1")).arg(model ? model->rowCount() : 0));
    const UiPalette& palette = uiPalette();
    const double open = win->aggregateOpenPnl();
    // One figure since the session began, drills left out, for DAY, DD and the lockout alike.
    const SessionRealized session = sessionRealizedSince(tradeDayStartMs(nowMs));
    const double closed = session.realized;

    const QColor openColor = open >= 0 ? palette.positive : palette.negative;
    if (win->openPnlLabel)
        paintStripMoneyLabel(win->openPnlLabel, stripSignedMoney("OPEN %1", open), openColor);
    if (win->drawdownLabel) {
        const double drop = dense::wholeCents(session.drawdown);
        paintStripMoneyLabel(win->drawdownLabel,
                             translate(QStringLiteral("DD %1")).arg(drop > 0 ? QString::asprintf("-$%.2f", drop)
                                                                             : QStringLiteral("$0.00")),
                             drop > 0 ? palette.negative : palette.textMuted);
    }
    const double day = closed + open;
    if (win->dayPnlLabel)
        paintStripMoneyLabel(win->dayPnlLabel, stripSignedMoney("DAY %1", day), day >= 0 ? palette.positive : palette.negative);
    win->checkDailyLossLimit(closed, open);
}

} // namespace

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
    refreshSquawkToggle();
    refreshTapeAudioToggle();
    if (stripState->optChip) {
        const ChipReading options = readOptionsPoll(gammaState->gexStatusText, gammaState->gexLiveSeen);
        paintChip(stripState->optChip, options.state, "OPTIONS STREAM - %1",
                  options.word ? QString::fromLatin1(options.word) : gammaState->gexStatusText);
    }
    if (stripState->routeChip && connectionPills) {
        const ChipReading route = readOrderRoute(*connectionPills);
        paintChip(stripState->routeChip, route.state, "ORDER ROUTE - %1", QString::fromLatin1(route.word));
    }
    const int64_t nowMs = sessionClockNowMs(this);
    if (clockLabel) {
        restartLadderSessionsAtBoundary(this, nowMs);
        writeDisplayClock(clockLabel, nowMs);
        if (sessionPhaseLabel)
            showSessionPhaseOnStrip(this, nowMs);
    }
    pushDomSessionStats();
    if (positionLabel)
        showDayFigures(this, nowMs);
}

} // namespace veltrane
