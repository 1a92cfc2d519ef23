/*
 * Checks the shell's small helpers and the way its dialogs open. The first tests call free
 * functions and compare their results, changing an environment variable for developer mode. The
 * next group passes saved dock layouts through the chart slot migration and counts the lines it
 * logs. The last group opens dialogs on a real shell window and verifies that no nested event loop
 * runs, that each belongs to the shell, and that closing leads to deletion. That deletion is
 * deferred, so those tests send the pending delete events before they look.
 */
#include "shell/ShellHelpers.h"

#include "brokers/ConnectionsWindow.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuHelpers.h"

#include "DockStateFixture.h"
#include "ShellTestSupport.h"
#include "services/tests/LogTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QAction>
#include <QMenuBar>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "OwnLoopProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::chartClassicLayout;
using testing_support::dockStateXml;
using testing_support::ScopedEnv;

TEST(ShellHelpersTest, BuildStampIsADateAndTimeInTheCompilersFormAndACommit)
{
    // "Dec  6 2026 22:58:01": month abbreviation, day right-aligned in two, year, time.
    static const QRegularExpression form(QStringLiteral(
        "^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]$"));
    const QString stamp = buildStamp();
    EXPECT_TRUE(form.match(stamp).hasMatch()) << stamp.toStdString();
    // A second call has to give the same text, so that two places showing the stamp agree.
    EXPECT_EQ(buildStamp(), stamp);
    // Either exactly twelve lower-case hexadecimal digits or the word unknown; a shorter, longer
    // or upper-case hash fails.
    static const QRegularExpression commit(QStringLiteral("^([0-9a-f]{12}|unknown)$"));
    EXPECT_TRUE(commit.match(buildCommit()).hasMatch()) << buildCommit().toStdString();
}

TEST(ShellHelpersTest, DevModeIsOnWheneverTheVariableIsSet)
{
    // What counts is whether the variable exists, not what it holds: an empty value and "0" both
    // switch the mode on, and nothing but an unset variable leaves it off.
    const struct {
        const char* name;
        std::optional<std::string> value;
        bool on;
    } cases[] = {
        {"unset", std::nullopt, false},
        {"empty", std::string(), true},
        {"zero", std::string("0"), true},
        {"one", std::string("1"), true},
    };
    for (const auto& c : cases) {
        const ScopedEnv dev("VELTRANE_DEV", c.value);
        EXPECT_EQ(devModeFromEnvironment(), c.on) << c.name;
    }
}

TEST(ShellHelpersTest, DevModeIsFixedAtFirstUse)
{
    // Another test in the same process may already have fixed the answer, so this one takes
    // whatever it gets and works against that.
    const bool first = devModeEnabled();
    // Flip the variable against what was read.
    const ScopedEnv dev("VELTRANE_DEV", first ? std::nullopt : std::optional<std::string>(std::string()));
    // Makes sure the flip took effect. If the environment still gave the first answer, the last
    // check would pass without showing that the value is held.
    ASSERT_NE(devModeFromEnvironment(), first);
    EXPECT_EQ(devModeEnabled(), first);
}

