// The sound buttons of the status strip (interface sounds, market tape, squawk and the
// persona) and minimal mode, the one switch that quiets them all. The engines do the
// sounding and keep the state; the buttons mirror it and say what each click changed.

#include "shell/MainShellWindow.h"
#include "shell/ShellPrintState.h"

#include "audio/SoundEngine.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/SettingsBehind.h"
#include "shell/AudioToggles.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceAssistant.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int kAudioToggleMessageMs = 4000;
constexpr int kTapeTestMessageMs = 3000;
constexpr int kTapeTestIntervalMs = 100;
// At 100 ms a step the 24 steps last 2.4 s and the next timeout ends the test, so the 3 s message
// outlasts the sound.
constexpr int kTapeTestSteps = 24;

constexpr char kAudioToggleOnColor[] = "#ff6b35";
constexpr char kAudioToggleArmedColor[] = "#9a5a30";
constexpr char kAudioToggleOffColor[] = "#5a5a62";

constexpr char kUiSoundOnCaption[] = "● SFX";
constexpr char kUiSoundOffCaption[] = "○ SFX";
constexpr char kUiSoundToolTip[] = "UI chrome sounds on/off — clicks, tabs and menus (event sounds: Settings → Audio). "
                                   "Right-click: ambient bed / boot theater / Sound Lab.";

constexpr char kTapeOnCaption[] = "● Tape";
constexpr char kTapeArmedCaption[] = "◐ Tape";
constexpr char kTapeOffCaption[] = "○ Tape";
constexpr char kTapeOnToolTip[] =
    "Market tape audio is ON — every up-tick is a bright tick (right), every down-tick a lower one (left). "
    "Click to silence. Volume: Settings → Audio, Market tape.";
constexpr char kTapeOffToolTip[] =
    "Market tape audio is OFF — click to hear the tape: per-tick up/down sounds for the active symbol, "
    "intensity rides the pace. Volume: Settings → Audio, Market tape.";
// %1 takes one of the three reasons below, so a translated version has to keep the placeholder.
constexpr char kTapeArmedToolTip[] =
    "Market tape audio is ARMED but silenced — %1. It sounds again the moment that lifts. Click to disarm.";
constexpr char kTapeArmedMuted[] = "master audio is muted";
constexpr char kTapeArmedMinimal[] = "minimal mode is on";
constexpr char kTapeArmedOther[] = "the Market sound category is off (Settings → Audio) or no audio device is available";

constexpr char kSquawkOnCaption[] = "● Squawk";
constexpr char kSquawkOffCaption[] = "○ Squawk";
constexpr char kSquawkOnToolTip[] =
    "Market squawk is ON — fills, stops and alert breaks are spoken. Click to silence. Knobs: Settings → Voice.";
constexpr char kSquawkOffToolTip[] =
    "Market squawk is OFF — click to arm spoken fills, stops and alert breaks. You'll hear a spoken confirmation "
    "the moment it arms. Knobs: Settings → Voice.";

constexpr char kAmbientBedEntry[] = "Ambient bed";
constexpr char kAmbientBedUnassignedEntry[] = "Ambient bed (assign one in the Sound Lab first)";
constexpr char kAmbientBedOffText[] = "Ambient bed off";
constexpr char kAmbientBedArmedText[] = "Ambient bed ARMED — silent until you assign a bed in the Sound Lab, then it starts";
constexpr char kAmbientBedOnText[] = "Ambient bed ON — gain rides the tape rate";
constexpr char kLaunchSoundEntry[] = "Launch sound (808 power-on)";
constexpr char kFullBootEntryPrefix[] = "  · ";
constexpr char kFullBootEntry[] = "Full boot theater (multi-stage)";
constexpr char kFullBootOnText[] = "Full boot theater ON — the multi-stage power-up plays next launch";
constexpr char kFullBootOffText[] = "Boot theater = the single 808 power-on swell at launch";
constexpr char kSquawkCalloutsEntry[] = "Squawk callouts";
constexpr char kSquawkCalloutsOnText[] = "Squawk ON — fills, stops and alert breaks are spoken (tune in Settings → Voice)";
constexpr char kSquawkCalloutsOffText[] = "Squawk off";
constexpr char kNotificationsEntry[] = "Dorizar notifications";
constexpr char kNotificationsOnText[] =
    "Dorizar notifications ON — at most one feed toast per half hour, none while the market is closed";
