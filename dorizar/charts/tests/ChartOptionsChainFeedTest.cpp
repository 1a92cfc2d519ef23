/*
 * Checks the conditions that decide whether a chart needs an options chain: the study's type id, a
 * visible option study in the list, and a running refresh timer. The checks call the class
 * directly, with no canvas and no fetch.
 */
#include "charts/ChartOptionsChain.h"

#include "studies/ChartStudyList.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ChartOptionsChainFeed, OnlyTheOptionStudiesReadAChain)
{
    struct Case {
        const char* typeId;
        bool feeds;
    };
    for (const Case& c : {Case{"greeks", true}, Case{"payoff", true}, Case{"deltacone", true},
                          Case{"vegacone", true}, Case{"cone", false}, Case{"sma", false}, Case{"", false}}) {
        EXPECT_EQ(ChartOptionsChain::feedsStudy(QString::fromLatin1(c.typeId)), c.feeds) << c.typeId;
    }
}

TEST(ChartOptionsChainFeed, OnlyAVisibleOptionStudyWantsTheChain)
{
    EXPECT_FALSE(ChartOptionsChain::wantedBy(nullptr)) << "no list, no studies";
    ChartStudyList list;
    ASSERT_NE(list.add(QStringLiteral("sma")), 0u);
    EXPECT_FALSE(ChartOptionsChain::wantedBy(&list));
    const quint64 payoff = list.add(QStringLiteral("payoff"));
    ASSERT_NE(payoff, 0u);
    EXPECT_TRUE(ChartOptionsChain::wantedBy(&list));
    // The study stays in the list with its flag off, so the next check shows that visibility
    // counts and not mere presence. Removing it afterwards covers the other way to end the need.
    list.entry(payoff)->visible = false;
    EXPECT_FALSE(ChartOptionsChain::wantedBy(&list)) << "a hidden option study fetches nothing";
    list.remove(payoff);
    EXPECT_FALSE(ChartOptionsChain::wantedBy(&list));
}

TEST(ChartOptionsChainFeed, TheRefreshRunsOnlyWhileItsTimerDoes)
{
    ChartOptionsChain chain;
    EXPECT_FALSE(chain.refreshActive()) << "not wired yet";
    QTimer timer;
    timer.setInterval(60000);
    chain.timer = &timer;
    // An attached timer is not enough; the answer follows start() and stop().
    EXPECT_FALSE(chain.refreshActive());
    timer.start();
    EXPECT_TRUE(chain.refreshActive());
    timer.stop();
    EXPECT_FALSE(chain.refreshActive());
}

} // namespace
} // namespace veltrane
