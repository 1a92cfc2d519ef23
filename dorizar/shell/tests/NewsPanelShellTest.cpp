// The news panel as the terminal reaches it: Add Panel ▸ Workflow opens its dock, the
// headlines come from the backend stand-in over a real socket at once and on every
// 30-second feed poll, and an unreadable answer keeps what the panel shows.
#include "marketdata/SymbolBus.h"
#include "panels/framework/NewsPanelWindow.h"
#include "shell/NewsPanelDock.h"
#include "shell/ShellContextState.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"

#include "BackendStandin.h"
#include "NewsReplies.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <DockWidget.h>

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// This is an upper bound, not a delay: qWaitFor returns as soon as its condition holds, so only a
// failing test waits the full 60 seconds.
constexpr int kNewsShellWaitMs = 60000;

class NewsPanelShellTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        standin::StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        ASSERT_TRUE(startStandin(options));
        SkippedStartupShellFixture::SetUp();
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        stopStandin();
    }

    QAction* addPanelEntry() const
    {
        // The top-level menu is matched by its text with the mnemonic ampersand. A missing menu
        // gives nullptr, which the caller asserts against before it triggers the entry.
        for (QAction* top : shell->menuBar()->actions()) {
            if (top->menu() && top->text() == QStringLiteral("&Add Panel"))
                return testing_support::menuActionAnywhere(top->menu(), QStringLiteral("News &Headlines (importance + symbol filters)"));
        }
        return nullptr;
    }

    int headlineAnswers() const { return int(backend->recorder().requests(QStringLiteral("/api/news")).size()); }

    QString topHeadline() const
    {
        // Column 4 holds the headline text, and row 0 is the newest.
        const QAbstractItemModel* rows = shell->contextState->newsPanelWindow->tableView()->model();
        return rows->index(0, 4).data().toString();
    }

    // Waits until the shell has taken `count` answers in all.
    bool answered(int count) const
    {
        // The count is a running total for the shell, not the number since the last call, so a
        // test asks for 1, then 2, then 3.
        return QTest::qWaitFor([&] { return shell->contextState->headlinesReplies >= count; }, kNewsShellWaitMs);
    }

    qint64 nowMs = 1'790'000'000'000;
};

TEST_F(NewsPanelShellTest, AddPanelOpensTheDockAndTheStandinsHeadlinesFillIt)
{
    QAction* entry = addPanelEntry();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(shell->contextState->newsPanelWindow);
    // The dock is registered under the key "headlines", while its object name is "news-panel".
    // Saved workspaces and the lookups here use the key.
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("headlines"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("news-panel"));
    EXPECT_EQ(dock->widget(), shell->contextState->newsPanelWindow.data());
    EXPECT_FALSE(dock->isClosed());

    ASSERT_TRUE(answered(1));
    const QTableView* table = shell->contextState->newsPanelWindow->tableView();
    EXPECT_EQ(table->model()->rowCount(), standin::kNewsHeadlineCount);
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_TRUE(shell->contextState->newsPanelWindow->detailPane()->toPlainText().startsWith(topHeadline()));

    // The active-symbol filter follows the shell's symbol bus: a symbol some headline names.
    QString named;
    // Column 3 is a comma-separated list of symbols. The loop stops at the first row that has one
    // and takes its first entry, so "ES, NQ" gives "ES".
    for (int row = 0; row < table->model()->rowCount() && named.isEmpty(); ++row)
        named = table->model()->index(row, 3).data().toString().split(',', Qt::SkipEmptyParts).value(0).trimmed();
    ASSERT_FALSE(named.isEmpty()) << "no headline names a symbol";
    shell->symbolBus->setSymbol(named);
    QPushButton* activeOnly = nullptr;
    for (QPushButton* button : shell->contextState->newsPanelWindow->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Active sym only"))
            activeOnly = button;
    }
    ASSERT_NE(activeOnly, nullptr);
    activeOnly->click();
    // The symbol came from a shown row, so at least one must remain; staying under the full count
    // proves that the filter dropped something.
    const int tagged = table->model()->rowCount();
    EXPECT_GT(tagged, 0);
    EXPECT_LT(tagged, standin::kNewsHeadlineCount);
    for (int row = 0; row < tagged; ++row)
        EXPECT_TRUE(table->model()->index(row, 3).data().toString().split(',').contains(named)) << row;

    // Asked again, the same dock comes forward.
    entry->trigger();
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("headlines")), dock);
}

// The saved workspace's key and a call of the slot by name find the dock's own object.
TEST_F(NewsPanelShellTest, TheWorkspaceKeyAndTheSlotNameReachTheNewsDock)
{
    shell->restorePanel(QStringLiteral("headlines"));
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("headlines"));
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(shell->contextState->newsPanelWindow);
    EXPECT_EQ(dock->widget(), shell->contextState->newsPanelWindow.data());

    // Closing keeps the dock registered, so the slot called by name must reopen that same object
    // instead of building a second one.
    dock->closeDockWidget();
    ASSERT_TRUE(dock->isClosed());
    EXPECT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), "onAddHeadlinesPanel"));
    EXPECT_FALSE(dock->isClosed()) << "the closed dock comes back";
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("headlines")), dock);
}

TEST_F(NewsPanelShellTest, TheFeedPollBringsNewHeadlinesAndAnUnreadableAnswerKeepsThem)
{
    shell->newsPanelDock->onAddHeadlinesPanel();
    ASSERT_TRUE(answered(1));
    const QString first = topHeadline();

    // Jumps to the moment the next headline is due. The default seed is right here because SetUp
    // changes only the clock in the options.
    nowMs = standin::nextNewsMs(standin::StandinOptions{}.seed, nowMs);
    shell->pollMarketNarration();
    ASSERT_TRUE(answered(2));
    // Two requests in all: one from opening the panel and one from the poll.
    EXPECT_EQ(headlineAnswers(), 2);
    EXPECT_EQ(shell->contextState->newsPanelWindow->tableView()->model()->rowCount(), standin::kNewsHeadlineCount);
    // The one being read stays selected as the new one arrives on top.
    EXPECT_EQ(shell->contextState->newsPanelWindow->tableView()->model()->index(1, 4).data().toString(), first);
    EXPECT_EQ(shell->contextState->newsPanelWindow->tableView()->currentIndex().row(), 1);

    standin::HttpReply broken;
    broken.body = QByteArrayLiteral("<html>maintenance</html>");
    // The queued reply is served to the next request in place of the usual headlines. The shell
    // counts it as a reply although it can't be read, which is what lets answered(3) end the wait.
    backend->queueReply(QStringLiteral("/api/news"), broken);
    shell->pollMarketNarration();
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(shell->contextState->newsPanelWindow->tableView()->model()->rowCount(), standin::kNewsHeadlineCount);
    EXPECT_EQ(shell->contextState->newsPanelWindow->tableView()->model()->index(1, 4).data().toString(), first);
}

} // namespace
} // namespace veltrane