constexpr char kNotificationsOffText[] = "Dorizar notifications off — the terminal keeps its own status strip";
constexpr char kOpenSoundLabEntry[] = "Open Sound Lab…";

constexpr char kTapeOffText[] = "Tape off";
constexpr char kTapeOnText[] =
    "Tape ON — per-tick up/down audio for the active symbol (volume: Settings → Audio, Market tape)";
constexpr char kTapeArmedText[] =
    "Tape ARMED but silenced — unmute audio (or leave minimal mode / re-enable the Market category) to hear it";
constexpr char kTapeTestEntry[] = "Test tape (synthetic burst)";
constexpr char kTapeTestText[] = "Tape test — a rally, a fade, a burst";
constexpr char kTapeTestBlockedText[] = "Tape test blocked — unmute audio / leave minimal mode first";

constexpr char kSquawkReadBack[] = "Squawk online. Fills, stops and alert breaks are spoken.";
constexpr char kSquawkButtonOffText[] = "Squawk off — ticks and callouts silent";
constexpr char kSquawkButtonOnText[] =
    "Squawk ON — every tick chirps + fills, stops and alert breaks are spoken (Settings → Voice / Audio)";

constexpr char kPersonaOnWatchCaption[] = "● Tavrin";
constexpr char kPersonaMutedCaption[] = "○ Tavrin";
constexpr char kPersonaOnWatchToolTip[] =
    "Tavrin is on watch — click to ask her a question; right-click to mute her.";
constexpr char kPersonaMutedToolTip[] =
    "Tavrin is muted — click to ask her a question; right-click to put her back on watch.";
constexpr char kPersonaStyle[] = "QPushButton { color:%1; border:none; background:transparent; padding:0 7px; "
                                 "margin:0; font-weight:bold; }QPushButton:hover { color:#ff6b35; }";
constexpr char kPersonaThinkingColor[] = "#c75329";
constexpr char kOnWatchEntry[] = "On watch — she calls the levels and what is moving your market";
constexpr char kAskTavrinEntry[] = "Ask Tavrin…";

constexpr char kMinimalOnText[] = "Minimal mode ON — boot theatre, ambient + squawk silenced";
constexpr char kMinimalOffText[] = "Minimal mode OFF — the ship is back";

// The captions hold characters such as ● and — as UTF-8 bytes, which fromLatin1 would break into
// several wrong ones.
QString audioToggleText(const char* text)
{
    return QString::fromUtf8(text);
}

QString translatedAudioText(const char* text)
{
    return translate(QString::fromUtf8(text));
}

bool readAudioToggleFlag(const char* key, bool fallback)
{
    return settingValue(QLatin1String(key), fallback).toBool();
}

void writeAudioToggleFlag(const char* key, bool on)
{
    writeSettingBehind(QLatin1String(key), on);
}

// Loads the stored settings on first use, so that the flags callers read are the saved ones and
// not the engine's starting values. Later calls skip the reload.
SoundEngine& loadedSoundEngine()
{
    SoundEngine& sound = SoundEngine::instance();
    if (!sound.settingsLoaded())
        sound.reloadSettings();
    return sound;
}

SquawkEngine& loadedSquawkEngine()
{
    SquawkEngine& squawk = SquawkEngine::instance();
    if (!squawk.settingsLoaded())
        squawk.reloadSettings();
    return squawk;
}

