/*
 * Checks the grading of fills against recorded quotes, book depth and order events. A contract is
 * first mapped to the family whose book applies; a fill is then matched to the order event behind
 * it, given the size queued ahead at its price, and measured for slippage and later markouts. The
 * per-fill results end in a summary by hour and cost. Times are offsets in milliseconds from one
 * fixed instant, and NaN marks a figure that can't be known, which is kept apart from a true zero
 * throughout.
 */
#include "journal/FillQuality.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// 10:30 New York on a summer day.
constexpr int64_t kGradeT = 1718029800000;

TopOfBookQuote gradeQuote(int64_t offsetMs, double bid, double ask)
{
    return TopOfBookQuote{kGradeT + offsetMs, bid, ask};
}

RecordedOrderEvent gradeEvent(int64_t offsetMs, int32_t type, const char* symbol, const char* detail)
{
    return RecordedOrderEvent{kGradeT + offsetMs, type, QString::fromLatin1(symbol), QString::fromLatin1(detail)};
}

TEST(FillQualityTest, ContractsMapToTheFamilyWhoseBookWasRecorded)
{
    // Micro contracts share the book of their big sibling, so MES gives ES and M2K gives RTY.
    // Spaces and letter case do not matter, a bare root is accepted, and an empty result means
    // there is no book to grade against.
    const std::pair<const char*, const char*> cases[] = {
        {"MESZ6", "ES"}, {"ESZ26", "ES"}, {"NQH7", "NQ"}, {"es", "ES"}, {" m2kU25 ", "RTY"},
        {"6BM6", "6B"},  {"FGBLZ5", "FGBL"}, {"CLF", ""}, {"YMZ6", ""}, {"", ""},
    };
    for (const auto& [symbol, family] : cases)
        EXPECT_EQ(futuresFamilyRoot(QString::fromLatin1(symbol)), QString::fromLatin1(family)) << symbol;
}

TEST(FillQualityTest, TheOrderEventBehindAFillIsTheLastMatchOnItsSideAndPrice)
{
    // Just the modify at -40000 fits a buy at 5000.00. The others fail in turn on price, side,
    // symbol, event type and time, the last one coming after the fill. A modify's text names no
    // side, so it matches on its price.
    QList<RecordedOrderEvent> events = {
        gradeEvent(-60000, kOrderSubmitEventType, "ESZ6", "BUY 1 @ 5000.25"),
        gradeEvent(-40000, kOrderModifyEventType, "ESZ6", "move #3 -> 5000.00 (dom)"),
        gradeEvent(-30000, kOrderSubmitEventType, "ESZ6", "SELL 1 @ 5000.00"),
        gradeEvent(-20000, kOrderSubmitEventType, "NQZ6", "BUY 1 @ 5000.00"),
        gradeEvent(-15000, 7, "ESZ6", "BUY 1 @ 5000.00"),
        gradeEvent(5000, kOrderSubmitEventType, "ESZ6", "BUY 1 @ 5000.00"),
    };
    const FillPoint fill{kGradeT, 5000.0, 1};
    OrderIntentMatch match = findOrderIntent(fill, QStringLiteral("ESZ6"), 0.25, events);
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.matches, 1);
    EXPECT_EQ(match.eventMs, kGradeT - 40000);

    // Inserted at index 5 to keep the list in time order. Its quantity of 2 differs from the
    // fill's 1 and it still matches; being later than the modify, it becomes the event reported.
    events.insert(5, gradeEvent(-10000, kOrderSubmitEventType, "ESZ6", "BUY 2 @ 5000.00"));
    match = findOrderIntent(fill, QStringLiteral("ESZ6"), 0.25, events);
    EXPECT_EQ(match.matches, 2);
    EXPECT_EQ(match.eventMs, kGradeT - 10000);

    // Outside the six and a half hours, or no usable fill: nothing.
    const QList<RecordedOrderEvent> old = {gradeEvent(-23400001, kOrderSubmitEventType, "ESZ6", "BUY 1 @ 5000.00")};
    EXPECT_FALSE(findOrderIntent(fill, QStringLiteral("ESZ6"), 0.25, old).found);
    // A quantity of 0 has no side to match, and a NaN price equals no order price.
    EXPECT_FALSE(findOrderIntent(FillPoint{kGradeT, 5000.0, 0}, QStringLiteral("ESZ6"), 0.25, events).found);
    EXPECT_FALSE(findOrderIntent(FillPoint{kGradeT, std::nan(""), 1}, QStringLiteral("ESZ6"), 0.25, events).found);
}