TEST(ShellHelpersTest, DockTitleWithSymbol)
{
    // Blanks, tabs and line feeds are cut from the ends of the symbol but kept inside it. When
    // nothing remains, the title stands alone without the separating dot.
    const struct {
        const char* name;
        QString title;
        QString symbol;
        QString expected;
    } cases[] = {
        {"symbol with blanks around", QStringLiteral("Chart"), QStringLiteral(" ES "), QStringLiteral("Chart \u00B7 ES")},
        {"tabs and line feeds", QStringLiteral("Ladder"), QStringLiteral("\tNQZ5\n"), QStringLiteral("Ladder \u00B7 NQZ5")},
        {"blank symbol", QStringLiteral("Chart"), QStringLiteral("   "), QStringLiteral("Chart")},
        {"empty symbol", QStringLiteral("Gamma"), QString(), QStringLiteral("Gamma")},
        {"inner blanks kept", QStringLiteral("Chart"), QStringLiteral("BTC USD"), QStringLiteral("Chart \u00B7 BTC USD")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dockTitleWithSymbol(c.title, c.symbol), c.expected) << c.name;
}

class ChartClassicMigrationTest : public testing_support::ShellFixture {
protected:
    // Counts how often the migration message occurs in the whole log text. The search resumes one
    // character past each hit, since resuming at the hit itself would find the same one for ever.
    static size_t migrationLogLines()
    {
        const std::string text = logText();
        size_t count = 0;
        for (size_t at = text.find(kChartClassicMigratedLog); at != std::string::npos;
             at = text.find(kChartClassicMigratedLog, at + 1))
            ++count;
        return count;
    }
};

TEST_F(ChartClassicMigrationTest, OldSlotAndItsCurrentTabBecomeChartV3WithOneLogLine)
{
    // The old name occurs both as a widget and as the current tab of its area, and both have to
    // change, or the layout would name a tab it does not contain. The splitter sizes must come
    // through as they were.
    const QByteArray migrated = migrateChartClassicSlot(chartClassicLayout());
    EXPECT_FALSE(migrated.contains("chart-canvas-skia-spike"));
    EXPECT_TRUE(migrated.contains("<Widget Name=\"chartCanvasV3\""));
    EXPECT_TRUE(migrated.contains("Current=\"chartCanvasV3\""));
    EXPECT_TRUE(migrated.contains("<Sizes>900 500 </Sizes>"));
    EXPECT_EQ(migrationLogLines(), 1u);
}

TEST_F(ChartClassicMigrationTest, CompressedStateStaysCompressed)
{
    const QByteArray migrated = migrateChartClassicSlot(qCompress(chartClassicLayout(), 9));
    // Compressed data starts with its length and not with the XML header, so this shows that the
    // result was packed again. The next check unpacks it to look for the new name.
    EXPECT_FALSE(migrated.startsWith("<?xml"));
    EXPECT_TRUE(qUncompress(migrated).contains("<Widget Name=\"chartCanvasV3\""));
    EXPECT_EQ(migrationLogLines(), 1u);
}

TEST_F(ChartClassicMigrationTest, StatesWithNothingToMoveComeBackUnchangedAndUnlogged)
{
    // This call logs a line of its own, which is why the lines are counted after it and compared
    // with that number instead of zero.
    const QByteArray migratedOnce = migrateChartClassicSlot(chartClassicLayout());
    const QByteArray withoutOldSlot = dockStateXml({{{QStringLiteral("dom-v2-panel")}, QStringLiteral("dom-v2-panel")}});
    // With both slots present, renaming the old one would leave two widgets called chartCanvasV3,
    // so the state has to stay as it is.
    const QByteArray withBoth = dockStateXml(
        {{{QStringLiteral("chart-canvas-skia-spike"), QStringLiteral("chartCanvasV3")}, QStringLiteral("chartCanvasV3")}});
    const size_t linesBefore = migrationLogLines();
    const struct {
        const char* name;
        QByteArray state;
    } cases[] = {
        {"no old slot", withoutOldSlot},
        {"both slots present", withBoth},
        {"already migrated", migratedOnce},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(migrateChartClassicSlot(c.state), c.state) << c.name;
    EXPECT_EQ(migrationLogLines(), linesBefore);
}

// Adds nothing to the shell fixture. The tests of the other dialogs share it with those of the
// About box.
class AboutDialogTest : public testing_support::ShellFixture {};

// The menu action under `text`, in any menu of the shell's bar; null when none.
QAction* shellMenuAction(MainShellWindow& shell, const QString& text)
{
    // The search goes down through the submenus and the text must match exactly, including the
    // ampersand that marks the shortcut letter. With equal texts the first one found is returned.
    for (QAction* action : shell.menuBar()->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The shell's own dialogs open modal to it without a loop of their own, and go once closed.
TEST_F(AboutDialogTest, TheShellsDialogsOpenWithoutALoopOfTheirOwn)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* dialogClass;
    };
    const Case cases[] = {
        {"symbol switcher", [&] { shell.onShowSymbolSwitcher(); }, "veltrane::SymbolSwitcherDialog"},
        {"workspace templates", [&] { shell.onShowWorkspaceTemplates(); }, "veltrane::WorkspaceTemplatesDialog"},
        {"data sources", [&] { openDataSources(&shell); }, "veltrane::DataSourcesDialog"},
        {"bug report", [&] { shell.openBugReport(); }, "veltrane::BugReportDialog"},
        {"study plug-ins",
         [&] {
             // A failed assertion leaves just this lambda. The loop below then finds no dialog,
             // reports that too and goes on with the next case.
             QAction* manage = shellMenuAction(shell, QStringLiteral("&Manage Plugins..."));
             ASSERT_NE(manage, nullptr);
             manage->trigger();
         },
         "veltrane::StudyPluginsDialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A guarded pointer, so that after the close it can tell whether the dialog was deleted
        // without touching freed memory.
        QPointer<QWidget> shown;
        EXPECT_FALSE(testing_support::ranItsOwnLoop([&] {
            c.open();
            shown = QApplication::activeModalWidget();
        }));
        auto* dialog = qobject_cast<QDialog*>(shown.data());
        if (!dialog) {
            ADD_FAILURE() << "the dialog is up once asked";
            continue;
        }
        // The class name includes the namespace and is that of the object itself, so a different
        // dialog opened by mistake is caught here.
        EXPECT_STREQ(dialog->metaObject()->className(), c.dialogClass);
        EXPECT_EQ(dialog->parentWidget(), &shell);
        dialog->reject();
        // Closing only schedules the deletion. No event loop runs between here and the check, so
        // the pending deletes are sent by hand; the null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "closed, the dialog is deleted";
    }
}

// Connections opens once the broker settings are read, served by the loop that was already
// running, and goes once closed.
TEST_F(AboutDialogTest, ConnectionsOpensWithoutALoopOfItsOwn)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    // The loop level is the number of event loops nested on this thread. A dialog running its own
    // would raise it by one while the dialog is up.
    const int level = QThread::currentThread()->loopLevel();
    int levelAtDialog = -1;
    QPointer<ConnectionsWindow> shown;
    QTimer watch;
    watch.setInterval(5);
    // The timer fires inside whichever loop is running, so the level it reads is the one the
    // dialog is served by. Once a level is recorded, further timeouts return at once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = shell.findChild<ConnectionsWindow*>();
        if (!dialog || !dialog->isVisible() || levelAtDialog >= 0)
            return;
        levelAtDialog = QThread::currentThread()->loopLevel();
        shown = dialog;
        // Closing from the timer also ends a nested loop, if there were one, so that mistake would
        // show as a wrong level and not as a test that hangs.
        dialog->reject();
    });
    watch.start();
    // The dialog is not up yet when this returns; the wait below keeps events going until the
    // timer has seen it.
    shell.showConnectionsDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return levelAtDialog >= 0; }));
    watch.stop();
    EXPECT_EQ(levelAtDialog, level) << "Connections ran a loop of its own";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "closed, the dialog is deleted";
}

