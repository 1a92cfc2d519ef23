/*
 * Checks that services outliving the main window stay correct while it lives and after it goes.
 * Both tests build a shell with its start-up skipped, then look at process-wide singletons that
 * the shell feeds: one reads the fills feed before and after the shell is destroyed, the other
 * moves the symbol bus and closes the window.
 */
#include "shell/MainShellWindow.h"

#include "journal/TradeStore.h"
#include "localfeed/LocalDataServer.h"
#include "marketdata/SymbolBus.h"
#include "services/DiscordPresence.h"

#include "ShellTestSupport.h"

#include <QCloseEvent>

#include <memory>

namespace veltrane {
namespace {

using ShellServiceHooksTest = testing_support::ShellFixture;

TEST_F(ShellServiceHooksTest, FillsFeedAnswersHonestlyAndOutlivesTheWindowSafely)
{
    // The store is shared by the whole process, so fills of an earlier test would spoil the count
    // of 0.
    TradeStore::instance().clearTradesForTests();
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    const LocalDataServer::FeedEntry* fills = LocalDataServer::instance().feed(QStringLiteral("fills"));
    ASSERT_NE(fills, nullptr);
    EXPECT_EQ(fills->staleAfterMs, 0);
    LocalFeedResult result = fills->provider();
    EXPECT_TRUE(result.available) << "a day without fills is an empty day, not a missing feed";
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.data.isArray());

    shell.reset();
    // The feed stays registered without its window, so the provider must answer with a reason
    // instead of reaching into the destroyed shell.
    result = LocalDataServer::instance().feed(QStringLiteral("fills"))->provider();
    EXPECT_FALSE(result.available);
    EXPECT_EQ(result.reason, QStringLiteral("the terminal is closing"));
}

TEST_F(ShellServiceHooksTest, PresenceFollowsTheBusAndClearsOnClose)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    shell.symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(DiscordPresence::instance().activeSymbol(), QStringLiteral("NQ"));
    EXPECT_FALSE(DiscordPresence::instance().isConnected());

    // A close event starts out accepted, so the check below fails only if a handler ignored it.
    QCloseEvent close;
    QCoreApplication::sendEvent(&shell, &close);
    EXPECT_TRUE(close.isAccepted()) << "the shell never refuses to close";
    EXPECT_TRUE(DiscordPresence::instance().isStopped());
}

} // namespace
} // namespace veltrane