TEST(FillQualityTest, TheQueueAheadIsTheDisplayedSizeAtTheOrdersPrice)
{
    const BookSnapshot deep{kGradeT, {{5000.0, 312}, {4999.75, 90}, {4999.5, 40}}, {{5000.25, 55}, {5000.5, 80}}};
    // No bid at 4999.75 and none at 5000.25, which lies inside the spread: two prices where nobody
    // is queued.
    const BookSnapshot gappy{kGradeT, {{5000.0, 312}, {4999.5, 40}}, {{5000.5, 80}}};
    struct Case {
        const char* name;
        // The last case binds this reference to a temporary. Brace initialization extends its life
        // to that of the cases array; building the case through a function or parentheses would
        // leave it dangling.
        const BookSnapshot& book;
        bool isBuy;
        double price;
        double ahead; // NaN: none
    };
    const double nan = std::nan("");
    // Zero means the book shows the price to be empty. NaN means there is no answer: the order
    // would trade at once, the price lies below the recorded depth, or that side has no levels.
    const Case cases[] = {
        {"at the best bid", deep, true, 5000.0, 312},
        {"one level down", deep, true, 4999.75, 90},
        {"marketable buy", deep, true, 5000.25, nan},
        {"below the recorded depth", deep, true, 4998.0, nan},
        {"sell at the second ask", deep, false, 5000.5, 80},
        {"marketable sell", deep, false, 5000.0, nan},
        {"improving the bid", gappy, true, 5000.25, 0},
        {"empty price inside the depth", gappy, true, 4999.75, 0},
        {"empty book side", BookSnapshot{kGradeT, {}, {{5000.25, 1}}}, true, 5000.0, nan},
    };
    for (const Case& c : cases) {
        const double ahead = queueAheadAtPrice(c.isBuy, c.price, c.book, 0.25);
        if (std::isnan(c.ahead))
            EXPECT_TRUE(std::isnan(ahead)) << c.name << ": " << ahead;
        else
            EXPECT_DOUBLE_EQ(ahead, c.ahead) << c.name;
    }
}