// The check mark is set before the caller connects toggled, so building a menu does not run its
// handler. Connecting first would write settings and show a status message just by opening the
// menu.
QAction* addAudioToggleEntry(QMenu* menu, const QString& caption, bool checked)
{
    QAction* action = menu->addAction(caption);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// The ticks the synthetic burst sounds at a step: a rally, a mixed fade, then a selling burst.
SoundEngine::MarketTicks tapeTestTicks(int step)
{
    // Steps 0 to 7 are single upticks, 8 to 13 one tick each way, and 14 to 23 sell: step 14 gives
    // 2 downticks and step 15 gives 3, at the highest intensity, 0.9.
    if (step < 8)
        return {1, 0, 0.35f};
    if (step < 14)
        return {1, 1, 0.5f};
    return {0, step % 2 == 0 ? 2 : 3, 0.9f};
}

// Right-clicks open the menu the builder makes, at the pointer, freed once closed.
void offerContextMenu(QPushButton* button, MainShellWindow* shell, QMenu* (*build)(MainShellWindow*))
{
    // The menu is built afresh for a right-click, so its check marks show the state at that
    // moment. popup() returns at once, which is why WA_DeleteOnClose frees the menu; it is
    // parented to the shell and would otherwise pile up. The pointer position arrives in button
    // coordinates and is mapped to the screen.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(button, &QWidget::customContextMenuRequested, shell, [button, shell, build](const QPoint& at) {
        QMenu* menu = build(shell);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(button->mapToGlobal(at));
    });
}

} // namespace

// -- what the buttons show --

// A muted ticker keeps its voice but sounds nothing.
bool tapeAudible(const SoundEngine& sound)
{
    return sound.isMarketTickerRunning() && !sound.mutedFlag();
}

TapeAudioState tapeAudioState(const SoundEngine& sound)
{
    // The switch alone decides Off. A switched-on tape counts as On while it can be heard and as
    // Armed otherwise, for example when its ticker runs but the engine is muted.
    if (!sound.marketTickerEnabled())
        return TapeAudioState::Off;
    return tapeAudible(sound) ? TapeAudioState::On : TapeAudioState::Armed;
}

QString tapeArmedReason(SoundEngine& sound)
{
    // One reason is named even when several hold: with audio muted in minimal mode, the tooltip
    // speaks of the mute. The last text is what remains once both checks fail.
    if (sound.isMuted())
        return QString::fromLatin1(kTapeArmedMuted);
    if (minimalModeEnabled())
        return QString::fromLatin1(kTapeArmedMinimal);
    return audioToggleText(kTapeArmedOther);
}

bool squawkCalloutsOn()
{
    // Minimal mode overrides the engine's own switch without changing it, so this can be false
    // while isEnabled() is true. The squawk button, the persona's caption and the squawk entries
    // of both menus take their state from this one answer.
    return !minimalModeEnabled() && loadedSquawkEngine().isEnabled();
}

QString audioToggleStyle(const char* color)
{
    return QStringLiteral("QPushButton { color:%1; border:none; padding:0 6px; }").arg(QLatin1String(color));
}

void refreshUiSoundToggle(QPushButton* button)
{
    if (!button)
        return;
    const bool on = SoundEngine::instance().uiClicksEnabled();
    button->setText(audioToggleText(on ? kUiSoundOnCaption : kUiSoundOffCaption));
    button->setToolTip(audioToggleText(kUiSoundToolTip));
    button->setStyleSheet(audioToggleStyle(on ? kAudioToggleOnColor : kAudioToggleOffColor));
}

// The tint follows the assistant's state here, while the caption is set separately in
// refreshAssistantButton from the squawk switch. The hover colour is fixed in the template.
QString styleAssistantButton(int assistantState, bool minimal)
{
    // Minimal mode mutes the tint whatever the assistant does; idle shares its colour.
    const char* color = kAudioToggleArmedColor;
    if (!minimal && assistantState == VoiceAssistant::Thinking)
        color = kPersonaThinkingColor;
    else if (!minimal && assistantState == VoiceAssistant::Speaking)
        color = kAudioToggleOnColor;
    return QString::fromLatin1(kPersonaStyle).arg(QLatin1String(color));
}

// -- wiring --

namespace {

void onUiSoundButtonClicked(MainShellWindow* win)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.setUiSoundsEnabled(!sound.uiClicksEnabled());
    refreshUiSoundToggle(win->stripState->uiSoundButton);
}

void onTapeAudioButtonClicked(MainShellWindow* win)
{
    SoundEngine& sound = loadedSoundEngine();
    // Read before the switch is flipped, since the message below depends on the old value. Turning
    // the tape on while audio is muted reports it as armed rather than on.
    const bool wasEnabled = sound.marketTickerEnabled();
    sound.setMarketTickerEnabled(!wasEnabled);
    // The first print after the switch must not sound against a stale price.
    win->printState->tickerLastPrice = 0.0;
    const char* text = wasEnabled ? kTapeOffText : tapeAudible(sound) ? kTapeOnText : kTapeArmedText;
    showStatus(*win, audioToggleText(text), kAudioToggleMessageMs);
    win->refreshTapeAudioToggle();
}

