/*
 * Triggers the actions of the shell's Broker menu and checks the outcome through the status line,
 * the log and a hook that takes the place of running modal boxes. The fixture's own menu is made
 * while the shell has no session, and tests of that state read it from the shell's menu bar. Tests
 * that need a session assign shell->rithmicSession first and then call buildBrokerMenu on a local
 * bar, because the entries settle whether they have a session when they are made. Such a session
 * has no handle, so requests are refused and the tests check the wording of the refusal.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"

#include "brokers/BackfillWindow.h"
#include "brokers/RithmicSession.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <iterator>

namespace veltrane {
namespace {

class BrokerMenuTest : public testing_support::SkippedStartupShellFixture {
protected:
    // Matches the title with its mnemonic ampersand, since QAction::text() keeps it. The result is
    // null when the shell's menu widget is not a QMenuBar or when no menu has that title.
    QMenu* brokerMenu() const
    {
        auto* bar = qobject_cast<QMenuBar*>(shell->menuWidget());
        if (!bar)
            return nullptr;
        for (QAction* action : bar->actions()) {
            if (action->text() == QStringLiteral("&Broker"))
                return action->menu();
        }
        return nullptr;
    }

    // Needs brokerMenu() to be non-null, as its result is used directly. Null means no entry has
    // exactly this text, ampersands and trailing dots included.
    QAction* entry(const QString& text) const
    {
        for (QAction* action : brokerMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    QString status() const { return shell->statusBar()->currentMessage(); }
};

// The Rithmic entries stay hidden, and without a session at build time they are disabled.
TEST_F(BrokerMenuTest, EntriesComeInMenuOrderWithTheirTooltipsAndOnlyConnectionsShows)
{
    ASSERT_NE(brokerMenu(), nullptr);
    // Row position is part of the check: rows 0 to 4 are the reconnect entries, 5 the backfill
    // window, 6 the separator (null text) and 7 the connections dialog.
    const struct {
        const char* text;
        const char* tip;
    } expected[] = {
        {"&Reconnect Session",
         "Force a fresh broker reconnect attempt — use after the session has reached a terminal disconnected state."},
        {"Reconnect &Account Data",
         "Force a fresh reconnect of the account/positions/P&L data channel — use after the account data feed has "
         "reached a terminal disconnected state."},
        {"Reconnect &Market Data",
         "Force a fresh reconnect of the real-time market data channel — use after the market data feed has reached "
         "a terminal disconnected state."},
        {"Reconnect &Historical Data",
         "Force a fresh reconnect of the historical bar/tick replay channel — use after the historical data feed has "
         "reached a terminal disconnected state."},
        {"Reconnect &All Channels",
         "Force a fresh reconnect of all four broker channels at once — order, account data, market data, and "
         "historical data."},
        {"Request Historical &Bars...",
         "Open the historical-bar backfill dialog — request replayed bars from the broker's historical data channel "
         "by symbol + bar type."},
        {nullptr, nullptr},
        {"&Connections...",
         "Open the Broker Connections dialog — edit credentials, plant URLs, account routing, session schedule, and "
         "recovery tunables."},
    };
    const QList<QAction*> actions = brokerMenu()->actions();
    // Fatal on purpose: the loop indexes expected with positions from the menu, so a longer menu
    // would read past the table.
    ASSERT_EQ(actions.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        if (!expected[i].text) {
            EXPECT_TRUE(action->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(action->text(), QString::fromUtf8(expected[i].text)) << i;
        // The tips hold an em dash, so the literals must be decoded as UTF-8; Latin-1 would turn
        // it into other characters and the comparison would fail.
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(expected[i].tip)) << expected[i].text;
        // The reconnect entries stay hidden while the Rithmic integration is off; the backfill
        // window and the dialog are always there.
        EXPECT_EQ(action->isVisible(), i >= 5) << expected[i].text;
    }
    // Compares pointers, not texts: the action the shell keeps must be the very one in the menu,
    // not a second one with the same title.
    EXPECT_EQ(actions.last(), shell->connectionsAction.data());
    EXPECT_EQ(actions.last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

// Entries made without a session stay off even when one turns up later.
TEST_F(BrokerMenuTest, EntriesMadeWithoutASessionIgnoreOneThatArrivesLater)
{
    shell->rithmicSession = new RithmicSession(RithmicSessionConfig{}, nullptr, shell.get());
    int boxes = 0;
    shell->promptState->runModalBox = [&boxes](QWidget* box) {
        // Counted so that a box opened by a reconnect entry is noticed. deleteLater() keeps the
        // box alive until the event loop runs, so the code that called the hook can still use it
        // after the hook returns.
        ++boxes;
        box->deleteLater();
    };
    const QList<QAction*> actions = brokerMenu()->actions();
    // Stops before index 5, the backfill entry, which opens its window even without a session and
    // would raise the box count. trigger() on a disabled action has no effect, which is what the
    // three checks below rely on.
    for (int i = 0; i < 5; ++i)
        actions.at(i)->trigger();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(logged("RithmicSession"));
}

TEST_F(BrokerMenuTest, ReconnectEntriesDoNothingWithoutASession)
{
    ASSERT_EQ(shell->rithmicSession, nullptr);
    for (const char* text : {"&Reconnect Session", "Reconnect &Account Data", "Reconnect &Market Data",
                             "Reconnect &Historical Data", "Reconnect &All Channels"}) {
        QAction* action = entry(QString::fromLatin1(text));
        ASSERT_NE(action, nullptr) << text;
        action->trigger();
        EXPECT_TRUE(status().isEmpty()) << text;
    }
    // With a session the Reconnect All entry writes a line with this prefix, so its absence shows
    // that the handler did not get as far as asking the channels.
    EXPECT_FALSE(logged("RithmicSession reconnectAll"));
}

// A session without a handle refuses every channel: the status line counts the accepted
// ones and the warning carries the session's reason.
TEST_F(BrokerMenuTest, ReconnectAllCountsAcceptedChannelsAndWarnsWithTheReason)
{
    // The entries work only with a session that exists when the menu is made.
    shell->rithmicSession = new RithmicSession(RithmicSessionConfig{}, nullptr, shell.get());
    QMenuBar bar;
    // The local bar holds nothing else, so its first action is the Broker menu; the shell's own
    // menu keeps its entries made without a session.
    buildBrokerMenu(shell.get(), bar);
    QAction* all = bar.actions().first()->menu()->actions().at(4);
    ASSERT_EQ(all->text(), QStringLiteral("Reconnect &All Channels"));
    all->trigger();
    EXPECT_EQ(status(), QStringLiteral("Broker reconnect requested on 0/4 channels"));
    EXPECT_TRUE(logged("RithmicSession reconnectAll: 0/4 channels queued -- Broker session offline")) << logText();
}

// The backfill window runs modally over the shell's session, and a request the session
// cannot send says why in the window and the log.
TEST_F(BrokerMenuTest, HistoricalBarsRunsTheBackfillWindowOverTheShellsSession)
{
    shell->rithmicSession = new RithmicSession(RithmicSessionConfig{}, nullptr, shell.get());
    QMenuBar bar;
    buildBrokerMenu(shell.get(), bar);
    // QPointer turns null if a window is deleted, so the list never holds a dangling pointer and
    // owns nothing.
    QList<QPointer<BackfillWindow>> shown;
    // The hook only records the window and returns at once, so trigger() comes back with the
    // window still open for the test to drive. A box of another class is stored as null by
    // qobject_cast and caught by the null check below.
    shell->promptState->runModalBox = [&shown](QWidget* box) { shown.append(qobject_cast<BackfillWindow*>(box)); };
    QAction* bars = bar.actions().first()->menu()->actions().at(5);
    ASSERT_EQ(bars->text(), QStringLiteral("Request Historical &Bars..."));
    bars->trigger();
    ASSERT_EQ(shown.size(), 1);
    BackfillWindow* window = shown.first();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), shell.get());
    // With this attribute close() also deletes the window, which is how the last line of the test
    // disposes of it.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    window->symbolEdit->setText(QStringLiteral("esm6"));
    window->onRequestBars();
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Request failed: Broker session offline"));
    EXPECT_EQ(window->eventLog->toPlainText(), QString::fromUtf8("REQUEST FAILED — Broker session offline"));
    EXPECT_TRUE(logged("BackfillWindow historyRequestBars failed -- Broker session offline")) << logText();
    window->close();
}

// Without a session (always, in this system) the window still opens and says why it cannot ask.
TEST_F(BrokerMenuTest, HistoricalBarsOpensTheBackfillWindowWithoutASession)
{
    ASSERT_EQ(shell->rithmicSession, nullptr);
    QList<QPointer<BackfillWindow>> shown;
    shell->promptState->runModalBox = [&shown](QWidget* box) { shown.append(qobject_cast<BackfillWindow*>(box)); };
    QAction* bars = entry(QStringLiteral("Request Historical &Bars..."));
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->isVisible());
    // Fatal because a disabled entry would ignore trigger() and leave the list of shown windows
    // empty.
    ASSERT_TRUE(bars->isEnabled());
    bars->trigger();
    ASSERT_EQ(shown.size(), 1);
    ASSERT_NE(shown.first(), nullptr);
    shown.first()->symbolEdit->setText(QStringLiteral("ESM6"));
    shown.first()->onRequestBars();
    EXPECT_EQ(shown.first()->statusLabel->text(), QStringLiteral("No broker session configured"));
    // A missing session is reported on the label alone; a session that refuses the request also
    // adds a line to the event log, as the test before this one checks.
    EXPECT_TRUE(shown.first()->eventLog->toPlainText().isEmpty());
    shown.first()->close();
}

} // namespace
} // namespace veltrane
