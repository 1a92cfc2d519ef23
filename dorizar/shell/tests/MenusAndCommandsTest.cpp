/*
 * Builds a real main shell window and checks what its menus, preset actions, workspace restore,
 * toasts, MIDI deck, command palette and command-use counts do. A test first calls makeShell,
 * which puts recording hooks in place of the shell's prompts. Tests of the deck, the palette or
 * command counting then call wireCommandsAndDeck before they trigger anything. Results are read
 * back from the window's own members and from process-wide state: the message log, the command
 * registry, the deck, the toast manager, the settings and the frecency file. Because that state
 * outlives a window, tests clear it or unregister what they added.
 */
#include "shell/MainShellWindow.h"
#include "shell/MenuText.h"
#include "shell/ShellMenuState.h"

#include "dom/DomV2Window.h"
#include "replay/GameFilmWindow.h"
#include "shell/CommandFrecency.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MidiDeck.h"
#include "shell/MnemonicBar.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ToastManager.h"

#include "MidiDeckFixture.h"
#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Expected both as the gate's reason and as the tail of the deck's warning toast. The text holds a
// non-ASCII dash, so comparisons decode it with fromUtf8; a Latin-1 conversion would garble it.
constexpr char kArmFirst[] = "ARM a DOM ladder first — the deck never bypasses ARM";

// One recorded call of either prompt hook. Confirmations and messages share one vector, so a test
// can also check the order in which they appeared.
struct Prompt {
    QString title;
    QString text;
    QString okText; // empty for a message
};

class MenusAndCommandsTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The log is a singleton and tests look at its last entry, so entries from an earlier test
        // must not remain.
        MessageMonitorLog::instance().clear();
    }

    void TearDown() override
    {
        // Destroys the window before the base fixture tears down. It also matters for the members:
        // shell is declared before prompts, so left alone it would be destroyed after the vector
        // its hooks write to.
        shell.reset();
        ShellFixture::TearDown();
    }

    // A shell without docks or stream, its prompts recorded and answered with `confirmAnswer`.
    MainShellWindow& makeShell()
    {
        // On a repeated call the new window is fully built before the assignment destroys the old
        // one, so two shells exist for a moment and pointers into the old one dangle afterwards.
        // The hooks go in after construction, so a prompt raised by the constructor would not be
        // recorded.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->promptState->confirmPrompt = [this](const QString& title, const QString& text, const QString& okText) {
            prompts.push_back({title, text, okText});
            return confirmAnswer;
        };
        shell->promptState->infoPrompt = [this](const QString& title, const QString& text) {
            prompts.push_back({title, text, {}});
        };
        return *shell;
    }

    // Matches the title exactly, mnemonic ampersand included, so "File" does not find "&File".
    // Returns null when no title matches. makeShell must have run, since the shell is dereferenced
    // unchecked.
    QMenu* topMenu(const QString& title) const
    {
        for (QAction* action : shell->menuBar()->actions()) {
            if (action->text() == title)
                return action->menu();
        }
        return nullptr;
    }

    // Keeps the order of the menu's actions, skips plain entries and separators, and does not
    // descend into nested menus.
    static QList<QMenu*> subMenus(const QMenu* menu)
    {
        QList<QMenu*> menus;
        for (QAction* action : menu->actions()) {
            if (action->menu())
                menus.append(action->menu());
        }
        return menus;
    }

    // A ladder docked in the shell, optionally armed and floated.
    DomV2Window* dockLadder(bool armed, bool floating)
    {
        auto* dock = new ads::CDockWidget(QStringLiteral("DOM"));
        auto* ladder = new DomV2Window(nullptr, dock);
        testing_support::setLadderArmed(*ladder, armed);
        dock->setWidget(ladder);
        if (floating)
            shell->dockManager->addDockWidgetFloating(dock);
        else
            shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return ladder;
    }

    std::unique_ptr<MainShellWindow> shell;
    std::vector<Prompt> prompts;
    // Read when a confirmation is raised, not when the shell is made, so a test may set it before
    // or after makeShell.
    bool confirmAnswer = true;
};

