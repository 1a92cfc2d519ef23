#include "shell/MainShellWindow.h"

#include "brokers/RithmicSession.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class BrokerMenuTest : public testing_support::SkippedStartupShellFixture {
protected:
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

TEST_F(BrokerMenuTest, EntriesComeInMenuOrder)
{
    ASSERT_NE(brokerMenu(), nullptr);
    QStringList texts;
    for (QAction* action : brokerMenu()->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Connections..."), QStringLiteral("&Reconnect Session"),
                                  QStringLiteral("Reconnect &Account Data"), QStringLiteral("Reconnect &Market Data"),
                                  QStringLiteral("Reconnect &Historical Data"),
                                  QStringLiteral("Reconnect &All Channels"),
                                  QStringLiteral("Request Historical &Bars...")}));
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
    EXPECT_FALSE(logged("RithmicSession reconnectAll"));
}

// A session without a handle refuses every channel: the status line counts the accepted
// ones and the warning carries the session's reason.
TEST_F(BrokerMenuTest, ReconnectAllCountsAcceptedChannelsAndWarnsWithTheReason)
{
    auto* session = new RithmicSession(RithmicSessionConfig{}, nullptr, shell.get());
    shell->rithmicSession = session;
    QAction* all = entry(QStringLiteral("Reconnect &All Channels"));
    ASSERT_NE(all, nullptr);
    all->trigger();
    EXPECT_EQ(status(), QStringLiteral("Broker reconnect requested on 0/4 channels"));
    EXPECT_TRUE(logged("RithmicSession reconnectAll: 0/4 channels queued -- Broker session offline")) << logText();
}

TEST_F(BrokerMenuTest, HistoricalBarsSaysNoSessionIsConfigured)
{
    QAction* bars = entry(QStringLiteral("Request Historical &Bars..."));
    ASSERT_NE(bars, nullptr);
    bars->trigger();
    EXPECT_EQ(status(), QStringLiteral("No broker session configured"));
}

} // namespace
} // namespace veltrane
