/*
 * Checks the JSON bodies that stand in for market data in the fill board mode: top-of-book
 * snapshots, the queue book and the plan's bars. Each body is parsed back, its array picked out by
 * key, and times and prices compared with values worked out from the given moment.
 */
#include "selftest/FillBoardMode.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {
namespace {

// Text that is not JSON, or lacks the key, gives an empty array here, so the size assertions in
// the tests are what report it.
QJsonArray arrayOf(const QByteArray& body, const char* key)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String(key)).toArray();
}

TEST(FillBoardModeTest, TopOfBookCoversTheFillSecondBySecondOnAlternatingBooks)
{
    const QJsonArray even = arrayOf(fillBoardTopOfBook(1000000, 0), "snapshots");
    // One snapshot a second from 3 before to 61 after gives 3 + 61 + 1 = 65, the one being the
    // fill's own second.
    ASSERT_EQ(even.size(), 65) << "3 s before to 61 s after, both ends included";
    EXPECT_EQ(even.first().toObject().value("t").toDouble(), 997000.0);
    EXPECT_EQ(even.last().toObject().value("t").toDouble(), 1061000.0);
    const QJsonObject first = even.first().toObject();
    EXPECT_EQ(first.value("bids").toArray().first().toObject().value("p").toDouble(), 5000.0);
    EXPECT_EQ(first.value("asks").toArray().first().toObject().value("p").toDouble(), 5000.25);
    // Index 3 yields the other book, whose best bid is 5008.25 instead of 5000.0.
    const QJsonObject odd = arrayOf(fillBoardTopOfBook(1000000, 3), "snapshots").first().toObject();
    EXPECT_EQ(odd.value("bids").toArray().first().toObject().value("p").toDouble(), 5008.25);
}

TEST(FillBoardModeTest, TheQueueBookPrecedesThePlacement)
{
    const QJsonArray snapshots = arrayOf(fillBoardQueueBook(50000), "snapshots");
    ASSERT_EQ(snapshots.size(), 1);
    const QJsonObject book = snapshots.first().toObject();
    // The book is stamped 400 ms before the placement at 50000, so it is already known when the
    // order arrives.
    EXPECT_EQ(book.value("t").toDouble(), 49600.0);
    EXPECT_EQ(book.value("bids").toArray().size(), 2);
    EXPECT_EQ(book.value("bids").toArray().first().toObject().value("s").toDouble(), 7.0);
}

TEST(FillBoardModeTest, PlanBarsStartAtThePlansMinuteInSeconds)
{
    const QJsonArray bars = arrayOf(fillBoardPlanBars(1790000045123), "ohlc");
    ASSERT_EQ(bars.size(), 4);
    // The input is in milliseconds but bar times are in seconds. 1790000045123 becomes 1790000045,
    // which is 5 seconds into its minute, so the first bar starts at 1790000040; the fourth
    // follows three minutes later, at 1790000220.
    EXPECT_EQ(bars.at(0).toObject().value("time").toDouble(), 1790000040.0);
    EXPECT_EQ(bars.at(3).toObject().value("time").toDouble(), 1790000220.0);
    EXPECT_EQ(bars.at(2).toObject().value("high").toDouble(), 5004.0);
    EXPECT_EQ(bars.at(2).toObject().value("close").toDouble(), 5003.75);
}

} // namespace
} // namespace veltrane