TEST_F(MenusAndCommandsTest, PresetsMenuHoldsOneFilledSubMenuPerGroupWithEveryRowInCatalogOrder)
{
    makeShell();
    QMenu* presets = topMenu(QStringLiteral("&Presets"));
    ASSERT_NE(presets, nullptr);

    const QList<QMenu*> menus = subMenus(presets);
    const QList<WorkspacePresetGroup>& groups = workspacePresetGroups();
    // Every group holds desks, so no "&Other"; then the user's own layouts.
    ASSERT_EQ(menus.size(), groups.size() + 1);
    // The size check above must stay an ASSERT: it stops the test before an index could run past
    // the end of menus.
    for (int i = 0; i < groups.size(); ++i)
        EXPECT_EQ(menus[i]->title(), groups[i].menuTitle);
    EXPECT_EQ(menus.last()->title(), QStringLiteral("My &Layouts"));

    QHash<QString, QStringList> expected;
    for (const WorkspacePresetInfo& row : openingPresetCatalog()) {
        // Catalog rows in group "trading" belong to the menu whose group id is "zorevav". Without
        // this mapping the expected list looked up under that id would lack those rows. Other
        // groups keep their own id as the key.
        expected[row.group == QLatin1String("trading") ? QStringLiteral("zorevav") : row.group].append(row.title);
        QAction* action = shell->presetActions.value(row.id);
        ASSERT_NE(action, nullptr) << row.id.toStdString();
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->toolTip(), row.description);
        EXPECT_FALSE(action->isChecked());
    }
    // A stray action, or two rows sharing an id, would make these counts differ.
    EXPECT_EQ(shell->presetActions.size(), openingPresetCatalog().size());
    // As the menu shows them: a desk's "&" is no mnemonic.
    const auto titlesOf = [](const QMenu* menu) {
        QStringList titles;
        for (const QAction* action : menu->actions())
            titles << plainMenuText(action->text());
        return titles;
    };
    for (int i = 0; i < groups.size(); ++i) {
        // An id missing from expected yields an empty list, which would equal the titles of an
        // empty menu. This check keeps that pair from passing the comparison below.
        EXPECT_FALSE(menus[i]->actions().isEmpty()) << groups[i].id.toStdString();
        EXPECT_EQ(titlesOf(menus[i]), expected.value(groups[i].id)) << groups[i].id.toStdString();
    }
    EXPECT_EQ(menus.first()->actions().size(), 16) << "the sixteen trading desks fill the Zorevav menu";
}

TEST_F(MenusAndCommandsTest, PresetChecksFollowTheAppliedPresetWhetherChosenFromTheMenuOrApplied)
{
    makeShell();
    // Two different rows, so that applying one after the other has to move the check. The catalog
    // needs at least eight rows for index 7 to exist.
    const QString first = openingPresetCatalog().at(0).id;
    const QString second = openingPresetCatalog().at(7).id;

    shell->presetActions.value(second)->trigger();
    EXPECT_EQ(shell->currentPresetId, second);
    EXPECT_TRUE(shell->presetActions.value(second)->isChecked());

    shell->applyPreset(first);
    // Counting across all actions shows that the check left the second preset when the first was
    // applied, which looking at the first action alone would not.
    int checked = 0;
    for (const QPointer<QAction>& action : std::as_const(shell->presetActions))
        checked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(shell->presetActions.value(first)->isChecked());

    shell->applyPreset(QStringLiteral("no-such-desk"));
    EXPECT_TRUE(shell->presetActions.value(first)->isChecked()) << "an unknown id moves no check";
}

