// The keyboard route through real key delivery: the window is shown and active, keys go
// to the focus widget with QTest, so window-wide shortcuts are matched before the
// application filter sees the press, as they are for a user.

#include "services/SettingsBehind.h"
#include "ShellTestSupport.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "shell/CommandRegistry.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/VoiceEngine.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::SkippedStartupShellFixture;
using testing_support::waitFor;

// A command put in the registry for these tests. Some keys are shared on purpose: G belongs to
// three commands and C to two, which the sorted-order test relies on, so a new entry on either key
// can change its winner.
struct TestCommand {
    const char* id;
    const char* title;
    // In Qt's portable key text; "Num++" is the plus key of the number pad.
    const char* shortcut;
};

// The commands and defaults the key map is built from, each counting its runs.
constexpr TestCommand kCommands[] = {
    {"view.panel.watchlist", "View: Toggle Watchlist", "Ctrl+Shift+W"},
    {"view.panel.alerts", "View: Toggle Alerts", "Ctrl+Shift+L"},
    {"panel.dom.toggleGex", "DOM: Toggle gamma (GEX) overlay", "G"},
    {"panel.footprint.toggleGex", "Footprint: Toggle GEX levels", "G"},
    {"panel.tpo.toggleGex", "TPO: Toggle GEX levels", "G"},
    {"panel.tpo.compositeMore", "TPO: More composite sessions", "C"},
    {"panel.tape.clear", "Time & Sales: Clear tape", "C"},
    {"trade.dom.buyBid", "Trade: Buy at bid (focused ladder)", "B"},
    {"chart.copySnapshot", "Chart: Copy snapshot", "F8"},
    {"panel.qty.five", "Panel: Quantity five", "5"},
    {"panel.keypad.plus", "Panel: Keypad plus", "Num++"},
    {"voice.talkKeyCommand", "Panel: Shift nine", "Shift+9"},
};

// Shows a real, active window with one panel and test commands that only count. SetUp does not
// build the key map: a test first adds its menu entries, shortcuts or settings and then calls
// applyHotkeys, because what exists at that moment decides who gets a key.
class KeyboardShortcutsTest : public SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        for (const TestCommand& command : kCommands) {
            const QString id = QString::fromLatin1(command.id);
            // The handler gets its own copy of the id and a pointer to this fixture, which is why
            // TearDown has to unregister it.
            CommandRegistry::instance()->registerCommand(
                {id, QString::fromUtf8(command.title), QStringLiteral("Panel"), QString::fromLatin1(command.shortcut),
                 [this, id] { ++runs[id]; }});
        }
        buildPanel();
        shell->resize(900, 600);
        shell->show();
        shell->activateWindow();
        // Without an active window no widget gets the keyboard focus, and the key helpers below
        // would wait in vain.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }

    void TearDown() override
    {
        // The registry outlives the test, so a handler left in it would point to a destroyed
        // fixture. It is cleared before the base class takes the shell down.
        for (const TestCommand& command : kCommands)
            CommandRegistry::instance()->unregisterCommand(QString::fromLatin1(command.id));
        SkippedStartupShellFixture::TearDown();
    }

    // One docked panel holding a chart stand-in, a ladder with an entry field, and the
    // fields that keep their keys.
    void buildPanel()
    {
        ads::CDockWidget* dock = shell->makePanelDock(QStringLiteral("Keys"));
        auto* panel = new QWidget(dock);
        auto* layout = new QVBoxLayout(panel);
        chart = new QWidget(panel);
        // A plain QWidget has no focus policy of its own, so it is given one to take keys as a
        // chart does.
        chart->setFocusPolicy(Qt::StrongFocus);
        ladder = new DomV2Window(nullptr, panel);
        auto* ladderLayout = new QVBoxLayout(ladder);
        ladderBody = new QWidget(ladder);
        ladderBody->setFocusPolicy(Qt::StrongFocus);
        ladderEntry = new QLineEdit(ladder);
        ladderLayout->addWidget(ladderBody);
        ladderLayout->addWidget(ladderEntry);
        spinBox = new QSpinBox(panel);
        comboBox = new QComboBox(panel);
        // The edit field of an editable combo box passes its focus to the box, so the box itself
        // is the focus widget that clickKey waits for.
        comboBox->setEditable(true);
        for (QWidget* widget : {chart, static_cast<QWidget*>(ladder), static_cast<QWidget*>(spinBox),
                                static_cast<QWidget*>(comboBox)})
            layout->addWidget(widget);
        dock->setWidget(panel);
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }

    // Focus first, then a real click to the focus widget.
    void clickKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        // Focus may arrive a little later than the call, so it is waited for. As an ASSERT in a
        // helper this ends only the helper; the test goes on and its counts then show the missing
        // key.
        ASSERT_TRUE(waitFor([target] { return QApplication::focusWidget() == target; }));
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // A command that never ran has no entry and counts as 0.
    int runsOf(const char* id) const { return runs.value(QString::fromLatin1(id)); }
    // Sums over the commands, so a test can show that no other command took the key as well.
    int totalRuns() const
    {
        int total = 0;
        for (int count : runs)
            total += count;
        return total;
    }

    QHash<QString, int> runs;
    // These widgets belong to their Qt parents and go away with the shell; the fixture does not
    // delete them.
    QWidget* chart = nullptr;
    DomV2Window* ladder = nullptr;
    QWidget* ladderBody = nullptr;
    QLineEdit* ladderEntry = nullptr;
    QSpinBox* spinBox = nullptr;
    QComboBox* comboBox = nullptr;
};

