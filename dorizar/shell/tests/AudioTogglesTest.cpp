/*
 * Drives the status strip's sound, tape, squawk and assistant buttons and their menus, and checks
 * captions, colours, messages and the engines behind them. State lives in three places: the
 * settings store, the SoundEngine and SquawkEngine singletons, and the shell that paints them. A
 * test usually stores its switches first, then builds a shell, then clicks or triggers an entry.
 * The tape has three looks: off, on, and armed, which means switched on but unable to sound. Some
 * settings are written behind the caller, so tests wait for those writes before they read or
 * overwrite the store.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPrintState.h"

#include "audio/SoundEngine.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/SettingsBehind.h"
#include "shell/AudioToggles.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/VoiceAssistant.h"

#include "ShellTestSupport.h"
#include "SilentWav.h"

#include <QAction>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

// Starts each test from reset engines and returns them to that state afterwards. The shells are
// built by the tests themselves through makeShell(), because many tests must store settings before
// a shell reads them.
class AudioTogglesTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        resetEngines();
    }
    void TearDown() override
    {
        // Leave the engines as an empty profile reads them for the suites that follow.
        testing_support::TestSettings().clear();
        // The order matters: resetEngines() reloads from the settings, so they are cleared first,
        // and it also switches the deviceless mix on, so that is switched off after it.
        resetEngines();
        SoundEngine::instance().setDevicelessMix(false);
        ShellFixture::TearDown();
    }

    // The engines live for the process; each test starts them from its own empty settings.
    static void resetEngines()
    {
        SoundEngine& sound = SoundEngine::instance();
        sound.setMuted(false);
        sound.setAudioDir(QString());
        // Mixed without a device, so that the ticker and the beds really run.
        sound.setDevicelessMix(true);
        // Comes after the unmute above, since unmuting can start a ticker that is switched on.
        // Stopping it first and then clearing the noted ticks leaves the count at zero for tests
        // that compare the list.
        sound.stopMarketTicker();
        sound.clearMarketTicks();
        // Reloading does not clear the store. A test that calls resetEngines() in a loop gets back
        // whatever switches the last case saved, and has to store its own.
        sound.reloadSettings();
        SquawkEngine::instance().reloadSettings();
    }

    std::unique_ptr<MainShellWindow> makeShell()
    {
        // The strip is built here only if the constructor has not done so; the feed chip serves as
        // the sign that it exists.
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        if (!shell->stripState->feedChip)
            shell->buildStatusStrip();
        return shell;
    }

    static QString message(MainShellWindow& shell) { return shell.statusBar()->currentMessage(); }

    // Finds an entry by its exact text, leading spaces included, and returns null if there is
    // none. Captions change with the settings, so a lookup also checks which caption the menu was
    // built with.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // The sheet shared by the SFX, tape and squawk buttons, which differ only in colour. The
    // assistant button has a longer one and is compared separately.
    static QString style(const char* color)
    {
        return QStringLiteral("QPushButton { color:%1; border:none; padding:0 6px; }").arg(QLatin1String(color));
    }

    // Writes the stored flag and nothing else. Unlike the shell's own setMinimalMode(), it stops
    // or starts no sound and repaints no button.
    static void setMinimal(bool on) { testing_support::TestSettings().setValue(QLatin1String(kMinimalModeKey), on); }
};

TEST_F(AudioTogglesTest, TheStripStartsWithEveryButtonInItsTrueState)
{
    // Stored before the shell exists, so the strip has to read it while being built. Switched on
    // but muted gives the armed caption "◐ Tape" rather than "● Tape".
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), true);
    SoundEngine::instance().setMuted(true);
    const auto shell = makeShell();

    EXPECT_EQ(shell->stripState->uiSoundButton->text(), QStringLiteral("● SFX"));
    EXPECT_EQ(shell->stripState->uiSoundButton->styleSheet(), style("#ff6b35"));
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("◐ Tape"));
    EXPECT_EQ(shell->stripState->lastTapeAudioState, int(TapeAudioState::Armed));
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("● Squawk"));
    EXPECT_EQ(shell->squawkButton->styleSheet(), style("#ff6b35"));
    EXPECT_EQ(shell->assistantButton->text(), QStringLiteral("● Tavrin"));
    // With no assistant speaking or thinking the button takes the idle colour, though its caption
    // already shows the filled dot of an enabled squawk.
    EXPECT_TRUE(shell->assistantButton->styleSheet().contains(QStringLiteral("color:#9a5a30")));
    for (QPushButton* button : {shell->stripState->uiSoundButton.data(), shell->tapeAudioButton.data(),
                                shell->squawkButton.data(), shell->assistantButton.data()}) {
        EXPECT_TRUE(button->isFlat());
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(AudioTogglesTest, ATapeClickSwitchesTheTickerAndSaysWhatItDid)
{
    struct Case {
        const char* name;
        bool enabledBefore;
        bool muted;
        bool minimal;
        bool deviceOpen;
        const char* message;
        const char* caption;
        const char* color;
        const char* reason;  // named in the tooltip when armed
    };
    const char* const armedText =
        "Tape ARMED but silenced — unmute audio (or leave minimal mode / re-enable the Market category) to hear it";
    // Switching off gives the same result whatever else is set. Switching on sounds only with
    // audio unmuted, minimal mode off and a device open; otherwise the tape is armed and the
    // tooltip names one reason, in that order. With both mute and minimal mode set, it names the
    // mute.
    const Case cases[] = {
        {"on goes off", true, false, false, true, "Tape off", "○ Tape", "#5a5a62", nullptr},
        {"on goes off whatever the device", true, true, false, false, "Tape off", "○ Tape", "#5a5a62", nullptr},
        {"off goes on and sounds", false, false, false, true,
         "Tape ON — per-tick up/down audio for the active symbol (volume: Settings → Audio, Market tape)", "● Tape",
         "#ff6b35", nullptr},
        {"muted arms it", false, true, false, true, armedText, "◐ Tape", "#9a5a30", "master audio is muted"},
        {"mute is named before minimal mode", false, true, true, true, armedText, "◐ Tape", "#9a5a30",
         "master audio is muted"},
        {"minimal mode arms it", false, false, true, true, armedText, "◐ Tape", "#9a5a30", "minimal mode is on"},
        {"no device arms it", false, false, false, false, armedText, "◐ Tape", "#9a5a30",
         "the Market sound category is off (Settings → Audio) or no audio device is available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngines();
        const auto shell = makeShell();
        SoundEngine& sound = SoundEngine::instance();
        // The last case's click lands first: the file then holds this case's switch.
        waitForSettingsBehind();
        // No reload follows, so the click must act on the stored switch and not on a value the
        // engine read earlier. After "off goes on and sounds" the store holds true, and the next
        // case needs false.
        testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), c.enabledBefore);
        setMinimal(c.minimal);
        sound.setMuted(c.muted);
        sound.setDevicelessMix(c.deviceOpen);
        // A made-up last price, so that the 0.0 expected below shows that the click clears it. A
        // price kept from before the switch would otherwise be the base for the next up or down
        // tick.
        shell->printState->tickerLastPrice = 101.25;

        shell->tapeAudioButton->click();

        EXPECT_EQ(sound.marketTickerEnabled(), !c.enabledBefore);
        EXPECT_EQ(shell->printState->tickerLastPrice, 0.0);
        EXPECT_EQ(message(*shell), QString::fromUtf8(c.message));
        EXPECT_EQ(shell->tapeAudioButton->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(shell->tapeAudioButton->styleSheet(), style(c.color));
        if (c.reason) {
            EXPECT_TRUE(shell->tapeAudioButton->toolTip().contains(QString::fromUtf8(c.reason)))
                << shell->tapeAudioButton->toolTip().toStdString();
        }
        // The flag is in the store, not in the shell, so without this the next case would build
        // its shell in minimal mode.
        setMinimal(false);
    }
}

TEST_F(AudioTogglesTest, AnArmedTapeRepaintsItsReasonEachSecond)
{
    SoundEngine& sound = SoundEngine::instance();
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), true);
    sound.setMuted(true);
    const auto shell = makeShell();
    ASSERT_TRUE(shell->tapeAudioButton->toolTip().contains(QStringLiteral("master audio is muted")));

    // Minimal mode first: unmuting starts a ticker that is switched on, unless minimal mode is on.
    setMinimal(true);
    sound.setMuted(false);
    // Called directly in place of waiting for the clock's own one-second tick.
    shell->tickSessionClock();
    // The tape is armed both before and after, and only the reason differs. A repaint that waited
    // for a change of state would leave the old tooltip standing.
    EXPECT_TRUE(shell->tapeAudioButton->toolTip().contains(QStringLiteral("minimal mode is on")));
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("◐ Tape"));

    // Leaving minimal mode lets the ticker sound again: the next second paints it On.
    shell->setMinimalMode(false);
    shell->tickSessionClock();
    EXPECT_TRUE(sound.isMarketTickerRunning());
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("● Tape"));
    EXPECT_EQ(shell->tapeAudioButton->styleSheet(), style("#ff6b35"));
}

TEST_F(AudioTogglesTest, TheSquawkButtonSwitchesCalloutsAndTicksTogether)
{
    // Stored explicitly because an empty profile reads as squawk on. It goes in before the shell
    // is built, so that the button starts hollow.
    testing_support::TestSettings().setValue(QLatin1String(SquawkEngine::kEnabledKey), false);
    SquawkEngine& squawk = SquawkEngine::instance();
    squawk.reloadSettings();
    SoundEngine& sound = SoundEngine::instance();
    const auto shell = makeShell();
    ASSERT_EQ(shell->squawkButton->text(), QStringLiteral("○ Squawk"));
    // In place before the click, so that the line spoken on switching on is caught by the rig.
    testing_support::SquawkTestRig rig;

    shell->squawkButton->click();
    EXPECT_TRUE(squawk.isEnabled());
    // The ticker was not switched on by the test, so the squawk button must have done it. The tape
    // button's caption has to follow, although it was not clicked.
    EXPECT_TRUE(sound.marketTickerEnabled());
    EXPECT_TRUE(sound.isMarketTickerRunning());
    EXPECT_EQ(rig.drain(), QStringList{QStringLiteral("Squawk online. Fills, stops and alert breaks are spoken.")});
    EXPECT_EQ(message(*shell), QStringLiteral("Squawk ON — every tick chirps + fills, stops and alert breaks are "
                                              "spoken (Settings → Voice / Audio)"));
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("● Squawk"));
    EXPECT_EQ(shell->squawkButton->styleSheet(), style("#ff6b35"));
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("● Tape"));

    shell->squawkButton->click();
    EXPECT_FALSE(squawk.isEnabled());
    EXPECT_FALSE(sound.marketTickerEnabled());
    // Empty also because the first drain() already took the greeting; what is checked is only what
    // the second click added.
    EXPECT_TRUE(rig.drain().isEmpty()) << "no read-back when it goes quiet";
    EXPECT_EQ(message(*shell), QStringLiteral("Squawk off — ticks and callouts silent"));
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("○ Squawk"));
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("○ Tape"));
}

TEST_F(AudioTogglesTest, MinimalModeQuietsEverythingAndShowsSquawkOff)
{
    QTemporaryDir beds;
    ASSERT_TRUE(QDir().mkpath(beds.filePath(QStringLiteral("audio/ambient"))));
    // The engine room bed is looked up under the audio directory by this relative name, while the
    // ambient bed comes from the path stored under kAmbientFileKey. Two separate files let the
    // test see both beds stop and both return.
    ASSERT_TRUE(testing_support::writeSilentWav(beds.filePath(QStringLiteral("audio/ambient/engineroom.mp3")), 4410));
    ASSERT_TRUE(testing_support::writeSilentWav(beds.filePath(QStringLiteral("harbour.wav")), 4410));
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), true);
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kAmbientFileKey), beds.filePath(QStringLiteral("harbour.wav")));
    SoundEngine& sound = SoundEngine::instance();
    sound.setAudioDir(beds.filePath(QStringLiteral("audio")));
    sound.setAmbientEnabled(true);
    sound.startEngineRoomBed();
    sound.startMarketTicker();
    // Both beds must be playing beforehand, or the checks that minimal mode stops them would pass
    // without it doing anything.
    ASSERT_TRUE(sound.isEngineRoomPlaying());
    ASSERT_TRUE(sound.isAmbientPlaying());
    const auto shell = makeShell();
    // The shell is the parent, so it deletes the assistant. Its state is set to Speaking so that
    // the dim colour below can only come from minimal mode.
    shell->voiceAssistant = new VoiceAssistant(shell.get());
    shell->voiceAssistant->setState(VoiceAssistant::Speaking);
    testing_support::SquawkTestRig squawk;
    // Leaves a callout waiting, so that a pending count of 0 afterwards shows that the queue was
    // dropped.
    SquawkEngine::instance().announceAlertBreak(QStringLiteral("ES"), 5000, 0.25);

    shell->setMinimalMode(true);

    EXPECT_TRUE(minimalModeEnabled());
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    EXPECT_FALSE(sound.isAmbientPlaying());
    EXPECT_FALSE(sound.isMarketTickerRunning());
    EXPECT_EQ(SquawkEngine::instance().pendingCount(), 0) << "minimal mode silences the squawk";
    EXPECT_GE(squawk.voice->stops, 1);
    EXPECT_TRUE(shell->aliveLayer->quiet);
    EXPECT_EQ(message(*shell), QStringLiteral("Minimal mode ON — boot theatre, ambient + squawk silenced"));
    // The switch itself stays on; minimal mode alone makes it read off.
    waitForSettingsBehind();
    // The default passed is true, so the check fails only if minimal mode stored false. The wait
    // above lets such a write land first.
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(SquawkEngine::kEnabledKey), true).toBool());
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("○ Squawk"));
    EXPECT_EQ(shell->tapeAudioButton->text(), QStringLiteral("◐ Tape"));
    EXPECT_EQ(shell->assistantButton->text(), QStringLiteral("○ Tavrin"));
    EXPECT_TRUE(shell->assistantButton->styleSheet().contains(QStringLiteral("color:#9a5a30")));
    std::unique_ptr<QMenu> menu(buildUiSoundMenu(shell.get()));
    QAction* callouts = entry(menu.get(), QStringLiteral("Squawk callouts"));
    ASSERT_NE(callouts, nullptr);
    // The menu shows what is in effect, not what is stored: the setting is still on, yet the entry
    // is unchecked, in line with the hollow button.
    EXPECT_FALSE(callouts->isChecked());

    // Nothing is switched on again by hand: beds, ticker and captions come back from switches that
    // minimal mode left alone, and the assistant, still Speaking, gets its bright colour again.
    shell->setMinimalMode(false);
    EXPECT_TRUE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(sound.isAmbientPlaying());
    EXPECT_TRUE(sound.isMarketTickerRunning());
    EXPECT_FALSE(shell->aliveLayer->quiet);
    EXPECT_EQ(message(*shell), QStringLiteral("Minimal mode OFF — the ship is back"));
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("● Squawk"));
    EXPECT_TRUE(shell->assistantButton->styleSheet().startsWith(QStringLiteral("QPushButton { color:#ff6b35;")));
}

TEST_F(AudioTogglesTest, TheUiSoundButtonSwitchesClicksTabsAndMenusTogether)
{
    const auto shell = makeShell();
    SoundEngine& sound = SoundEngine::instance();

    shell->stripState->uiSoundButton->click();
    EXPECT_FALSE(sound.uiClicksEnabled());
    sound.clearRaisedEvents();
    sound.play(SoundEvent::ui_tab);
    sound.play(SoundEvent::ui_menu);
    sound.play(SoundEvent::order_fill);
    // The fill sound must still come through. The button silences the interface sounds only, not
    // the trading ones.
    EXPECT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::order_fill});
    EXPECT_EQ(shell->stripState->uiSoundButton->text(), QStringLiteral("○ SFX"));
    EXPECT_EQ(shell->stripState->uiSoundButton->styleSheet(), style("#5a5a62"));
    // The switch is kept: a fresh read of the settings agrees.
    sound.reloadSettings();
    EXPECT_FALSE(sound.uiClicksEnabled());

    sound.clearRaisedEvents();
    shell->stripState->uiSoundButton->click();
    EXPECT_TRUE(sound.uiClicksEnabled());
    // The switch has to be on before the click sound is played, or the sound would be suppressed
    // like the others.
    EXPECT_EQ(sound.raisedEvents(), QList<SoundEvent>{SoundEvent::ui_click});  // the click that confirms it
    EXPECT_EQ(shell->stripState->uiSoundButton->text(), QStringLiteral("● SFX"));
}

TEST_F(AudioTogglesTest, TheSoundMenuOffersBedLaunchSoundSquawkAndNotifications)
{
    writeSettingBehind(QLatin1String(SoundEngine::kBootTheaterKey), false);
    const auto shell = makeShell();

    // The test owns the menu. It is declared after the shell, so it is destroyed before it.
    std::unique_ptr<QMenu> menu(buildUiSoundMenu(shell.get()));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    // The order is fixed here as well as the texts. The first caption depends on there being no
    // bed assigned, which the empty settings ensure.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Ambient bed (assign one in the Sound Lab first)"),
                                  QStringLiteral("Launch sound (808 power-on)"),
                                  QStringLiteral("  · Full boot theater (multi-stage)"),
                                  QStringLiteral("Squawk callouts"), QStringLiteral("Dorizar notifications"),
                                  QStringLiteral("--"), QStringLiteral("Open Sound Lab…")}));
    QAction* fullBoot = entry(menu.get(), QStringLiteral("  · Full boot theater (multi-stage)"));
    ASSERT_NE(fullBoot, nullptr);
    EXPECT_FALSE(fullBoot->isEnabled());  // greyed out while the launch sound is off
    EXPECT_TRUE(entry(menu.get(), QStringLiteral("Dorizar notifications"))->isChecked());

    // Arming works without a bed: the switch turns on and the message says why nothing is heard.
    // That switch is still on when the second menu is built, which is why its entry starts
    // checked.
    entry(menu.get(), QStringLiteral("Ambient bed (assign one in the Sound Lab first)"))->trigger();
    EXPECT_TRUE(SoundEngine::instance().ambientEnabled());
    EXPECT_EQ(message(*shell),
              QStringLiteral("Ambient bed ARMED — silent until you assign a bed in the Sound Lab, then it starts"));

    entry(menu.get(), QStringLiteral("Launch sound (808 power-on)"))->trigger();
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(SoundEngine::kBootTheaterKey)).toBool());

    entry(menu.get(), QStringLiteral("Dorizar notifications"))->trigger();
    waitForSettingsBehind();
    // The default given is true, so a false can only be a value that the entry really stored.
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kOsNotificationsKey), true).toBool());
    EXPECT_EQ(message(*shell),
              QStringLiteral("Dorizar notifications off — the terminal keeps its own status strip"));

    // With a bed assigned and the launch sound on, the next menu reads differently.
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kAmbientFileKey), QStringLiteral("/beds/harbour.wav"));
    SoundEngine::instance().reloadSettings();
    // A second menu is needed because captions and enabled states are set while a menu is being
    // built; the first one keeps its old texts.
    std::unique_ptr<QMenu> next(buildUiSoundMenu(shell.get()));
    QAction* bed = entry(next.get(), QStringLiteral("Ambient bed"));
    ASSERT_NE(bed, nullptr);
    EXPECT_TRUE(bed->isChecked());
    EXPECT_TRUE(entry(next.get(), QStringLiteral("  · Full boot theater (multi-stage)"))->isEnabled());
    bed->trigger();
    EXPECT_EQ(message(*shell), QStringLiteral("Ambient bed off"));
    bed->trigger();
    EXPECT_EQ(message(*shell), QStringLiteral("Ambient bed ON — gain rides the tape rate"));
}

// Unlike the squawk button, which moves the ticker along with the callouts, this entry switches
// the callouts alone, and its messages say nothing of ticks.
TEST_F(AudioTogglesTest, SquawkCalloutsEntryLeavesTheTapeAlone)
{
    const auto shell = makeShell();
    SoundEngine& sound = SoundEngine::instance();
    std::unique_ptr<QMenu> menu(buildUiSoundMenu(shell.get()));
    QAction* callouts = entry(menu.get(), QStringLiteral("Squawk callouts"));
    ASSERT_TRUE(callouts->isChecked());

    callouts->trigger();
    EXPECT_FALSE(SquawkEngine::instance().isEnabled());
    EXPECT_FALSE(sound.marketTickerEnabled());
    EXPECT_EQ(message(*shell), QStringLiteral("Squawk off"));
    EXPECT_EQ(shell->squawkButton->text(), QStringLiteral("○ Squawk"));

    // The ticker is now on while the callouts are off, a mix that the squawk button does not
    // produce. Triggering the entry must leave the ticker on.
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), true);
    callouts->trigger();
    EXPECT_TRUE(sound.marketTickerEnabled());
    EXPECT_EQ(message(*shell),
              QStringLiteral("Squawk ON — fills, stops and alert breaks are spoken (tune in Settings → Voice)"));
}

TEST_F(AudioTogglesTest, TheTapeTestPlaysRallyFadeBurstThenSwitchesTheTickerBack)
{
    const auto shell = makeShell();
    SoundEngine& sound = SoundEngine::instance();
    // Off at the start, so the test run has to switch the ticker on for itself and off again at
    // the end.
    ASSERT_FALSE(sound.marketTickerEnabled());

    std::unique_ptr<QMenu> menu(buildTapeAudioMenu(shell.get()));
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    ASSERT_NE(shell->stripState->tapeTestTimer, nullptr);
    EXPECT_EQ(shell->stripState->tapeTestTimer->interval(), 100);
    EXPECT_TRUE(shell->stripState->tapeTestTimer->isActive());
    EXPECT_EQ(message(*shell), QStringLiteral("Tape test — a rally, a fade, a burst"));
    EXPECT_TRUE(sound.marketTickerEnabled());

    // The steps are called directly instead of waiting for the 100 ms timer. Of the 25 calls, 24
    // note a tick and the last one finds the sequence over, drops the timer and puts the switch
    // back.
    for (int tick = 0; tick < 25; ++tick)
        stepTapeTest(shell.get());

    const QList<SoundEngine::MarketTicks>& noted = sound.notedMarketTicks();
    ASSERT_EQ(noted.size(), 24);
    for (int n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        // Steps 0 to 7 are the rally, 8 to 13 the fade and 14 to 23 the burst, 8 + 6 + 10 = 24 in
        // all. In the burst the second value alternates: step 14 expects 2, step 15 expects 3.
        const SoundEngine::MarketTicks expected = n < 8    ? SoundEngine::MarketTicks{1, 0, 0.35f}
                                                  : n < 14 ? SoundEngine::MarketTicks{1, 1, 0.5f}
                                                           : SoundEngine::MarketTicks{0, n % 2 == 0 ? 2 : 3, 0.9f};
        EXPECT_EQ(noted[n], expected);
    }
    EXPECT_EQ(shell->stripState->tapeTestTimer, nullptr);
    EXPECT_FALSE(sound.marketTickerEnabled());  // it had been switched on for the test only
    EXPECT_FALSE(sound.isMarketTickerRunning());
}

TEST_F(AudioTogglesTest, ATapeTestStopsAsSoonAsTheTickerFallsSilentAndKeepsAUsersSwitch)
{
    testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), true);
    const auto shell = makeShell();
    SoundEngine& sound = SoundEngine::instance();

    startTapeTest(shell.get());
    stepTapeTest(shell.get());
    // Taking the mix away with no device silences the ticker in the middle of the run. The next
    // step must end the test without noting a second tick.
    sound.setDevicelessMix(false);
    stepTapeTest(shell.get());
    EXPECT_EQ(sound.notedMarketTicks().size(), 1);
    EXPECT_EQ(shell->stripState->tapeTestTimer, nullptr);
    // The user had the ticker on before the test, so ending it early must not switch it off.
    EXPECT_TRUE(sound.marketTickerEnabled());
}

TEST_F(AudioTogglesTest, ABlockedTapeTestLeavesTheTickerAsItWas)
{
    struct Case {
        const char* name;
        bool enabledBefore;
    };
    // Both starting positions are tried because the check is about restoring: with the ticker off,
    // a blocked start must not leave it switched on, and with it on, must not switch it off.
    for (const Case& c : {Case{"ticker off", false}, Case{"ticker on", true}}) {
        SCOPED_TRACE(c.name);
        resetEngines();
        testing_support::storeSetting(QLatin1String(SoundEngine::kMarketTickerKey), c.enabledBefore);
        SoundEngine::instance().setMuted(true);
        const auto shell = makeShell();

        startTapeTest(shell.get());

        EXPECT_EQ(message(*shell), QStringLiteral("Tape test blocked — unmute audio / leave minimal mode first"));
        EXPECT_EQ(shell->stripState->tapeTestTimer, nullptr);
        EXPECT_EQ(SoundEngine::instance().marketTickerEnabled(), c.enabledBefore);
        EXPECT_TRUE(SoundEngine::instance().notedMarketTicks().isEmpty());
    }
}

TEST_F(AudioTogglesTest, ThePersonaMenuPutsTavrinOnWatchOrMutesHer)
{
    const auto shell = makeShell();
    std::unique_ptr<QMenu> menu(buildAssistantMenu(shell.get()));
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* watch = menu->actions().at(0);
    EXPECT_EQ(watch->text(), QStringLiteral("On watch — she calls the levels and what is moving your market"));
    EXPECT_TRUE(watch->isChecked());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Ask Tavrin…"));

    // The entry works the same squawk switch as the callouts entry, and the assistant button's dot
    // and tooltip follow it. It starts checked because an empty profile has the squawk on.
    watch->trigger();
    EXPECT_FALSE(SquawkEngine::instance().isEnabled());
    EXPECT_EQ(shell->assistantButton->text(), QStringLiteral("○ Tavrin"));
    EXPECT_EQ(shell->assistantButton->toolTip(),
              QStringLiteral("Tavrin is muted — click to ask her a question; right-click to put her back on watch."));
    watch->trigger();
    EXPECT_TRUE(SquawkEngine::instance().isEnabled());
    EXPECT_EQ(shell->assistantButton->text(), QStringLiteral("● Tavrin"));
}

TEST_F(AudioTogglesTest, ThePersonaIsTintedByTheAssistantUnlessMinimal)
{
    struct Case {
        int state;
        bool minimal;
        const char* color;
    };
    // Minimal mode overrides the state: Speaking drops from the bright colour to the idle one. The
    // number 7 stands for a state with no colour of its own and falls back to idle.
    const Case cases[] = {
        {VoiceAssistant::Idle, false, "#9a5a30"},    {VoiceAssistant::Thinking, false, "#c75329"},
        {VoiceAssistant::Speaking, false, "#ff6b35"}, {VoiceAssistant::Speaking, true, "#9a5a30"},
        {VoiceAssistant::Thinking, true, "#9a5a30"},  {7, false, "#9a5a30"},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: state 7 without minimal mode
        // reads 70.
        SCOPED_TRACE(c.state * 10 + int(c.minimal));
        EXPECT_EQ(styleAssistantButton(c.state, c.minimal),
                  QStringLiteral("QPushButton { color:%1; border:none; background:transparent; padding:0 7px; "
                                 "margin:0; font-weight:bold; }QPushButton:hover { color:#ff6b35; }")
                      .arg(QLatin1String(c.color)));
    }
}

TEST_F(AudioTogglesTest, TheTapeButtonPaintsItsStateColour)
{
    const auto shell = makeShell();
    // The colour of the caption's most saturated pixel.
    const auto captionColor = [&shell] {
        QPushButton* button = shell->tapeAudioButton;
        // Applies the style sheet before the size is asked for; a button that has not been shown
        // may not have been polished yet.
        button->ensurePolished();
        button->resize(button->sizeHint());
        QImage image(button->size(), QImage::Format_ARGB32);
        // A black ground scores 0 in the comparison below, so it can't win, and the blended pixels
        // at a letter's edge score lower than its solid core.
        image.fill(Qt::black);
        button->render(&image);
        QColor best(Qt::black);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Saturation times brightness picks the strongest colour, as saturation alone
                // would also favour very dark pixels. Solid #ff6b35 scores 202 × 255 = 51510, far
                // above any grey.
                if (pixel.hsvSaturation() * pixel.value() > best.hsvSaturation() * best.value())
                    best = pixel;
            }
        return best;
    };
    const QColor off = captionColor();
    // The off colour #5a5a62 has a saturation of about 21 out of 255, so 60 leaves room for
    // blending and still rules out the orange.
    EXPECT_LT(off.hsvSaturation(), 60);  // grey

    shell->tapeAudioButton->click();
    ASSERT_EQ(shell->tapeAudioButton->text(), QStringLiteral("● Tape"));
    const QColor on = captionColor();
    EXPECT_GT(on.red(), 200);
    EXPECT_LT(on.blue(), 120);
    // The hue of #ff6b35 is 16 degrees, so 8 to 24 passes. Comparing the hue rather than exact
    // channels allows for the smoothing of the text.
    EXPECT_NEAR(on.hsvHue(), QColor(0xff, 0x6b, 0x35).hsvHue(), 8);
}

} // namespace
} // namespace veltrane