TEST_F(MenusAndCommandsTest, WindowAndFileMenusCarryTheirEntries)
{
    makeShell();
    QMenu* file = topMenu(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    QAction* palette = file->actions().value(0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->text(), QStringLiteral("&Command Palette..."));
    EXPECT_EQ(palette->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    palette->trigger(); // no palette before the wiring: nothing happens

    ASSERT_NE(shell->popToMonitorMenu, nullptr);
    const QList<QAction*> entries = shell->popToMonitorMenu->actions();
    // Guards the fixed indexes 0 to 5 below: the detach entry, a separator, three layouts and
    // another separator.
    ASSERT_GE(entries.size(), 6);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&Detach All Panels"));
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
    EXPECT_EQ(entries[0]->toolTip(), QStringLiteral("Float every open panel, tiled across all connected monitors"));
    EXPECT_TRUE(entries[1]->isSeparator());
    // The three multi-monitor layouts sit between the separators.
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Command Center (Multi-Monitor)"));
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Zorevav Trifecta"));
    EXPECT_EQ(entries[4]->text(), QStringLiteral("Dual: Chart + Flow"));
    EXPECT_TRUE(entries[5]->isSeparator());
    EXPECT_EQ(shell->popToMonitorActions.size(), QGuiApplication::screens().size());
    // One entry per screen follows the six fixed ones, so two screens give 6 + 2 = 8 entries.
    EXPECT_EQ(entries.size(), 6 + shell->popToMonitorActions.size());

    ASSERT_NE(shell->restorePreviousAction, nullptr);
    EXPECT_EQ(shell->restorePreviousAction->text(), QStringLiteral("Restore &Previous Workspace"));
    EXPECT_FALSE(shell->restorePreviousAction->isEnabled()) << "no backup stored";

    ASSERT_NE(shell->connectionsAction, nullptr);
    EXPECT_EQ(shell->connectionsAction->text(), QStringLiteral("&Connections..."));
    EXPECT_EQ(shell->connectionsAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

TEST_F(MenusAndCommandsTest, ScreenChangesRestartOneRebuildOfTheMonitorEntries)
{
    makeShell();
    auto* timer = shell->findChild<QTimer*>(QStringLiteral("monitorRefreshTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 400);
    EXPECT_FALSE(timer->isActive());
    // A QPointer turns null when its action is deleted, which is how the test can tell replaced
    // entries from kept ones even if their number stays the same.
    QList<QPointer<QAction>> before;
    for (QAction* action : std::as_const(shell->popToMonitorActions))
        before.append(action);
    ASSERT_FALSE(before.isEmpty());

    QScreen* screen = QGuiApplication::primaryScreen();
    // Emitted by hand with the existing primary screen, so the timer is started without the set of
    // screens changing.
    emit qGuiApp->screenAdded(screen);
    EXPECT_TRUE(timer->isActive());
    // After 250 ms of the 400 ms interval about 150 ms are left. A remaining time above 300 ms can
    // therefore only come from a restart, and 250 ms is short enough that the first wait has not
    // yet run out.
    QTest::qWait(250);
    emit qGuiApp->primaryScreenChanged(screen);
    EXPECT_GT(timer->remainingTime(), 300) << "the second change restarted the wait";
    EXPECT_TRUE(before.first()) << "nothing rebuilt while changes keep coming";

    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 2000));
    // Objects released with deleteLater live until their DeferredDelete event is delivered.
    // Sending those events here lets the QPointers become null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before.first()) << "the old entries were replaced";
    EXPECT_EQ(shell->popToMonitorActions.size(), QGuiApplication::screens().size());
}

TEST_F(MenusAndCommandsTest, RestorePreviousWorkspaceSaysWhatHappened)
{
    constexpr char kTitle[] = "Restore Previous Workspace";
    enum class Backup { None, Unreadable, Readable };
    // One row is one run against a fresh shell. asksConfirmation and message are independent: a
    // declined restore asks and then stays silent, while a missing backup skips the question and
    // only reports.
    struct Case {
        const char* name;
        Backup backup;
        bool confirm;
        bool asksConfirmation;
        const char* message; // null: no message
        bool restored;
    };
    const std::vector<Case> cases{
        {"no backup", Backup::None, true, false, "There is no previous workspace backup to restore.", false},
        {"unreadable backup", Backup::Unreadable, true, true, "The backup could not be read — nothing was changed.",
         false},
        {"declined", Backup::Readable, false, true, nullptr, false},
        {"restored", Backup::Readable, true, true,
         "Your previous workspace was restored, and the terminal will open on it from now on instead of the fixed "
         "opening duza. Please restart Veltrane Dorizar to see it.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Clearing first keeps a backup or a restored dock state from leaking out of the
            // previous case. The backup must be stored before makeShell, because the entry's
            // enabled state is checked directly after it.
            testing_support::TestSettings settings;
            settings.clear();
            if (c.backup == Backup::Unreadable)
                writeWorkspaceBackup(settings, QString::fromLatin1(kWorkspaceBackupGroup), QByteArray("not a snapshot"), 2, 3);
            if (c.backup == Backup::Readable)
                writeWorkspaceBackup(settings, QString::fromLatin1(kWorkspaceBackupGroup),
                                     serializeWorkspaceSnapshot({{QStringLiteral("shell/dockState"), QByteArray("old")},
                                                                 {QStringLiteral("shell/workspaceVersion"), 2}}),
                                     2, 3);
        }
        // The vector belongs to the fixture and outlives the shells, so prompts of the previous
        // case have to go before the counts below mean anything.
        prompts.clear();
        confirmAnswer = c.confirm;
        makeShell();
        // The entry depends on a backup being present, not on its content: the unreadable one
        // enables it too and is turned down only after the user confirms.
        EXPECT_EQ(shell->restorePreviousAction->isEnabled(), c.backup != Backup::None);
        // A non-empty marker, so that the check below can tell a hash cleared by a restore from
        // one left alone in the other three cases.
        shell->lastWorkspaceHash = QByteArray("saved");

        // A disabled entry cannot be chosen; the command still answers when run by name.
        if (shell->restorePreviousAction->isEnabled())
            shell->restorePreviousAction->trigger();
        else
            shell->restorePreviousWorkspace();
        testing_support::landWorkspaceStore(*shell);

        // Walks the recorded prompts in order. For the unreadable backup the confirmation is at 0
        // and the message at 1, two prompts in all; for the declined one the walk ends at 1 with
        // no message; without a backup the message itself is at 0.
        std::size_t next = 0;
        if (c.asksConfirmation) {
            ASSERT_GT(prompts.size(), next);
            EXPECT_EQ(prompts[next].title, QLatin1String(kTitle));
            EXPECT_EQ(prompts[next].okText, QStringLiteral("RESTORE"));
            EXPECT_TRUE(prompts[next].text.startsWith(QStringLiteral("Restore the workspace layout saved")));
            ++next;
        }
        if (c.message) {
            ASSERT_EQ(prompts.size(), next + 1);
            EXPECT_EQ(prompts[next].title, QLatin1String(kTitle));
            EXPECT_EQ(prompts[next].text, QString::fromUtf8(c.message));
            EXPECT_TRUE(prompts[next].okText.isEmpty());
        } else {
            EXPECT_EQ(prompts.size(), next);
        }
        // The settings were cleared for this case, so "old" can be in shell/dockState only if the
        // backup's value was written back.
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("shell/dockState")).toByteArray() == "old", c.restored);
        EXPECT_EQ(shell->lastWorkspaceHash.isEmpty(), c.restored);
        if (c.restored) {
            // The two keys are the pair serialized into the readable backup, shell/dockState and
            // shell/workspaceVersion.
            EXPECT_TRUE(logged("workspace: restored previous workspace backup (2 keys)"));
        }
    }
}

TEST_F(MenusAndCommandsTest, ToastLevelsLandInTheMessageLogAtTheirLevels)
{
    struct Case {
        int toastLevel;
        int logLevel;
        QString body;
        QString text;
    };
    // Levels 3, 2 and 1 map to error, warn and fill; 0 and values outside that range, here 7 and
    // -1, become info. Title and body are joined by a dash, which is dropped when the body is
    // empty, as in the level 2 row.
    const std::vector<Case> cases{
        {3, MessageError, QStringLiteral("no route"), QStringLiteral("Heads up — no route")},
        {2, MessageWarn, QString(), QStringLiteral("Heads up")},
        {1, MessageFill, QStringLiteral("ES 2 @ 5000"), QStringLiteral("Heads up — ES 2 @ 5000")},
        {0, MessageInfo, QStringLiteral("plain"), QStringLiteral("Heads up — plain")},
        {7, MessageInfo, QStringLiteral("odd"), QStringLiteral("Heads up — odd")},
        {-1, MessageInfo, QStringLiteral("negative"), QStringLiteral("Heads up — negative")},
    };
    makeShell();
    // The newest shell must have become the toast host; the last check of this test relies on it
    // for the toast's parent.
    EXPECT_EQ(ToastManager::instance().hostWidget(), shell.get());
    for (const Case& c : cases) {
        ToastManager::instance().showToast(c.toastLevel, QStringLiteral("Heads up"), c.body);
        const MessageMonitorEntry last = MessageMonitorLog::instance().entries().last();
        EXPECT_EQ(last.level, c.logLevel) << c.toastLevel;
        EXPECT_EQ(last.text, c.text) << c.toastLevel;
    }
    EXPECT_EQ(ToastManager::instance().liveToasts().first()->parentWidget(), shell.get());
}

TEST_F(MenusAndCommandsTest, TheDeckGateOpensOnlyForAnArmedLadderOutsideEveryReplayFilm)
{
    struct Case {
        const char* name;
        // Deferred as a function because the table is built before any shell exists. The loop runs
        // it after makeShell, so it acts on that case's own window.
        std::function<void()> arrange;
        bool open;
    };
    const std::vector<Case> cases{
        {"no ladder", [] {}, false},
        {"unarmed ladder", [this] { dockLadder(false, false); }, false},
        {"armed ladder", [this] { dockLadder(true, false); }, true},
        {"armed ladder in a replay film only",
         [this] {
             dockLadder(false, false);
             auto* film = new GameFilmWindow(shell.get());
             auto* holder = new QWidget(film);
             testing_support::setLadderArmed(*new DomV2Window(nullptr, holder), true);
         },
         false},
        {"armed ladder in a film beside an armed live ladder",
         [this] {
             testing_support::setLadderArmed(*new DomV2Window(nullptr, new GameFilmWindow(shell.get())), true);
             dockLadder(true, false);
         },
         true},
        {"armed ladder floating", [this] { dockLadder(true, true); }, true},
    };
    // The armed state alone must not decide: in the film-only case an armed ladder does sit below
    // the shell, but inside a GameFilmWindow, while the live ladder is unarmed. The next case
    // shows that a film ladder does not block an armed live one, and the last that a floating
    // ladder counts as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShell();
        c.arrange();
        // A marker that must survive when the gate opens: the reason is written only on refusal.
        QString reason = QStringLiteral("stale");
        EXPECT_EQ(deckTradeGate(shell.get(), &reason), c.open);
        EXPECT_EQ(reason, c.open ? QStringLiteral("stale") : QString::fromUtf8(kArmFirst));
        EXPECT_EQ(deckTradeGate(shell.get(), nullptr), c.open) << "the reason is optional";
    }
}

TEST_F(MenusAndCommandsTest, DeckCommandsReportOnTheStatusLineOrAsDeckToasts)
{
    makeShell();
    wireCommandsAndDeck(shell.get());
    MidiDeck* deck = MidiDeck::instance();
    ASSERT_EQ(shell->menuState->midiDeck, deck);
    int runs = 0;
    CommandRegistry::instance()->registerCommand(
        {QStringLiteral("trade.testBuy"), QStringLiteral("Trade: Test buy"), QStringLiteral("Trade"), {},
         [&runs] { ++runs; }});
    // A trade pad with the dead-man held on the active terminal: the shell's gate decides.
    const Qt::ApplicationState stateBefore = QGuiApplication::applicationState();
    testing_support::setApplicationStateForTest(Qt::ApplicationActive);
    // Runs on an early ASSERT return too. The registered command holds a reference to the local
    // runs, and the deck, the registry and the application state outlive the test, so leaving them
    // changed would affect later tests. runs is declared earlier and is thus still alive here.
    const auto cleanUp = qScopeGuard([deck, stateBefore] {
        deck->clearBindings();
        testing_support::setApplicationStateForTest(stateBefore);
        CommandRegistry::instance()->unregisterCommand(QStringLiteral("trade.testBuy"));
    });
    ASSERT_TRUE(deck->bindDeadMan(MidiSignal{MidiSignal::Note, 0, 36}));
    ASSERT_TRUE(deck->bind(MidiSignal{MidiSignal::Note, 0, 40}, QStringLiteral("trade.testBuy")));
    // A press without a release, so the dead-man stays held for the rest of the test. With it held
    // and the application active, the ladder check is what decides the trade pad.
    deck->handlePress(MidiSignal::Note, 0, 36);
    ASSERT_TRUE(deck->deadManHeld());
    const auto pressTradePad = [deck] { deck->handlePress(MidiSignal::Note, 0, 40); };

    pressTradePad();
    EXPECT_EQ(runs, 0);
    // A refusal becomes a warning toast, which the log stores as title, dash, body. A command that
    // ran shows up on the status line instead, as checked after the second press.
    const MessageMonitorEntry refused = MessageMonitorLog::instance().entries().last();
    EXPECT_EQ(refused.level, MessageWarn);
    EXPECT_EQ(refused.text, QStringLiteral("Deck — ✗ trade.testBuy — ") + QString::fromUtf8(kArmFirst));

    DomV2Window* ladder = dockLadder(true, false);
    pressTradePad();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● PAD  trade.testBuy"));

    // Emitted by hand to stand for an unplugged device. The two arguments, name and reason, are
    // joined into the toast's body.
    emit deck->deviceClosed(QStringLiteral("nanoPAD2"), QStringLiteral("device disconnected — deck disarmed"));
    EXPECT_EQ(MessageMonitorLog::instance().entries().last().text,
              QStringLiteral("Deck — nanoPAD2 — device disconnected — deck disarmed"));

    // A gate left behind by a closed window refuses.
    testing_support::setLadderArmed(*ladder, true);
    shell.reset();
    // With the dead-man still held, the refused press below cannot be blamed on a released one; it
    // is the gate without its window that stops the command, so runs stays at 1.
    ASSERT_TRUE(deck->deadManHeld());
    pressTradePad();
    EXPECT_EQ(runs, 1);
}

// Adds direct access to the frecency file, so tests can plant its content and read back what was
// stored without going through the store.
class FrecencyTest : public MenusAndCommandsTest {
protected:
    // A missing file, broken JSON and a top-level array all give an empty object, so callers
    // cannot tell these apart.
    static QJsonObject fileObject()
    {
        QFile file(frecencyFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Replaces the whole file. The QFile closes when the helper returns, so the bytes are on disk
    // for the next reader. A failing ASSERT here leaves only this helper; the calling test goes
    // on.
    static void writeFile(const QByteArray& bytes)
    {
        QFile file(frecencyFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(FrecencyTest, LoadingReadsCountsAndTimesAndLeavesTheStoreEmptyOnABadFile)
{
    struct Case {
        const char* name;
        const char* file; // null: no file
        QHash<QString, FrecencyEntry> expected;
    };
    // Bad values are repaired entry by entry rather than dropped: a missing field reads as 0, and
    // the value 7 in place of an object still yields an entry of {0, 0}. A count of 1e300 becomes
    // the largest uint64_t, -5 and -1e300 become 0, and 12.9 is cut to 12.
    const std::vector<Case> cases{
        {"no file", nullptr, {}},
        {"not JSON", "{\"commands\": ", {}},
        {"not an object", "[1, 2]", {}},
        {"one entry", R"({"version": 1, "commands": {"trade.flattenAll": {"count": 3, "lastUsedMs": 0}}})",
         {{QStringLiteral("trade.flattenAll"), {3, 0}}}},
        {"missing fields and a non-object value",
         R"({"commands": {"a.one": {"lastUsedMs": 1700000000000}, "b.two": 7}})",
         {{QStringLiteral("a.one"), {0, 1700000000000}}, {QStringLiteral("b.two"), {0, 0}}}},
        {"out-of-range numbers saturate", R"({"commands": {"c.big": {"count": 1e300, "lastUsedMs": -1e300},
                                              "c.neg": {"count": -5, "lastUsedMs": 12.9}}})",
         {{QStringLiteral("c.big"), {std::numeric_limits<uint64_t>::max(), 0}},
          {QStringLiteral("c.neg"), {0, 12}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(frecencyFilePath());
        if (c.file)
            writeFile(c.file);
        // Starts with an entry found in none of the files, so a load that merged instead of
        // replacing, or returned early on a bad file without emptying the store, would fail the
        // size check.
        FrecencyStore store{{QStringLiteral("stale.entry"), {9, 9}}};
        loadCommandFrecency(store);
        ASSERT_EQ(store.size(), c.expected.size());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // value() returns a default entry for an absent key, which could pass for an expected
            // {0, 0}; the key's presence is therefore checked first.
            ASSERT_TRUE(store.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(store.value(it.key()).count, it->count);
            EXPECT_EQ(store.value(it.key()).lastUsedMs, it->lastUsedMs);
        }
    }
}

TEST_F(FrecencyTest, EveryExecutedCommandCountsOnceAndReachesTheFile)
{
    QFile::remove(frecencyFilePath());
    // Has to be on disk before the wiring below, which loads it; the count of 3 is the base for
    // the later expectation of 4.
    writeFile(R"({"version": 1, "commands": {"app.old": {"count": 3, "lastUsedMs": 5}}})");
    makeShell();
    wireCommandsAndDeck(shell.get()); // loads the file into the store
    CommandRegistry* registry = CommandRegistry::instance();
    // Both commands are registered without a handler, yet execute is expected to succeed and the
    // use to be counted.
    registry->registerCommand({QStringLiteral("app.old"), QStringLiteral("App: Old"), QStringLiteral("App"), {}, {}});
    registry->registerCommand({QStringLiteral("app.fresh"), QStringLiteral("App: Fresh"), QStringLiteral("App"), {}, {}});

    const QByteArray untouched = [] {
        QFile file(frecencyFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Emits the signal directly, as no registered command would carry an empty id. The file is
    // then compared byte for byte with the copy taken before.
    emit registry->commandExecuted(QString());
    {
        QFile file(frecencyFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), untouched) << "an empty id leaves the file alone";
    }

    // The two clock readings bracket both executions, so the stored time can be checked without
    // knowing it exactly. Millisecond timestamps fit a JSON double without rounding.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(registry->execute(QStringLiteral("app.fresh")));
    ASSERT_TRUE(registry->execute(QStringLiteral("app.old")));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // Forces the counts out to the file; reading it without this could still show the old content.
    flushCommandFrecency();
    const QJsonObject root = fileObject();
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject commands = root.value(QStringLiteral("commands")).toObject();
    const QJsonObject fresh = commands.value(QStringLiteral("app.fresh")).toObject();
    EXPECT_EQ(fresh.value(QStringLiteral("count")).toDouble(), 1.0);
    EXPECT_GE(fresh.value(QStringLiteral("lastUsedMs")).toDouble(), double(before));
    EXPECT_LE(fresh.value(QStringLiteral("lastUsedMs")).toDouble(), double(after));
    EXPECT_EQ(commands.value(QStringLiteral("app.old")).toObject().value(QStringLiteral("count")).toDouble(), 4.0);

    // A second window wires again; a use still counts once.
    MainShellWindow second(nullptr, nullptr, nullptr, true);
    wireCommandsAndDeck(&second);
    ASSERT_TRUE(registry->execute(QStringLiteral("app.fresh")));
    // One use before and one now make 2. If the second window had added its own counting, the last
    // use would count twice and give 3. This reads the store in memory, so no flush is needed.
    EXPECT_EQ(frecencyStore().value(QStringLiteral("app.fresh")).count, 2u);

    // The registry outlives the test, so its two commands are taken out again.
    registry->unregisterCommand(QStringLiteral("app.old"));
    registry->unregisterCommand(QStringLiteral("app.fresh"));
}

TEST_F(MenusAndCommandsTest, CtrlPOpensThePaletteOverTheWindowAndAChosenCommandRuns)
{
    makeShell();
    wireCommandsAndDeck(shell.get());
    ASSERT_NE(shell->menuState->commandPalette, nullptr);
    EXPECT_EQ(shell->menuState->commandPalette->symbolBus(), shell->symbolBus);
    EXPECT_EQ(shell->menuState->commandPalette->parentWidget(), shell.get());
    int runs = 0;
    CommandRegistry::instance()->registerCommand(
        {QStringLiteral("app.paletteProbe"), QStringLiteral("App: Palette probe"), QStringLiteral("App"), {},
         [&runs] { ++runs; }});
    // The palette's expected place is computed from the screen's available area, not from the
    // window, so moving the window must not shift it.
    shell->move(100, 50);
    // Opening the palette has to clear text left from an earlier search; otherwise the list would
    // be filtered and the probe command could be missing.
    shell->menuState->commandPalette->searchField()->setText(QStringLiteral("left over"));

    topMenu(QStringLiteral("&File"))->actions().value(0)->trigger();

    CommandPalette* palette = shell->menuState->commandPalette;
    EXPECT_TRUE(palette->isVisible());
    EXPECT_TRUE(palette->searchField()->text().isEmpty());
    const QRect area = palette->screen()->availableGeometry();
    // For example, an area starting at 0 and 1920 wide with a palette 600 wide gives x = (1920 -
    // 600) / 2 = 660.
    EXPECT_EQ(palette->x(), area.x() + (area.width() - palette->width()) / 2) << "centred across the screen";
    EXPECT_EQ(palette->y(), area.top() + CommandPalette::kTopOffset);
    QStringList ids;
    for (int i = 0; i < palette->resultList()->count(); ++i)
        ids << palette->resultList()->item(i)->data(PaletteIdRole).toString();
    EXPECT_TRUE(ids.contains(QStringLiteral("workspace.applyTemplate")));
    EXPECT_TRUE(ids.contains(QStringLiteral("view.messageMonitor")));

    // ids has one element per list row, so an index in it is also the row number. If the probe
    // were missing, indexOf would give -1, no row would be current and the run count below would
    // fail.
    palette->resultList()->setCurrentRow(int(ids.indexOf(QStringLiteral("app.paletteProbe"))));
    palette->onItemActivated();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(palette->isVisible());
    // The command's handler refers to the local runs, so it must not stay in the registry after
    // this test.
    CommandRegistry::instance()->unregisterCommand(QStringLiteral("app.paletteProbe"));
}

// The palette slot is reached by name as well: the command line's HELP and any by-name caller.
TEST_F(MenusAndCommandsTest, ThePaletteSlotAnswersItsNameAndTheCommandLinesHelp)
{
    makeShell();
    // The slot is looked up by its string name at run time, so renaming it still compiles and
    // shows up only as false here. The direct connection runs it before invokeMethod returns,
    // which lets the visibility be checked at once.
    EXPECT_TRUE(QMetaObject::invokeMethod(shell.get(), "onShowCommandPalette", Qt::DirectConnection))
        << "without a palette the call is taken and does nothing";
    wireCommandsAndDeck(shell.get());
    CommandPalette* palette = shell->menuState->commandPalette;
    ASSERT_NE(palette, nullptr);
    ASSERT_FALSE(palette->isVisible());

    ASSERT_TRUE(QMetaObject::invokeMethod(shell.get(), "onShowCommandPalette", Qt::DirectConnection));
    EXPECT_TRUE(palette->isVisible());
    // Hidden again so that the final visibility check can be met only by the help command.
    palette->hide();

    MnemonicBar bar(shell.get(), nullptr);
    EXPECT_TRUE(bar.interpret(QStringLiteral("help")));
    EXPECT_TRUE(palette->isVisible());
}

} // namespace
} // namespace veltrane
