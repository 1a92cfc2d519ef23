// The Deribit book model: expiry codes, the term structure, the gamma ladder's window,
// majors and zero-gamma level, and why a ladder is empty.
#include "panels/publicfeeds/DeribitBook.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// 2025-06-01 00:00 UTC.
const qint64 kNow = QDateTime(QDate(2025, 6, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();

// Carries the four fields these tests vary. markIv is in percent, so 50 means a volatility of 0.5.
QJsonObject optionRow(const QString& name, double markIv, double openInterest, double underlying)
{
    return {{"instrument_name", name}, {"mark_iv", markIv}, {"open_interest", openInterest}, {"underlying_price", underlying}};
}

// Fixes the currency to BTC and the clock to kNow, so day counts do not depend on when the test
// runs.
DeribitBook bookOf(const QJsonArray& rows, qint64 now = kNow)
{
    DeribitBook book(QStringLiteral("BTC"));
    readDeribitBookRows(book, rows, now);
    return book;
}

TEST(DeribitExpiryTest, CodesReadAsTheVenueWritesThem)
{
    // The rejected codes each break one rule: a day the month lacks, an unknown month, lower case,
    // a three-digit day, a four-digit year, and no text at all. Each must give a null date.
    struct Case {
        const char* code;
        QDate date;
    } cases[] = {
        {"27DEC24", QDate(2024, 12, 27)}, {"3JAN25", QDate(2025, 1, 3)}, {"31FEB25", QDate()},
        {"7XYZ25", QDate()},             {"27dec24", QDate()},          {"127DEC24", QDate()},
        {"27DEC2024", QDate()},          {"", QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDeribitExpiry(QString::fromLatin1(c.code)), c.date) << c.code;
    // Options expire at 08:00 UTC, so 2 June lies one day and eight hours after kNow.
    EXPECT_EQ(deribitExpiryEpoch(QDate(2025, 6, 2)), kNow + 86400 + 8 * 3600);
    // A null date maps to 0 instead of some arbitrary time.
    EXPECT_EQ(deribitExpiryEpoch(QDate()), 0);
}

TEST(DeribitExpiryTest, GammaNeedsEveryInputAboveZero)
{
    // Zero or negative input must give exactly 0, not the infinity or NaN the formula would
    // produce by dividing by it.
    EXPECT_EQ(blackScholesGamma(0, 100, 0.5, 1), 0.0);
    EXPECT_EQ(blackScholesGamma(100, 100, 0.0, 1), 0.0);
    EXPECT_EQ(blackScholesGamma(100, 100, 0.5, -1), 0.0);
    // At the money, d1 = sigma √T / 2.
    const double d1 = 0.25;
    // The 50 is price × sigma × √T = 100 × 0.5 × 1, and the expected gamma is about 0.00773.
    EXPECT_NEAR(blackScholesGamma(100, 100, 0.5, 1), std::exp(-d1 * d1 / 2) / std::sqrt(2 * M_PI) / 50.0, 1e-12);
}

TEST(DeribitBookTest, TermTakesTheAtmStrikeMeanInDaysOrderAndCountsUnreadExpiries)
{
    // The later expiry is listed first, so the order checked below has to come from sorting and
    // not from the input.
    const QJsonArray rows = {
        optionRow("BTC-27JUN25-60000-C", 48, 10, 60500),
        optionRow("BTC-27JUN25-60000-P", 52, 5, 60500),
        optionRow("BTC-2JUN25-60000-C", 50, 3, 60100),
        optionRow("BTC-2JUN25-60000-P", 54, 4, 60100),
        optionRow("BTC-2JUN25-62000-C", 70, 1, 60100),
        optionRow("BTC-31FEB25-60000-C", 50, 1, 60000),
        optionRow("BTC-20JUN25-60000-C", 50, 1, 0),
        // Not option rows: wrong shape or strike; their open interest counts nowhere.
        optionRow("BTC-2JUN25-60000", 50, 900, 60100),
        optionRow("BTC-2JUN25-60000-C-X", 50, 900, 60100),
        optionRow("BTC-2JUN25-0-C", 50, 900, 60100),
        optionRow("BTC-2JUN25-abc-C", 50, 900, 60100),
    };
    const DeribitBook book = bookOf(rows);
    // ASSERT stops the test here, since the lines below index into the list.
    ASSERT_EQ(book.term.size(), 2);
    EXPECT_EQ(book.term[0].expiry, "2JUN25");
    // Whole days, rounded down: expiry is 32 hours away.
    EXPECT_EQ(book.term[0].daysToExpiry, 1);
    // With the forward at 60100 the nearest strike is 60000, whose call and put average (50 + 54)
    // / 2. The 70 at strike 62000 stays out.
    EXPECT_DOUBLE_EQ(book.term[0].atmIv, 52.0);
    // Open interest is summed over all strikes of the expiry, 3 + 4 + 1, unlike the volatility.
    EXPECT_DOUBLE_EQ(book.term[0].openInterest, 8.0);
    EXPECT_EQ(book.term[1].expiry, "27JUN25");
    EXPECT_EQ(book.term[1].daysToExpiry, 26);
    // 31FEB25 has no valid date and 20JUN25 has no underlying price.
    EXPECT_EQ(book.unreadExpiries, 2);
    EXPECT_TRUE(book.hasTerm);
    EXPECT_DOUBLE_EQ(book.frontAtmIv, 52.0);
    EXPECT_EQ(book.frontExpiry, "2JUN25");
    EXPECT_DOUBLE_EQ(book.frontForward, 60100.0);
    EXPECT_EQ(book.ladder.frontExpiry, "2JUN25");
    EXPECT_DOUBLE_EQ(book.ladder.forward, 60100.0);
}

TEST(DeribitBookTest, AnExpiryStaysLiveForFiveMinutesAfterEightUtc)
{
    const qint64 instant = deribitExpiryEpoch(QDate(2025, 6, 1));
    const QJsonArray rows = {optionRow("BTC-1JUN25-60000-C", 50, 10, 60000)};
    // 240 seconds past expiry is inside the five minutes and 360 is outside. In between, the day
    // count is 0 and not negative.
    const DeribitBook fourMinutes = bookOf(rows, instant + 240);
    ASSERT_EQ(fourMinutes.term.size(), 1);
    EXPECT_EQ(fourMinutes.term[0].daysToExpiry, 0);
    EXPECT_EQ(fourMinutes.ladder.legCount, 1);
    const DeribitBook sixMinutes = bookOf(rows, instant + 360);
    EXPECT_TRUE(sixMinutes.term.isEmpty());
    // An expiry that has run out is dropped without being counted as unread, as its code was
    // perfectly readable.
    EXPECT_EQ(sixMinutes.unreadExpiries, 0);
    EXPECT_EQ(sixMinutes.ladder.status, LadderStatus::NoLiveExpiry);
}

TEST(DeribitBookTest, WindowKeepsItsEdgesClampsIvAndCountsLegsWithoutOpenInterest)
{
    // The forward is 100 and the window reaches 30% to each side, so strikes 70 and 130 are in and
    // 131 is out.
    const QJsonArray rows = {
        optionRow("BTC-27JUN25-100-C", 250, 5, 100),  // clamped to 2.0
        optionRow("BTC-27JUN25-70-C", 3, 5, 100),     // edge, clamped to 0.05
        optionRow("BTC-27JUN25-130-P", 60, 5, 100),   // edge
        optionRow("BTC-27JUN25-131-C", 60, 5, 100),   // outside
        optionRow("BTC-27JUN25-120-C", 60, 0, 100),   // no open interest
    };
    const GammaLadder ladder = bookOf(rows).ladder;
    EXPECT_EQ(ladder.clampedCount, 2);
    // The leg at 120 is inside the window but only counted here; it adds neither a leg nor a row.
    EXPECT_EQ(ladder.noOiCount, 1);
    EXPECT_EQ(ladder.legCount, 3);
    EXPECT_EQ(ladder.rows.size(), 3);
    // Three legs of 5 each. The 5 at strike 131 is left out.
    EXPECT_DOUBLE_EQ(ladder.oiTotal, 15.0);
    EXPECT_EQ(ladder.expiryCount, 1);
    EXPECT_EQ(ladder.status, LadderStatus::Ready);
    // The term structure keeps the unclamped mark IV.
    EXPECT_DOUBLE_EQ(bookOf(rows).term[0].atmIv, 250.0);
}

TEST(DeribitBookTest, OnlyCallsGiveNoNegativeMajorAndNoZeroGamma)
{
    const QJsonArray rows = {optionRow("BTC-27JUN25-95-C", 50, 5, 100), optionRow("BTC-27JUN25-105-C", 50, 9, 100)};
    const GammaLadder ladder = bookOf(rows).ladder;
    // Calls add to net gamma and puts subtract, so a book of calls has no negative strike.
    for (const StrikeGamma& row : ladder.rows)
        EXPECT_GT(row.netGamma, 0.0);
    // Zero stands for "none" here and in zeroGamma.
    EXPECT_EQ(ladder.negMajorStrike, 0.0);
    // Both strikes are 5 from the forward, so the larger open interest, 9 against 5, decides.
    EXPECT_EQ(ladder.posMajorStrike, 105.0);
    EXPECT_EQ(ladder.zeroGamma, 0.0);
    EXPECT_GT(ladder.netTotal, 0.0);
    // Rows run in rising strike order, which makes rows[1] the 105 strike.
    EXPECT_DOUBLE_EQ(ladder.maxAbsNet, ladder.rows[1].netGamma);
}

TEST(DeribitBookTest, PutsBelowAndCallsAboveBracketTheZeroGammaLevel)
{
    const QJsonArray rows = {
        optionRow("BTC-27JUN25-90-P", 40, 50, 100),
        optionRow("BTC-27JUN25-110-C", 40, 50, 100),
    };
    const GammaLadder ladder = bookOf(rows).ladder;
    EXPECT_EQ(ladder.negMajorStrike, 90.0);
    EXPECT_EQ(ladder.posMajorStrike, 110.0);
    // Only a band around the two strikes is checked, not an exact level.
    EXPECT_GT(ladder.zeroGamma, 85.0);
    EXPECT_LT(ladder.zeroGamma, 115.0);
}

TEST(DeribitBookTest, AnEmptyLadderSaysWhy)
{
    // Each case is a single row that fails for one reason, so the status can only come from that.
    // A missing forward is reported as NoLiveExpiry, the same as an expiry in the past.
    struct Case {
        const char* name;
        QJsonArray rows;
        LadderStatus status;
    } cases[] = {
        {"no option rows", {optionRow("BTC-PERPETUAL", 50, 5, 100)}, LadderStatus::NoOptionRows},
        {"no mark iv", {optionRow("BTC-27JUN25-100-C", 0, 5, 100)}, LadderStatus::NoMarkIv},
        {"no live expiry", {optionRow("BTC-27JUN24-100-C", 50, 5, 100)}, LadderStatus::NoLiveExpiry},
        {"no forward", {optionRow("BTC-27JUN25-100-C", 50, 5, 0)}, LadderStatus::NoLiveExpiry},
        {"no open interest", {optionRow("BTC-27JUN25-100-C", 50, 0, 100)}, LadderStatus::NoOpenInterest},
    };
    for (const Case& c : cases) {
        const DeribitBook book = bookOf(c.rows);
        EXPECT_EQ(book.ladder.status, c.status) << c.name;
        EXPECT_TRUE(book.ladder.rows.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace veltrane
