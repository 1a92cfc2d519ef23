// The watchlist and the market clock as the shell opens them, quoting and polling the
// backend stand-in over a real socket.
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"
#include "engine/EngineHandle.h"

#include "engine/EngineHandle.h"

#include "engine/EngineHandle.h"
#include "shell/ShellPanelState.h"

#include "panels/boards/MarketClockWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "StandinShellFixture.h"

#include <QSettings>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

constexpr int kTradingStandinWaitMs = 60000;

// 2024-07-02 14:00 UTC, a Tuesday at 10:00 in New York: the stand-in's session is open.
constexpr qint64 kRegularSessionMs = 1'719'928'800'000;

class TradingPanelsStandinTest : public testing_support::StandinShellFixture {
protected:
    void SetUp() override
    {
        standinClock = [] { return kRegularSessionMs; };
        StandinShellFixture::SetUp();
    }
};

TEST_F(TradingPanelsStandinTest, TheWatchlistPanelQuotesItsListFromTheStandin)
{
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list_names"), QStringList{QStringLiteral("Main")});
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/active_list"), QStringLiteral("Main"));
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Main"), QStringList{"es", "AAPL"});
    shell->onAddWatchlistPanel();
    WatchlistWindow* watchlist = shell->tradeDockState->watchlistWindow;
    ASSERT_NE(watchlist, nullptr);
    EXPECT_EQ(watchlist->symbols(), (QStringList{QStringLiteral("ES"), QStringLiteral("AAPL")}));
    ASSERT_TRUE(QTest::qWaitFor([watchlist] { return watchlist->model()->row(1).last > 0; }, kTradingStandinWaitMs))
        << watchlist->statusText().toStdString();
    EXPECT_TRUE(watchlist->model()->row(0).hasQuote);
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/batch-quote")).first().queryItem("symbols"),
              QStringLiteral("ES,AAPL"));
}

TEST_F(TradingPanelsStandinTest, TheMarketClockPanelShowsTheStandinsSession)
{
    shell->onAddMarketClockPanel();
    MarketClockWindow* clock = shell->panelState->marketClockWindow;
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([clock] { return clock->hasState(); }, kTradingStandinWaitMs))
        << clock->errorText().toStdString();
    EXPECT_EQ(clock->state(), QStringLiteral("open"));
    EXPECT_EQ(clock->statusWord(), QStringLiteral("LIVE"));
}

} // namespace
} // namespace veltrane