void onSquawkButtonClicked(MainShellWindow* win)
{
    SquawkEngine& squawk = loadedSquawkEngine();
    const bool on = !squawkCalloutsOn();
    // One switch for spoken call-outs and tick sounds together.
    squawk.setEnabled(on);
    // Set to the same value, not flipped: a tape that was already on stays on with the squawk, and
    // switching the squawk off also switches off a tape started from its own button.
    SoundEngine::instance().setMarketTickerEnabled(on);
    win->printState->tickerLastPrice = 0.0;
    win->refreshTapeAudioToggle();
    // The spoken confirmation comes after setEnabled(on), so the engine is already switched on
    // when asked to speak. Switching off is reported in the status strip alone.
    if (on)
        squawk.readBack(audioToggleText(kSquawkReadBack));
    showStatus(*win, translatedAudioText(on ? kSquawkButtonOnText : kSquawkButtonOffText), kAudioToggleMessageMs);
    win->refreshSquawkToggle();
}

void onAssistantButtonClicked(MainShellWindow* win)
{
    win->showChatWindow();
}

} // namespace

// Call this once, after the buttons exist: a null button is skipped, and a second call would
// connect a second handler, so one click would flip a switch twice. The window is the context
// object of the connections, which end when it is destroyed. The refresh calls paint the starting
// state.
void wireAudioToggles(MainShellWindow* win)
{
    if (win->stripState->uiSoundButton) {
        QObject::connect(win->stripState->uiSoundButton, &QPushButton::clicked, win,
                         [win] { onUiSoundButtonClicked(win); });
        offerContextMenu(win->stripState->uiSoundButton, win, &buildUiSoundMenu);
        refreshUiSoundToggle(win->stripState->uiSoundButton);
    }
    if (win->tapeAudioButton) {
        QObject::connect(win->tapeAudioButton, &QPushButton::clicked, win, [win] { onTapeAudioButtonClicked(win); });
        offerContextMenu(win->tapeAudioButton, win, &buildTapeAudioMenu);
        win->refreshTapeAudioToggle();
    }
    if (win->squawkButton) {
        QObject::connect(win->squawkButton, &QPushButton::clicked, win, [win] { onSquawkButtonClicked(win); });
        win->refreshSquawkToggle();
    }
    if (win->assistantButton) {
        // Style and caption have separate setters, so both are needed here: this one gives the
        // colour for an idle assistant, refreshAssistantButton the text and tooltip.
        restylePersonaButton(win, VoiceAssistant::Idle);
        QObject::connect(win->assistantButton, &QPushButton::clicked, win, [win] { onAssistantButtonClicked(win); });
        offerContextMenu(win->assistantButton, win, &buildAssistantMenu);
        win->refreshAssistantButton();
    }
}

// -- interface sounds --

