// The halts table, the headline feed and the market board as the terminal reaches them:
// each Add Panel entry opens its dock, the panel is fed by the backend stand-in over a real
// socket, and a picked ticker goes where the shell sends it.
#include "marketdata/SymbolBus.h"
#include "panels/boards/MarketBoardWindow.h"
#include "panels/news/HaltsWindow.h"
#include "panels/news/NewsFeedWindow.h"
#include "shell/ShellWorkspaceState.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

constexpr int kFeedDocksWaitMs = 60000;

class FeedBoardDocksTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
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

    template <class Window>
    Window* open(const char* entryText)
    {
        QAction* entry = nullptr;
        for (QAction* top : shell->menuBar()->actions()) {
            if (top->menu() && top->text() == QStringLiteral("&Add Panel"))
                entry = testing_support::menuActionAnywhere(top->menu(), QString::fromUtf8(entryText));
        }
        EXPECT_NE(entry, nullptr) << entryText;
        if (!entry)
            return nullptr;
        // The halts table and the feed fetch only while shown, as in the running terminal.
        shell->show();
        entry->trigger();
        return shell->findChild<Window*>();
    }

    qint64 nowMs = 1'790'000'000'000;  // 13 minutes into the hour: the stand-in holds halts
};

TEST_F(FeedBoardDocksTest, HaltsOpenLiveFromTheStandin)
{
    auto* halts = open<HaltsWindow>("Zorevav &Halts (live LUDP / news / regulatory)");
    ASSERT_NE(halts, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !halts->rows().empty(); }, kFeedDocksWaitMs));
    EXPECT_EQ(halts->statusText(), QStringLiteral("LIVE"));
}

TEST_F(FeedBoardDocksTest, TheNewsFeedFillsFromTheStandinAndFollowsTheBus)
{
    auto* feed = open<NewsFeedWindow>("News &Feed (Symbol-tagged wire)");
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->table()->rowCount() > 0; }, kFeedDocksWaitMs));
    EXPECT_EQ(feed->statusText(), QStringLiteral("LIVE"));
    shell->symbolBus->setSymbol(QStringLiteral("NVDA"));
    EXPECT_EQ(feed->workspaceSymbol(), QStringLiteral("NVDA"));
}

TEST_F(FeedBoardDocksTest, TheMarketBoardLoadsAPresetAndAPickBecomesTheBusSymbol)
{
    auto* board = open<MarketBoardWindow>("Market &Board — ticker wall");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(shell->workspaceState->marketBoardWindow, board);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->rows().empty(); }, kFeedDocksWaitMs));
    EXPECT_EQ(board->presetId(), QStringLiteral("us-live"));
    EXPECT_EQ(board->status(), QStringLiteral("LIVE"));
    const QString ticker = board->rows().front().ticker;
    emit board->symbolActivated(ticker);
    EXPECT_EQ(shell->symbolBus->symbol(), ticker);
}

} // namespace
} // namespace veltrane
