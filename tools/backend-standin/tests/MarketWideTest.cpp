// A market-wide route (one that answers without a symbol) answers the same whatever symbol it is
// sent; a route about a symbol answers each symbol its own. Every GET route of the stand-in.
#include "StandinTestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane::standin::market_wide {
namespace {

struct Answer {
    int status = 0;
    QByteArray body;

    bool operator==(const Answer& other) const { return status == other.status && body == other.body; }
};

// The answers of many GETs asked at once, in the order asked.
QList<Answer> answersOf(const BackendStandin& standin, const QStringList& pathsAndQueries)
{
    QNetworkAccessManager network;
    QList<QNetworkReply*> replies;
    for (const QString& path : pathsAndQueries)
        replies.append(network.get(QNetworkRequest(testing::endpoint(standin, path))));
    testing::waitFor([&replies] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
                     120'000);
    QList<Answer> out;
    for (QNetworkReply* reply : replies) {
        out.append({reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()});
        reply->deleteLater();
    }
    return out;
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
    const QList<Answer> answers = answersOf(*standin, asked);
    int marketWide = 0;
    int bySymbol = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Answer* each = &answers[i * queries.size()];
        SCOPED_TRACE(paths[i].toStdString());
        if (each[0].status == 200) {
            ++marketWide;
            for (qsizetype q = 1; q < queries.size(); ++q)
                EXPECT_TRUE(each[q] == each[0]) << "asked with " << queries[q].toStdString();
        } else if (each[1].status == 200) {
            ++bySymbol;
            EXPECT_FALSE(each[1] == each[2]) << "a route about a symbol answers each its own";
        }
    }
    EXPECT_GT(marketWide, 300);
    EXPECT_GT(bySymbol, 15);
}

}  // namespace
}  // namespace veltrane::standin::market_wide