TEST(FillQualityTest, SlippageIsPaidAgainstTheArrivalMidAndMarkoutsFollowTheLaterMid)
{
    // Markouts use the latest quote at or before their horizon: the one at 900 ms serves 1 s, 4000
    // serves 5 s, 29000 serves 30 s and 59000 serves 60 s.
    const QList<TopOfBookQuote> quotes = {gradeQuote(-500, 5000.0, 5000.25), gradeQuote(900, 5000.5, 5000.75),
                                          gradeQuote(4000, 5001.0, 5001.25), gradeQuote(29000, 4999.0, 4999.25),
                                          gradeQuote(59000, 5002.0, 5002.25)};
    const FillQuality buy = gradeFill(FillPoint{kGradeT, 5000.25, 2}, 7, QStringLiteral("MESZ6"),
                                      QStringLiteral("ES"), quotes, 0.25, 5.0);
    EXPECT_TRUE(buy.graded);
    EXPECT_EQ(buy.tradeId, 7);
    EXPECT_EQ(buy.hourNy, 10);
    EXPECT_DOUBLE_EQ(buy.arrivalMid, 5000.125);
    EXPECT_DOUBLE_EQ(buy.spreadTicks, 1.0);
    // Paid 5000.25 against a mid of 5000.125: 0.125 / 0.25 = half a tick.
    EXPECT_DOUBLE_EQ(buy.slippageTicks, 0.5);
    // 0.125 points x 2 contracts x 5.0 per point. The multiplier is the traded contract's, though
    // the quotes come from the ES book.
    EXPECT_DOUBLE_EQ(buy.slippageCost, 1.25);
    // Measured from the fill price, not from the arrival mid: (5000.625 - 5000.25) / 0.25 = 1.5.
    EXPECT_DOUBLE_EQ(buy.markout1s, 1.5);   // mid 5000.625
    EXPECT_DOUBLE_EQ(buy.markout5s, 3.5);   // mid 5001.125
    EXPECT_DOUBLE_EQ(buy.markout30s, -4.5); // mid 4999.125
    EXPECT_DOUBLE_EQ(buy.markout60s, 7.5);  // mid 5002.125

    const FillQuality sell = gradeFill(FillPoint{kGradeT, 5000.0, -1}, 8, QStringLiteral("MESZ6"),
                                       QStringLiteral("ES"), quotes, 0.25, 5.0);
    // A sell below the mid pays the same positive half tick, so the sign means cost on both sides.
    EXPECT_DOUBLE_EQ(sell.slippageTicks, 0.5);
    EXPECT_LT(sell.markout1s, 0.0) << "the market rallied against the sell";
}

TEST(FillQualityTest, StaleLockedOrMissingQuotesLeaveTheFillUngraded)
{
    struct Case {
        const char* name;
        QList<TopOfBookQuote> quotes;
        double tick;
    };
    const Case cases[] = {
        {"last quote 3.5 s old", {gradeQuote(-3500, 5000.0, 5000.25)}, 0.25},
        {"last quote 3.001 s old", {gradeQuote(-3001, 5000.0, 5000.25)}, 0.25},
        {"locked", {gradeQuote(-100, 5000.0, 5000.0)}, 0.25},
        {"crossed", {gradeQuote(-100, 5000.5, 5000.0)}, 0.25},
        {"no bid", {gradeQuote(-100, 0.0, 5000.25)}, 0.25},
        {"NaN ask", {gradeQuote(-100, 5000.0, std::nan(""))}, 0.25},
        {"only later quotes", {gradeQuote(100, 5000.0, 5000.25)}, 0.25},
        {"no quotes", {}, 0.25},
        {"no tick", {gradeQuote(-100, 5000.0, 5000.25)}, 0.0},
    };
    for (const Case& c : cases) {
        const FillQuality q = gradeFill(FillPoint{kGradeT, 5000.25, 1}, 1, QStringLiteral("ES"), QStringLiteral("ES"),
                                        c.quotes, c.tick, 50.0);
        EXPECT_FALSE(q.graded) << c.name;
        EXPECT_TRUE(std::isnan(q.markout1s)) << c.name;
        // The hour depends on the fill's time alone, so it is set even when grading fails.
        EXPECT_EQ(q.hourNy, 10) << c.name;
    }
    // The limit is inclusive: a quote exactly 3 s old still grades, while 3.001 s above does not.
    EXPECT_TRUE(gradeFill(FillPoint{kGradeT, 5000.25, 1}, 1, QStringLiteral("ES"), QStringLiteral("ES"),
                          {gradeQuote(-3000, 5000.0, 5000.25)}, 0.25, 50.0)
                    .graded);
}