QMenu* buildUiSoundMenu(MainShellWindow* win)
{
    auto* menu = new QMenu(win);
    SoundEngine& sound = loadedSoundEngine();

    // This picks the caption alone. The entry can be ticked with no bed assigned; the handler then
    // asks ambientFile() and reports the bed as armed instead of on.
    const bool bedAssigned =
        !settingValue(QLatin1String(SoundEngine::kAmbientFileKey), QString()).toString().isEmpty();
    QAction* ambient = addAudioToggleEntry(
        menu, audioToggleText(bedAssigned ? kAmbientBedEntry : kAmbientBedUnassignedEntry), sound.ambientEnabled());
    QObject::connect(ambient, &QAction::toggled, win, [win](bool on) {
        SoundEngine& engine = SoundEngine::instance();
        engine.setAmbientEnabled(on);
        const char* text = !on                           ? kAmbientBedOffText
                           : engine.ambientFile().isEmpty() ? kAmbientBedArmedText
                                                            : kAmbientBedOnText;
        showStatus(*win, audioToggleText(text), kAudioToggleMessageMs);
    });

    const bool launchSound = readAudioToggleFlag(SoundEngine::kBootTheaterKey, true);
    QAction* launch = addAudioToggleEntry(menu, audioToggleText(kLaunchSoundEntry), launchSound);
    QObject::connect(launch, &QAction::toggled, win,
                     [](bool on) { writeAudioToggleFlag(SoundEngine::kBootTheaterKey, on); });

    QAction* fullBoot =
        addAudioToggleEntry(menu, QString::fromUtf8(kFullBootEntryPrefix) + translatedAudioText(kFullBootEntry),
                            readAudioToggleFlag(SoundEngine::kBootTheaterFullKey, false));
    // Fixed when the menu is built: the launch handler does not update it, but clicking an entry
    // closes the menu and the next right-click builds a new one from the stored flag.
    fullBoot->setEnabled(launchSound);
    QObject::connect(fullBoot, &QAction::toggled, win, [win](bool on) {
        writeAudioToggleFlag(SoundEngine::kBootTheaterFullKey, on);
        showStatus(*win, translatedAudioText(on ? kFullBootOnText : kFullBootOffText), kAudioToggleMessageMs);
    });

    // Unlike the squawk button, this entry leaves the tape alone.
    QAction* callouts = addAudioToggleEntry(menu, audioToggleText(kSquawkCalloutsEntry), squawkCalloutsOn());
    QObject::connect(callouts, &QAction::toggled, win, [win](bool on) {
        SquawkEngine::instance().setEnabled(on);
        showStatus(*win, translatedAudioText(on ? kSquawkCalloutsOnText : kSquawkCalloutsOffText),
                   kAudioToggleMessageMs);
        // The squawk button shows the same switch and would keep its old caption without this
        // call.
        win->refreshSquawkToggle();
    });

    QAction* notifications = addAudioToggleEntry(menu, audioToggleText(kNotificationsEntry),
                                                 readAudioToggleFlag(kOsNotificationsKey, true));
    QObject::connect(notifications, &QAction::toggled, win, [win](bool on) {
        writeAudioToggleFlag(kOsNotificationsKey, on);
        showStatus(*win, translatedAudioText(on ? kNotificationsOnText : kNotificationsOffText),
                   kAudioToggleMessageMs);
    });

    menu->addSeparator();
    QAction* soundLab = menu->addAction(audioToggleText(kOpenSoundLabEntry));
    QObject::connect(soundLab, &QAction::triggered, win, &MainShellWindow::onAddSoundLabPanel);
    return menu;
}

// -- market tape --

void MainShellWindow::refreshTapeAudioToggle()
{
    if (!tapeAudioButton)
        return;
    SoundEngine& sound = loadedSoundEngine();
    const TapeAudioState state = tapeAudioState(sound);
    // The state is kept as an int in stripState so that repeated refreshes of an unchanged On or
    // Off button cost no repaint.
    const int code = int(state);
    // An armed tape is repainted every time: the reason it is silent may have changed.
    if (code == stripState->lastTapeAudioState && state != TapeAudioState::Armed)
        return;
    // Taken before the cache is overwritten on the next line; afterwards the two values would be
    // equal.
    const bool changed = code != stripState->lastTapeAudioState;
    stripState->lastTapeAudioState = code;
    switch (state) {
    case TapeAudioState::On:
        tapeAudioButton->setText(translatedAudioText(kTapeOnCaption));
        tapeAudioButton->setToolTip(translatedAudioText(kTapeOnToolTip));
        break;
    case TapeAudioState::Armed:
        tapeAudioButton->setText(translatedAudioText(kTapeArmedCaption));
        // Template and reason are translated separately and then joined, so translate() is given
        // fixed texts rather than a sentence that varies with the reason.
        tapeAudioButton->setToolTip(translatedAudioText(kTapeArmedToolTip).arg(translate(tapeArmedReason(sound))));
        break;
    case TapeAudioState::Off:
        tapeAudioButton->setText(translatedAudioText(kTapeOffCaption));
        tapeAudioButton->setToolTip(translatedAudioText(kTapeOffToolTip));
        break;
    }
    // An armed tape refreshed for its tooltip alone stops here: its colour has not changed, and a
    // new style sheet would make Qt restyle the button for nothing.
    if (!changed)
        return;
    const char* color = state == TapeAudioState::On      ? kAudioToggleOnColor
                        : state == TapeAudioState::Armed ? kAudioToggleArmedColor
                                                         : kAudioToggleOffColor;
    tapeAudioButton->setStyleSheet(audioToggleStyle(color));
}

