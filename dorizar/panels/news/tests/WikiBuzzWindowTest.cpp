// The attention panel against the backend stand-in: what it keeps when its symbol moves on
// while an answer for the last one is still on its way.
#include "panels/news/WikiBuzzWindow.h"

#include "marketdata/PanelDataFetcher.h"

#include "NewsTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const QString kWikiBuzzRoute = QStringLiteral("/api/panels/wiki-buzz");

class WikiBuzzWindowTest : public testing_support::StandinPanelFixture {};

TEST_F(WikiBuzzWindowTest, AReplyForAnEarlierSymbolNeverLandsUnderAFuture)
{
    WikiBuzzWindow panel(nullptr);
    QSignalSpy arrived(panel.findChild<PanelDataFetcher*>(), &PanelDataFetcher::fetched);
    backend->queueReply(kWikiBuzzRoute,
                        standin::HttpReply{200, {{"Content-Type", "application/json"}},
                                           R"({"article":"Apple Inc.","latest":900,"baseline":300,"ratio":3,
                                               "series":[{"views":300},{"views":900}]})",
                                           300});
    panel.setSymbol(QStringLiteral("AAPL"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->recorder().requests(kWikiBuzzRoute).isEmpty(); }, 5000));
    panel.setSymbol(QStringLiteral("ESZ5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 1; }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(panel.hasData());
    EXPECT_TRUE(panel.views().empty());
}

} // namespace
} // namespace veltrane