TEST(FillQualityTest, AGapInTheRecordingLeavesMarkoutsNaNRatherThanCarryingAnOldMid)
{
    // At 1 s the latest quote is 1.1 s old and at 5 s it is 3 s old, an age still accepted for the
    // arrival quote. Markouts are held to a tighter limit; the slippage test above accepts quotes
    // 1 s old.
    const QList<TopOfBookQuote> quotes = {gradeQuote(-100, 5000.0, 5000.25), gradeQuote(2000, 5001.0, 5001.25),
                                          gradeQuote(6000, 5002.0, 5002.25)};
    const FillQuality q = gradeFill(FillPoint{kGradeT, 5000.25, 1}, 1, QStringLiteral("ES"), QStringLiteral("ES"),
                                    quotes, 0.25, 50.0);
    EXPECT_TRUE(q.graded);
    EXPECT_TRUE(std::isnan(q.markout1s));
    EXPECT_TRUE(std::isnan(q.markout5s));
    EXPECT_TRUE(std::isnan(q.markout30s));
    EXPECT_TRUE(std::isnan(q.markout60s));
}

TEST(FillQualityTest, TheSummaryCountsCostsByHourAndKeepsTheCostliestFirst)
{
    const auto graded = [](double cost, double ticks, double markout60, double queue) {
        FillQuality q;
        q.bookSymbol = QStringLiteral("ES");
        q.graded = true;
        q.slippageCost = cost;
        q.slippageTicks = ticks;
        q.hourNy = 10;
        q.markout60s = markout60;
        q.queueAhead = queue;
        return q;
    };
    // Without a book symbol this fill counts under noRecordedBook. The noQuote fill has a symbol
    // but no grade, so it shows up in neither count.
    FillQuality noBook;
    noBook.queueAhead = 7;
    FillQuality noQuote;
    noQuote.bookSymbol = QStringLiteral("NQ");
    noQuote.queueAhead = 3;
    const QList<FillQuality> fills = {noBook, graded(5, 1, 2, std::nan("")), graded(12.5, 2.5, std::nan(""), 10),
                                      noQuote, graded(2.5, 0.5, 4, std::nan(""))};
    const FillQualitySummary s = summarizeFillQuality(fills);
    EXPECT_EQ(s.fillCount, 5);
    EXPECT_EQ(s.graded, 3);
    EXPECT_EQ(s.noRecordedBook, 1);
    EXPECT_DOUBLE_EQ(s.costSum, 20.0);
    EXPECT_DOUBLE_EQ(s.slippageTicksSum, 4.0);
    ASSERT_EQ(s.byHour.size(), 1);
    const FillHourBucket bucket = s.byHour.value(10);
    EXPECT_EQ(bucket.count, 3);
    EXPECT_DOUBLE_EQ(bucket.costSum, 20.0);
    // 2 + 4; the NaN markout is left out of both the sum and its count, or it would turn the whole
    // sum into NaN.
    EXPECT_DOUBLE_EQ(bucket.markout60Sum, 6.0);
    EXPECT_EQ(bucket.markout60Count, 2);
    ASSERT_EQ(s.costliest.size(), 3);
    EXPECT_DOUBLE_EQ(s.costliest.first().slippageCost, 12.5);
    EXPECT_DOUBLE_EQ(s.costliest.last().slippageCost, 2.5);
    // The samples are 7, 10 and 3. Ungraded fills contribute theirs too, since the queue does not
    // depend on a quote.
    EXPECT_EQ(s.queueSamples, 3);
    EXPECT_DOUBLE_EQ(s.queueAheadMedian, 7.0);

    QList<FillQuality> many;
    // Equal costs with rising queue values make the order visible: the list is cut at 12 and
    // starts with queue 0. The median still covers all 20, (9 + 10) / 2 = 9.5.
    for (int i = 0; i < 20; ++i)
        many.append(graded(1.0, 0, std::nan(""), i));
    const FillQualitySummary kept = summarizeFillQuality(many);
    EXPECT_EQ(kept.costliest.size(), 12);
    EXPECT_DOUBLE_EQ(kept.costliest.first().queueAhead, 0.0) << "equal costs keep their order";
    EXPECT_DOUBLE_EQ(kept.queueAheadMedian, 9.5);

    const FillQualitySummary empty = summarizeFillQuality({});
    EXPECT_EQ(empty.fillCount, 0);
    EXPECT_TRUE(std::isnan(empty.queueAheadMedian));
}

} // namespace
} // namespace veltrane