QMenu* buildTapeAudioMenu(MainShellWindow* win)
{
    auto* menu = new QMenu(win);
    QAction* test = menu->addAction(audioToggleText(kTapeTestEntry));
    QObject::connect(test, &QAction::triggered, win, [win] { startTapeTest(win); });
    return menu;
}

void startTapeTest(MainShellWindow* win)
{
    // A second test replaces a running one; the first one's temporary switch is kept.
    if (win->stripState->tapeTestTimer) {
        win->stripState->tapeTestTimer->stop();
        win->stripState->tapeTestTimer->deleteLater();
    }
    // There are three ways to a tape that can be heard: take it as it is, start it if the user has
    // it enabled, or switch it on for the test. What is still silent after that, because of a mute
    // for instance, is reported as blocked.
    SoundEngine& sound = SoundEngine::instance();
    if (!tapeAudible(sound)) {
        if (!sound.settingsLoaded())
            sound.reloadSettings();
        if (sound.marketTickerEnabled())
            sound.startMarketTicker();
    }
    // Only a ticker that was off is switched on for the test, so only that one is switched
    // back: a user's own switch is never undone by a test.
    if (!tapeAudible(sound) && !sound.marketTickerEnabled()) {
        sound.setMarketTickerEnabled(true);
        win->stripState->tapeTestEnabledTicker = true;
    }
    // Traced for a tape that is off while audio is muted: the switch above turns it on and sets
    // tapeTestEnabledTicker, it is still not audible, so the message is shown, the ticker is
    // switched off again and the flag cleared.
    if (!tapeAudible(sound)) {
        showStatus(*win, translatedAudioText(kTapeTestBlockedText), kAudioToggleMessageMs);
        if (win->stripState->tapeTestEnabledTicker) {
            sound.setMarketTickerEnabled(false);
            win->stripState->tapeTestEnabledTicker = false;
        }
        return;
    }
    showStatus(*win, translatedAudioText(kTapeTestText), kTapeTestMessageMs);
    // The step is reset before the timer starts, so a test that replaces another begins with the
    // rally. The timer belongs to the window, and its first tick comes after one interval, not at
    // once.
    win->stripState->tapeTestStep = 0;
    auto* timer = new QTimer(win);
    timer->setInterval(kTapeTestIntervalMs);
    win->stripState->tapeTestTimer = timer;
    QObject::connect(timer, &QTimer::timeout, win, [win] { stepTapeTest(win); });
    timer->start();
}

void stepTapeTest(MainShellWindow* win)
{
    SoundEngine& sound = SoundEngine::instance();
    // The first timeout plays step 0 and the 24th plays step 23; the 25th reads 24 and falls
    // through to the clean-up. Muting during the test ends it the same way at the next timeout,
    // because tapeAudible() is asked again.
    const int step = win->stripState->tapeTestStep++;
    if (step < kTapeTestSteps && tapeAudible(sound)) {
        const SoundEngine::MarketTicks ticks = tapeTestTicks(step);
        sound.noteMarketTicks(ticks.upticks, ticks.downticks, ticks.intensity);
        return;
    }
    // This runs inside the timer's own timeout signal, so the timer is handed to deleteLater(); a
    // direct delete would destroy the sender while it is still emitting. The pointer is cleared so
    // that the next test does not touch the freed timer.
    if (win->stripState->tapeTestTimer) {
        win->stripState->tapeTestTimer->stop();
        win->stripState->tapeTestTimer->deleteLater();
        win->stripState->tapeTestTimer = nullptr;
    }
    // The flag is set by startTapeTest when it switched the ticker on itself, so a tape the user
    // had enabled keeps its switch after the test.
    if (win->stripState->tapeTestEnabledTicker) {
        sound.setMarketTickerEnabled(false);
        win->stripState->tapeTestEnabledTicker = false;
    }
    win->refreshTapeAudioToggle();
}