// The window's menu entry with this window-wide shortcut (the menu bar's own when it has
// one, else a made one), counting its triggers.
QAction* addMenuEntry(MainShellWindow* shell, const QString& shortcut, int* triggers)
{
    const QKeySequence sequence(shortcut, QKeySequence::PortableText);
    QAction* action = nullptr;
    // The search runs through to the end, so if several actions hold the key the last one found is
    // used.
    for (QAction* existing : shell->findChildren<QAction*>()) {
        if (existing->shortcut() == sequence)
            action = existing;
    }
    if (!action) {
        action = shell->menuBar()->addMenu(QStringLiteral("&Keys"))->addAction(QStringLiteral("Watchlist"));
        action->setShortcut(sequence);
    }
    // The counter is written through the pointer, so the variable has to live for as long as the
    // test sends keys.
    QObject::connect(action, &QAction::triggered, shell, [triggers] { ++*triggers; });
    return action;
}

// The entry is added before the map is built, because the build is what takes the key away from
// it.
TEST_F(KeyboardShortcutsTest, BoundKeyRunsItsCommandInsteadOfTheMenuEntryAndSaysSo)
{
    int menuTriggers = 0;
    QAction* entry = addMenuEntry(shell.get(), QStringLiteral("Ctrl+Shift+W"), &menuTriggers);
    shell->applyHotkeys();

    clickKey(chart, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(runsOf("view.panel.watchlist"), 1);
    EXPECT_EQ(menuTriggers, 0);
    // Demoted to a widget-only shortcut: the menu can go on showing the key while no longer
    // catching it for the whole window.
    EXPECT_EQ(entry->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(entry->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+W"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("⌨  Ctrl+Shift+W  →  view.panel.watchlist"));
}

// One override of the watchlist key and the key then pressed. W is pressed in each case, and only
// the modifiers vary.
struct OverrideCase {
    const char* name;
    // Whether the override is already stored when the key map is built for the first time, which
    // decides whether the menu entry loses its key.
    bool storedBeforeFirstBuild;
    const char* overrideText;
    Qt::KeyboardModifiers pressed;
    int expectedCommandRuns;
    int expectedMenuTriggers;
};

class HotkeyOverrideTest : public KeyboardShortcutsTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(HotkeyOverrideTest, OverrideDecidesWhichKeyRunsTheCommand)
{
    const OverrideCase& c = GetParam();
    const QString overrideKey = QStringLiteral("hotkeys/view.panel.watchlist");
    int menuTriggers = 0;
    addMenuEntry(shell.get(), QStringLiteral("Ctrl+Shift+W"), &menuTriggers);
    if (c.storedBeforeFirstBuild)
        testing_support::TestSettings().setValue(overrideKey, QString::fromLatin1(c.overrideText));
    // With nothing stored, this build gives the command its default Ctrl+Shift+W and demotes the
    // menu entry. With an override stored, the command never holds that key and the entry keeps
    // it.
    shell->applyHotkeys();
    // A change during the run counts from the next rebuild (the Preferences dialog's apply).
    testing_support::TestSettings().setValue(overrideKey, QString::fromLatin1(c.overrideText));
    // The second build puts the command on the new key but does not promote the entry again.
    // Pressing Ctrl+Shift+W then gives 0 runs and 0 triggers when the override came late, and 0
    // runs and 1 trigger when it was there from the start.
    shell->applyHotkeys();

    clickKey(chart, Qt::Key_W, c.pressed);

    EXPECT_EQ(runsOf("view.panel.watchlist"), c.expectedCommandRuns);
    EXPECT_EQ(menuTriggers, c.expectedMenuTriggers);
}

// The first case has blanks around the text and lower-case letters, so both must be accepted. A
// blank override leaves the command without a key rather than giving back its default. The case
// names become part of the test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotkeyOverrideTest,
    ::testing::Values(
        OverrideCase{"NewKeyRunsCommand", false, " ctrl+alt+w ", Qt::ControlModifier | Qt::AltModifier, 1, 0},
        // The menu entry stays widget-only once demoted: the old key does nothing.
        OverrideCase{"OldKeyDeadAfterChangeDuringRun", false, "ctrl+alt+w", Qt::ControlModifier | Qt::ShiftModifier,
                     0, 0},
        // Stored at start-up: the entry was never demoted and opens the panel itself.
        OverrideCase{"OldKeyStaysMenuEntryWhenStoredAtStart", true, "ctrl+alt+w",
                     Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        OverrideCase{"EmptyOverrideUnbinds", true, "", Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        OverrideCase{"BlankOverrideUnbinds", true, "   ", Qt::ControlModifier | Qt::ShiftModifier, 0, 1}),
    [](const ::testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardShortcutsTest, CtrlDigitSwitchesToTheDuzasLayoutFromAnyPanel)
{
    shell->saveLayoutAs(QStringLiteral("Scalp"));
    shell->saveLayoutAs(QStringLiteral("Swing"));
    // The digit at the end of the settings key is the one pressed with Ctrl: 3 loads "Scalp" and 7
    // loads "Swing".
    testing_support::TestSettings().setValue(QStringLiteral("desks/3"), QStringLiteral("Scalp"));
    testing_support::TestSettings().setValue(QStringLiteral("desks/7"), QStringLiteral("Swing"));
    // The My Layouts entries show the same keys; the duza shortcuts still take them.
    shell->rebuildDesksMenu();
    shell->applyHotkeys();
    // Saving a layout does not make it the current one, so a name seen later can only come from
    // the key press.
    ASSERT_TRUE(shell->currentLayoutName.isEmpty());

    clickKey(chart, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Scalp"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Layout \"Scalp\" loaded"));

    // Sent from the text field on purpose: a digit with Ctrl is not typing, so the field must not
    // keep it.
    clickKey(ladderEntry, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Swing"));
    EXPECT_EQ(totalRuns(), 0) << "no command took the keys";
}

// The winners fit the order of the titles, not of the ids. For C, "TPO: More composite sessions"
// sorts before "Time & Sales: Clear tape" because a capital P comes before a small i, although
// panel.tape.clear is the smaller id. For G, "DOM" comes before "Footprint" and "TPO".
TEST_F(KeyboardShortcutsTest, SharedKeyBelongsToTheFirstCommandInSortedOrder)
{
    shell->applyHotkeys();
    EXPECT_EQ(shell->hotkeyMap.value(QStringLiteral("G")), QStringLiteral("panel.dom.toggleGex"));
    EXPECT_EQ(shell->hotkeyMap.value(QStringLiteral("C")), QStringLiteral("panel.tpo.compositeMore"));

    clickKey(chart, Qt::Key_G);
    clickKey(chart, Qt::Key_C);

    EXPECT_EQ(runsOf("panel.dom.toggleGex"), 1);
    EXPECT_EQ(runsOf("panel.tpo.compositeMore"), 1);
    // Two presses and two runs: the commands that lost a shared key do not run beside the winner.
    EXPECT_EQ(totalRuns(), 2);
}

struct FocusCase {
    // Does more than label the case: its first word picks the widget that gets the focus.
    const char* name;
    Qt::Key key;
    const char* command;
    int expectedRuns;
    // What the ladder's entry field must hold afterwards, checked also when the focus is
    // elsewhere.
    const char* expectedEntryText;
};

class FocusRoutingTest : public KeyboardShortcutsTest, public ::testing::WithParamInterface<FocusCase> {
protected:
    // rfind with position 0 tests whether the name starts with the word. A name that starts with
    // none of them gets the chart, so a misspelt prefix would quietly test the wrong widget.
    QWidget* target(const std::string& name)
    {
        if (name.rfind("Ladder", 0) == 0)
            return ladderBody;
        if (name.rfind("LineEdit", 0) == 0)
            return ladderEntry;
        if (name.rfind("SpinBox", 0) == 0)
            return spinBox;
        if (name.rfind("ComboBox", 0) == 0)
            return comboBox;
        return chart;
    }
};

TEST_P(FocusRoutingTest, FocusDecidesWhetherTheKeyIsACommand)
{
    const FocusCase& c = GetParam();
    shell->applyHotkeys();

    clickKey(target(c.name), c.key);

    EXPECT_EQ(runsOf(c.command), c.expectedRuns);
    EXPECT_EQ(ladderEntry->text(), QString::fromLatin1(c.expectedEntryText));
}

// B and G are each pressed in several places. B trades from the ladder's body, does nothing from
// the chart, and is typed as "b" in the entry field although that field sits in the ladder. G is
// no trading key and runs from the chart, but not from the spin box or the combo box.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusRoutingTest,
    ::testing::Values(FocusCase{"LadderBuyKeyTrades", Qt::Key_B, "trade.dom.buyBid", 1, ""},
                      FocusCase{"ChartTradingKeyPassesOn", Qt::Key_B, "trade.dom.buyBid", 0, ""},
                      FocusCase{"LineEditInsideLadderGetsTyping", Qt::Key_B, "trade.dom.buyBid", 0, "b"},
                      FocusCase{"ChartPanelKeyRuns", Qt::Key_G, "panel.dom.toggleGex", 1, ""},
                      FocusCase{"SpinBoxKeepsKeys", Qt::Key_G, "panel.dom.toggleGex", 0, ""},
                      FocusCase{"ComboBoxKeepsKeys", Qt::Key_G, "panel.dom.toggleGex", 0, ""}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardShortcutsTest, TradingKeyPassesOnWhileAPopupIsOpen)
{
    shell->applyHotkeys();
    ladderBody->setFocus();
    ASSERT_TRUE(waitFor([this] { return QApplication::focusWidget() == ladderBody; }));
    QMenu popup(shell.get());
    popup.addAction(QStringLiteral("Entry"));
    // popup() returns at once, where exec() would hold the test until the menu closed.
    popup.popup(shell->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));

    // Sent straight to the ladder's body, where B trades in the focus test above, so the open menu
    // is the only thing that differs.
    QTest::keyClick(ladderBody, Qt::Key_B);

    EXPECT_EQ(runsOf("trade.dom.buyBid"), 0);
}

TEST_F(KeyboardShortcutsTest, ModalDialogSuspendsEveryCommandKey)
{
    shell->applyHotkeys();
    QDialog dialog(shell.get());
    auto* field = new QWidget(&dialog);
    field->setFocusPolicy(Qt::StrongFocus);
    dialog.setModal(true);
    // Shown, not executed, so that the test can go on sending keys while the dialog blocks the
    // window behind it.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // One plain key and one with modifiers, since a rule that only spared typing would still let
    // the second through.
    clickKey(field, Qt::Key_G);
    clickKey(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(totalRuns(), 0);
}

TEST_F(KeyboardShortcutsTest, HeldKeyRunsOnceAndRepeatsPassThrough)
{
    shell->applyHotkeys();
    chart->setFocus();
    ASSERT_TRUE(waitFor([this] { return QApplication::focusWidget() == chart; }));

    // The last argument marks an auto-repeat, which keyClick cannot send. The sequence is one real
    // press, three repeats and the release, as for a key held down, and only the first may run the
    // command.
    QTest::simulateEvent(chart, true, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"), false);
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(chart, true, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"), true);
    QTest::simulateEvent(chart, false, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"), false);

    EXPECT_EQ(runsOf("panel.dom.toggleGex"), 1);
}

TEST_F(KeyboardShortcutsTest, KeypadKeysActAsMainKeysUnlessBoundOnTheirOwn)
{
    shell->applyHotkeys();

    // "5" is bound without the keypad, so the keypad's 5 falls back to it. Plus is bound as
    // "Num++" and is found under its own name, which the status text confirms.
    clickKey(chart, Qt::Key_5, Qt::KeypadModifier);
    clickKey(chart, Qt::Key_Plus, Qt::KeypadModifier);

    EXPECT_EQ(runsOf("panel.qty.five"), 1);
    EXPECT_EQ(runsOf("panel.keypad.plus"), 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("⌨  Num++  →  panel.keypad.plus"));
}

TEST_F(KeyboardShortcutsTest, FilmNoteKeyFallsThroughToItsCommandWhenNoNoteStarts)
{
    // The user gave the film note a key a command holds.
    shell->filmNoteKey = Qt::Key_F8;
    shell->applyHotkeys();

    clickKey(chart, Qt::Key_F8);

    // The film note gets no turn out of the press, so the press has to go on to the command and
    // not be swallowed.
    EXPECT_EQ(runsOf("chart.copySnapshot"), 1);
    EXPECT_FALSE(shell->filmNoteHeld);
}

// A window-wide shortcut object on a key a command holds: the command wins.
TEST_F(KeyboardShortcutsTest, CommandKeyWinsOverAWindowWideShortcutObject)
{
    // A QShortcut acts for the whole window by default, so without the command's claim this press
    // would switch the counter.
    auto* theme = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")), shell.get());
    int themeSwitches = 0;
    QObject::connect(theme, &QShortcut::activated, theme, [&themeSwitches] { ++themeSwitches; });
    shell->applyHotkeys();

    clickKey(chart, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(runsOf("view.panel.alerts"), 1);
    EXPECT_EQ(themeSwitches, 0);
}

// Voice is set up: the talk key (Shift+9) talks instead of running its command.
class TalkKeyTest : public KeyboardShortcutsTest {
protected:
    void SetUp() override
    {
        KeyboardShortcutsTest::SetUp();
        // The grammar recognizer needs at least one phrase to listen for.
        voice.setCommandSource([] { return QList<PhraseCommand>{{"workspace.save", "Workspace: Save", "Workspace", {}}}; });
        // The shell gets only a pointer to the fixture's engine.
        shell->voiceEngine = &voice;
        shell->applyHotkeys();
    }
    void TearDown() override
    {
        // Taken back before the shell is torn down, so the shell does not reach for the engine
        // while closing.
        shell->voiceEngine = nullptr;
        KeyboardShortcutsTest::TearDown();
    }

    VoiceEngine voice;
};

TEST_F(TalkKeyTest, PressTalksThroughTheSystemRecognizerAndSilencesCallouts)
{
    testing_support::SquawkTestRig squawk;
    // Starts a spoken callout, and runUntil lets it begin. There must be something speaking, or
    // the check that the key silences it would prove nothing.
    SquawkEngine::instance().readBack(QStringLiteral("Copy."));
    squawk.runUntil(0);
    ASSERT_TRUE(squawk.voice->speaking);

    chart->setFocus();
    ASSERT_TRUE(waitFor([this] { return QApplication::focusWidget() == chart; }));
    // Press and release are sent apart, because the listening state exists only between them.
    QTest::keyPress(chart, Qt::Key_9, Qt::ShiftModifier);

    EXPECT_FALSE(squawk.voice->speaking) << "the voice stops for the talk key";
    EXPECT_EQ(squawk.voice->stops, 1);
    // No local recognition here: the system recognizer listens while the key is held.
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::Grammar);
    // One press makes one request to listen; a second would mean the press was handled twice.
    EXPECT_EQ(voice.listenRequests(), 1);
    EXPECT_EQ(voice.state(), VoiceEngine::Listening);

    QTest::keyRelease(chart, Qt::Key_9, Qt::ShiftModifier);
    // The talk key is also bound to a command, and while talking works that command must stay
    // silent.
    EXPECT_EQ(runsOf("voice.talkKeyCommand"), 0);
    EXPECT_EQ(shell->voiceInputMode, MainShellWindow::VoiceInputMode::None) << "the release ends the turn";
    EXPECT_EQ(voice.state(), VoiceEngine::Idle);
}

TEST_F(TalkKeyTest, ReleaseWithOtherModifiersAndDeactivationBothEndTalking)
{
    chart->setFocus();
    ASSERT_TRUE(waitFor([this] { return QApplication::focusWidget() == chart; }));
    QTest::keyPress(chart, Qt::Key_9, Qt::ShiftModifier);
    ASSERT_TRUE(shell->pushToTalkHeld);
    // Shift is already up when the 9 is let go. The release has to be matched by the key alone, or
    // talking would go on after the hand has left the keyboard.
    QTest::keyRelease(chart, Qt::Key_9, Qt::NoModifier);
    EXPECT_FALSE(shell->pushToTalkHeld);

    QTest::keyPress(chart, Qt::Key_9, Qt::ShiftModifier);
    ASSERT_TRUE(shell->pushToTalkHeld);
    // When the application loses the focus, the key's release may go to another program. The
    // deactivation therefore has to end the turn by itself, and no release is sent here.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(shell->pushToTalkHeld);
}

TEST_F(TalkKeyTest, ShiftedSymbolOfTheDigitKeyHoldsTheTalkKey)
{
    // What X11 reports for Shift+9 on a US keyboard: the shifted symbol, not the digit.
    chart->setFocus();
    ASSERT_TRUE(waitFor([this] { return QApplication::focusWidget() == chart; }));
    // The press is recognised as Shift+9 although the key code is the parenthesis.
    QTest::keyPress(chart, Qt::Key_ParenLeft, Qt::ShiftModifier);
    ASSERT_TRUE(shell->pushToTalkHeld);
    EXPECT_EQ(voice.state(), VoiceEngine::Listening);
    QTest::keyRelease(chart, Qt::Key_ParenLeft, Qt::ShiftModifier);
    EXPECT_FALSE(shell->pushToTalkHeld);

    // Shift let go first: the key comes up as the digit.
    QTest::keyPress(chart, Qt::Key_ParenLeft, Qt::ShiftModifier);
    ASSERT_TRUE(shell->pushToTalkHeld);
    // Press and release carry different key codes here, "(" and 9, and still have to be seen as
    // one key.
    QTest::keyRelease(chart, Qt::Key_9, Qt::NoModifier);
    EXPECT_FALSE(shell->pushToTalkHeld);

    QTest::keyPress(chart, Qt::Key_ParenLeft, Qt::NoModifier);
    EXPECT_FALSE(shell->pushToTalkHeld) << "the modifiers still have to match";
}

// A way in which talking cannot start. The first two cases fall back to the command on the key;
// the third presses a different combination.
struct TalkFallThroughCase {
    const char* name;
    bool withVoice;
    bool voiceEnabled;
    Qt::KeyboardModifiers pressed;
    int expectedCommandRuns;
};

class TalkFallThroughTest : public KeyboardShortcutsTest,
                            public ::testing::WithParamInterface<TalkFallThroughCase> {};

TEST_P(TalkFallThroughTest, TalkKeyRunsItsCommandWhenTalkingCannotStart)
{
    const TalkFallThroughCase& c = GetParam();
    // Local to the test, so the shell's pointer to it is cleared below before this function ends.
    VoiceEngine voice;
    if (c.withVoice)
        shell->voiceEngine = &voice;
    writeSettingBehind(QStringLiteral("voice/enabled"), c.voiceEnabled);
    shell->applyHotkeys();

    clickKey(chart, Qt::Key_9, c.pressed);
    // Done before the checks, so the pointer is gone whatever they find.
    shell->voiceEngine = nullptr;

    EXPECT_FALSE(shell->pushToTalkHeld);
    // Also holds for the case without an engine, where this one was never handed to the shell.
    EXPECT_EQ(voice.listenRequests(), 0);
    EXPECT_EQ(runsOf("voice.talkKeyCommand"), c.expectedCommandRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TalkFallThroughTest,
    ::testing::Values(TalkFallThroughCase{"NoVoiceEngine", false, true, Qt::ShiftModifier, 1},
                      TalkFallThroughCase{"VoiceSwitchedOff", true, false, Qt::ShiftModifier, 1},
                      // Shift+Ctrl+9 is not the talk key and is bound to nothing.
                      TalkFallThroughCase{"OtherModifiers", true, true, Qt::ShiftModifier | Qt::ControlModifier, 0}),
    [](const ::testing::TestParamInfo<TalkFallThroughCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardShortcutsTest, ShiftedDigitSymbolRunsTheCommandBoundToShiftAndTheDigit)
{
    shell->applyHotkeys();
    // The symbol is translated back to its digit before the lookup, so "(" with Shift finds the
    // command bound to "Shift+9".
    clickKey(chart, Qt::Key_ParenLeft, Qt::ShiftModifier);
    EXPECT_EQ(runsOf("voice.talkKeyCommand"), 1);
}

// Shown windows in another language than English are retranslated on the next turn.
TEST_F(KeyboardShortcutsTest, NewlyShownWindowIsRetranslatedOnlyOutsideEnglish)
{
    // German first, then English, with the same text: the second round shows that an English
    // window is left as it is.
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(language));
        // Drops what the translation code has kept, so that the language just stored counts for
        // this round.
        detail::resetTranslationStateForTesting();
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Alpaca error"), &window);
        window.show();
        // The retranslation is put off to a later turn of the event loop, so the loop has to run
        // before the label is read.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        const QString expected = QString::fromLatin1(language) == QLatin1String("de") ? QStringLiteral("Alpaca-Fehler")
                                                                                      : QStringLiteral("Alpaca error");
        EXPECT_EQ(label->text(), expected);
    }
    // The language is shared with other tests, so the setting and the kept state are both put
    // back.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

TEST_F(KeyboardShortcutsTest, MenusTabsAndButtonsPlayTheirInterfaceSounds)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.setMuted(false);
    auto* panel = chart->parentWidget();
    auto* button = new QPushButton(QStringLiteral("Go"), panel);
    auto* tabs = new QTabBar(panel);
    tabs->addTab(QStringLiteral("One"));
    tabs->addTab(QStringLiteral("Two"));
    panel->layout()->addWidget(button);
    panel->layout()->addWidget(tabs);
    // The clicks need widgets that are laid out: the tab case reads the position of its second
    // tab.
    ASSERT_TRUE(waitFor([button, tabs] { return button->isVisible() && tabs->isVisible(); }));

    struct Case {
        const char* name;
        std::function<void()> act;
        // Compared as a whole list, so an extra sound fails as well as a missing one; an empty
        // list means silence.
        QList<SoundEvent> expected;
    };
    const QList<Case> cases = {
        {"button", [button] { QTest::mouseClick(button, Qt::LeftButton); }, {SoundEvent::ui_click}},
        {"tab", [tabs] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); }, {SoundEvent::ui_tab}},
        {"right button", [button] { QTest::mouseClick(button, Qt::RightButton); }, {}},
        {"plain widget", [this] { QTest::mouseClick(chart, Qt::LeftButton); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the list holds only what this one click raised.
        sound.clearRaisedEvents();
        c.act();
        EXPECT_EQ(sound.raisedEvents(), c.expected);
    }

    sound.clearRaisedEvents();
    QMenu menu(shell.get());
    menu.addAction(QStringLiteral("Entry"));
    menu.popup(shell->mapToGlobal(QPoint(30, 30)));
    ASSERT_TRUE(waitFor([&menu] { return menu.isVisible(); }));
    // Checks only that the menu sound is among the events, since opening the menu may raise
    // others.
    EXPECT_TRUE(sound.raisedEvents().contains(SoundEvent::ui_menu));
}

TEST_F(KeyboardShortcutsTest, ThemeCaptionClickSwitchesToTheOtherTheme)
{
    // Where the caption sits does not matter to the filter, only which label it is.
    auto* caption = new QLabel(QStringLiteral("◐ DARK"), shell->statusBar());
    shell->statusBar()->addPermanentWidget(caption);
    // The label is recognised by this pointer, so the test's own caption takes the place of the
    // shell's.
    shell->themeLabel = caption;
    ASSERT_TRUE(waitFor([caption] { return caption->isVisible(); }));
    const bool lightBefore = isLightTheme();

    // Clicked twice, to show that the switch goes both ways and to leave the theme as the test
    // found it.
    QTest::mouseClick(caption, Qt::LeftButton);
    const bool lightAfterFirst = isLightTheme();
    QTest::mouseClick(caption, Qt::LeftButton);

    EXPECT_NE(lightAfterFirst, lightBefore);
    EXPECT_EQ(isLightTheme(), lightBefore);
}

// The key the caption's tool tip promises reaches the theme switch through real key
// delivery, not a panel command.
TEST_F(KeyboardShortcutsTest, TheKeyTheThemeTipNamesSwitchesTheTheme)
{
    ASSERT_TRUE(shell->themeLabel);
    // The key is read from the parentheses in the tool tip and not written here, so that the tip
    // and the real shortcut cannot drift apart. A tip with "(F9)" in it would give F9.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("\\(([^)]+)\\)")).match(shell->themeLabel->toolTip());
    ASSERT_TRUE(named.hasMatch()) << shell->themeLabel->toolTip().toStdString();
    // A key sequence can hold several strokes; the first is the one pressed.
    const QKeyCombination key = QKeySequence(named.captured(1))[0];
    shell->applyHotkeys();
    const bool lightBefore = isLightTheme();

    clickKey(chart, key.key(), key.keyboardModifiers());
    const bool lightAfterFirst = isLightTheme();
    clickKey(chart, key.key(), key.keyboardModifiers());

    EXPECT_NE(lightAfterFirst, lightBefore);
    EXPECT_EQ(isLightTheme(), lightBefore);
    // The theme must have changed through its own shortcut, not because a panel command shares the
    // key.
    EXPECT_EQ(totalRuns(), 0);
}

} // namespace
} // namespace veltrane