TEST_F(AboutDialogTest, ShowsVersionBuildAndStyleModallyOverTheShell)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    QString title;
    QString text;
    QString styleSheet;
    QWidget* parent = nullptr;
    bool modal = false;
    int buttons = 0;
    // Opened without a loop of its own: the box is up once onAbout returns.
    EXPECT_FALSE(testing_support::ranItsOwnLoop([&] { shell.onAbout(); }));
    QPointer<QWidget> shown = QApplication::activeModalWidget();
    // Called on the spot, so that a return leaves this block alone and the checks after it still
    // run, then against the initial values.
    [&] {
        QWidget* active = shown.data();
        auto* box = qobject_cast<QMessageBox*>(active);
        if (!box) {
            ADD_FAILURE() << "no About box is showing";
            if (active)
                active->close();
            return;
        }
        // The values are copied while the box lives, because the click on Ok closes it and the
        // pending delete then removes it. The click therefore comes last.
        title = box->windowTitle();
        text = box->text();
        styleSheet = box->styleSheet();
        parent = box->parentWidget();
        modal = box->isModal();
        buttons = int(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    }();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "closed, the box is deleted";

    EXPECT_EQ(title, QStringLiteral("About Veltrane Dorizar"));
    EXPECT_EQ(parent, &shell);
    EXPECT_TRUE(modal);
    EXPECT_EQ(buttons, 1);
    // Compared character by character, so a change of a colour or even of a blank in the box's
    // style has to be made here as well.
    EXPECT_EQ(styleSheet,
              QStringLiteral("QMessageBox { background-color: #0a0a0c; }QMessageBox QLabel { color: #f0f0f0; "
                             "background: transparent; }QPushButton { background-color: #14141a; color: #f0f0f0; "
                             "border: 1px solid #1a1a1e; padding: 4px 18px; }QPushButton:hover { border-color: "
                             "#ff6b35; color: #ff6b35; }"));
    // The pieces have to appear in this order, but the markup between them is free. The build line
    // is put together from the same two helpers the first test checks, so it holds for any build.
    const QStringList inOrder = {
        QStringLiteral(">Veltrane Dorizar</h2>"),
        QStringLiteral(">One terminal for futures, stocks, options and crypto.</p>"),
        QStringLiteral("<td>Version</td><td>&nbsp;1.10.241</td>"),
        QStringLiteral("<td>Build</td><td>&nbsp;") + buildStamp() + QStringLiteral(" (") + buildCommit()
            + QStringLiteral(")</td>"),
        QStringLiteral(">Native charting, footprint and market profile, a depth-of-market ladder with the live "
                       "liquidity heatmap, and per-minute dealer gamma on the same chart as the flow.</p>"),
        QStringLiteral(">Company research built from the filings &mdash; as-filed financials, corporate structure, "
                       "institutional ownership and insider activity. An options workspace with per-strike Greeks "
                       "and the vol surface, a macro board, the screener, session replay and the trade journal.</p>"),
        QStringLiteral(">One terminal, one data spine.</p>"),
    };
    // Each search starts where the previous piece ended, so a piece that comes too early counts as
    // missing.
    qsizetype from = 0;
    for (const QString& piece : inOrder) {
        const qsizetype at = text.indexOf(piece, from);
        // A missing piece gives -1, which is below the starting point. The start then stays where
        // it was, and the remaining pieces are still checked.
        EXPECT_GE(at, from) << piece.toStdString();
        if (at >= 0)
            from = at + piece.size();
    }
}

} // namespace
} // namespace veltrane