// -- squawk --

void MainShellWindow::refreshSquawkToggle()
{
    if (!squawkButton)
        return;
    // The comparison uses the combined answer, so entering minimal mode with the squawk on
    // repaints the button as off. Unlike the tape there is no armed state, hence no reason in the
    // tooltip that could go stale.
    const bool on = squawkCalloutsOn();
    if (int(on) == stripState->lastSquawkState)
        return;
    stripState->lastSquawkState = int(on);
    squawkButton->setText(translatedAudioText(on ? kSquawkOnCaption : kSquawkOffCaption));
    squawkButton->setToolTip(translatedAudioText(on ? kSquawkOnToolTip : kSquawkOffToolTip));
    squawkButton->setStyleSheet(audioToggleStyle(on ? kAudioToggleOnColor : kAudioToggleOffColor));
}

// -- the persona --

void restylePersonaButton(MainShellWindow* win, int assistantState)
{
    if (win->assistantButton)
        win->assistantButton->setStyleSheet(styleAssistantButton(assistantState, minimalModeEnabled()));
}

void MainShellWindow::refreshAssistantButton()
{
    if (!assistantButton)
        return;
    // Text and tooltip are set without comparing to an earlier state; the tint is left to
    // restylePersonaButton.
    const bool onWatch = squawkCalloutsOn();
    assistantButton->setText(audioToggleText(onWatch ? kPersonaOnWatchCaption : kPersonaMutedCaption));
    assistantButton->setToolTip(translatedAudioText(onWatch ? kPersonaOnWatchToolTip : kPersonaMutedToolTip));
}

QMenu* buildAssistantMenu(MainShellWindow* win)
{
    auto* menu = new QMenu(win);
    QAction* watch = addAudioToggleEntry(menu, translatedAudioText(kOnWatchEntry), squawkCalloutsOn());
    // triggered fires for a click and not for setChecked, and the handler flips the engine's own
    // flag instead of taking the check mark. Both buttons are refreshed afterwards because they
    // show the same switch.
    QObject::connect(watch, &QAction::triggered, win, [win] {
        SquawkEngine& squawk = loadedSquawkEngine();
        squawk.setEnabled(!squawk.isEnabled());
        win->refreshAssistantButton();
        win->refreshSquawkToggle();
    });
    QAction* ask = menu->addAction(translatedAudioText(kAskTavrinEntry));
    QObject::connect(ask, &QAction::triggered, win, [win] { onAssistantButtonClicked(win); });
    return menu;
}

// -- minimal mode --

void MainShellWindow::setMinimalMode(bool on)
{
    // The flag is stored before anything is started or repainted, because squawkCalloutsOn() and
    // tapeArmedReason() ask minimalModeEnabled() during the refreshes below.
    writeSettingBehind(QLatin1String(kMinimalModeKey), on);
    SquawkEngine::instance().reloadSettings();
    SoundEngine& sound = SoundEngine::instance();
    if (on) {
        // These calls stop what is sounding instead of using the enable setters; on the way back
        // marketTickerEnabled() decides whether the tape is started again.
        sound.stopEngineRoomBed();
        sound.stopAmbient();
        sound.stopMarketTicker();
        SquawkEngine::instance().silence();
    } else {
        // Each start still asks its own settings.
        sound.startEngineRoomBed();
        sound.refreshAmbient();
        // A ticker that can already be heard is left running, so switching minimal mode off twice
        // does not start it a second time.
        if (sound.marketTickerEnabled() && !tapeAudible(sound))
            sound.startMarketTicker();
    }
    if (aliveLayer)
        aliveLayer->setQuiet(on);
    // Without an assistant the button is tinted as idle. The refreshes come after the engines have
    // changed, since they read the engines' state: an enabled tape that was just stopped shows as
    // armed, and after minimal mode it shows as on if it can be heard.
    restylePersonaButton(this, voiceAssistant ? voiceAssistant->state() : VoiceAssistant::Idle);
    refreshTapeAudioToggle();
    refreshSquawkToggle();
    refreshAssistantButton();
    showStatus(*this, translatedAudioText(on ? kMinimalOnText : kMinimalOffText), kAudioToggleMessageMs);
}

} // namespace veltrane
