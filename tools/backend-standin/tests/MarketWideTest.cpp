// A market-wide route (one that answers without a symbol) answers the same whatever symbol it is
// sent; a route about a symbol answers each symbol its own. Every GET route of the stand-in.
#include "StandinTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane::standin::market_wide {
namespace {

bool same(const testing::Response& a, const testing::Response& b)
{
    return a.status == b.status && a.body == b.body;
}

TEST(MarketWideTest, EveryMarketWideRouteAnswersTheSameWhateverSymbolItIsSent)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kWednesdayMs);
    const QStringList paths = testing::everyGetPath(*standin);
    const QStringList queries{QString(), QStringLiteral("?symbol=AAPL"), QStringLiteral("?symbol=TSLA"),
                              QStringLiteral("?symbols=AAPL,TSLA")};
    QStringList asked;
    for (const QString& path : paths) {
        for (const QString& query : queries)
            asked << path + query;
    }
    const QList<testing::Response> answers = testing::getAll(*standin, asked);
    int marketWide = 0;
    int bySymbol = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const testing::Response* each = &answers[i * queries.size()];
        SCOPED_TRACE(paths[i].toStdString());
        if (each[0].status == 200) {
            ++marketWide;
            for (qsizetype q = 1; q < queries.size(); ++q)
                EXPECT_TRUE(same(each[q], each[0])) << "asked with " << queries[q].toStdString();
        } else if (each[1].status == 200) {
            ++bySymbol;
            EXPECT_FALSE(same(each[1], each[2])) << "a route about a symbol answers each its own";
        }
    }
    EXPECT_GT(marketWide, 300);
    EXPECT_GT(bySymbol, 15);
}

}  // namespace
}  // namespace veltrane::standin::market_wide
