/*
 * Checks the wording of the market overview against fixed instants and percentages, without
 * reading a clock. New York wall times become epoch seconds, which go into marketOverviewOpeningAt
 * beside a separately chosen local hour, and the whole returned text is compared. The word tests
 * then probe the band edges for day moves and volatility. The last test checks the lists of ready
 * sentences by size, by their ends and at a few positions, and looks up one live opening among the
 * greetings, so a change of wording, order or list size has to be matched here.
 */
#include "voice/MarketOverview.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The named zone applies daylight saving for the given date: 8:00 on 7 January is 13:00 UTC, while
// 15:30 on 8 July is 19:30 UTC. A fixed offset would shift some rows by an hour.
int64_t newYorkSec(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("America/New_York")).toSecsSinceEpoch();
}

// The local hour and the New York time are independent inputs. The Good Friday row pairs local
// hour 12 with 11:00 in New York and still expects "Good afternoon". The rows fix the greeting
// edges: 11 is morning, 12 and 16 are afternoon, 17 is evening.
TEST(MarketOverviewOpeningTest, GreetingByLocalHourAndCashSessionByNewYorkTime)
{
    struct Case {
        const char* name;
        int localHour;
        int64_t utcSec;
        const char* expected;
        const char* mainSymbol = "";
    };
    // The countdown limits include their end: 8:00 is 90 minutes before 9:30 and is counted, 7:58
    // is 92 minutes and is not; 15:30 is 30 minutes before 16:00 and is counted, 15:29 is not. The
    // main symbol decides whether a weekend sentence applies: on Saturday BTC-PERP gets "closed"
    // instead, and on Sunday ES changes over between 15:00 and 19:00 while FDAX does not.
    const Case cases[] = {
        {"90 minutes before the open", 8, newYorkSec(2025, 1, 7, 8, 0),
         "Good morning. The cash session opens in 90 minutes."},
        {"92 minutes before the open", 11, newYorkSec(2025, 1, 7, 7, 58),
         "Good morning. The cash session is not open yet."},
        {"one minute before the open keeps the plural", 9, newYorkSec(2025, 1, 7, 9, 29),
         "Good morning. The cash session opens in 1 minutes."},
        {"half an hour before the close", 12, newYorkSec(2025, 7, 8, 15, 30),
         "Good afternoon. The cash session closes in 30 minutes."},
        {"31 minutes before the close", 16, newYorkSec(2025, 7, 8, 15, 29),
         "Good afternoon. The cash session is open."},
        {"at the close", 17, newYorkSec(2025, 1, 7, 16, 0), "Good evening. The cash session is closed."},
        {"Good Friday", 12, newYorkSec(2025, 4, 18, 11, 0), "Good afternoon. The cash session is closed."},
        {"Christmas on a weekday", 23, newYorkSec(2025, 12, 25, 10, 0), "Good evening. The cash session is closed."},
        {"Saturday", 10, newYorkSec(2025, 1, 11, 12, 0), "Good morning. The market is closed for the weekend."},
        {"Saturday on a perpetual", 10, newYorkSec(2025, 1, 11, 12, 0), "Good morning. The cash session is closed.",
         "BTC-PERP"},
        {"Sunday evening on the S&P future", 19, newYorkSec(2025, 1, 12, 19, 0),
         "Good evening. The cash session is closed.", "ES"},
        {"Sunday afternoon on the S&P future", 15, newYorkSec(2025, 1, 12, 15, 0),
         "Good afternoon. The market is closed for the weekend.", "ES"},
        {"Sunday evening on the DAX future", 19, newYorkSec(2025, 1, 12, 19, 0),
         "Good evening. The market is closed for the weekend.", "FDAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marketOverviewOpeningAt(c.localHour, c.utcSec, QString::fromLatin1(c.mainSymbol)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(MarketOverviewWordsTest, DayMovesAndVolatilityFallInTheirBands)
{
    // The size of the move picks the band and its sign picks up or down. A band starts at its
    // lower edge: 0.0999 is still flat, 0.1 is already "slightly", -2.49 is "about two percent"
    // and 2.5 is "sharply".
    const std::pair<double, const char*> moves[] = {
        {0.0999, "is flat on the day."},         {-0.05, "is flat on the day."},
        {0.1, "is up slightly."},                {-0.1, "is down slightly."},
        {0.35, "is up about half a percent."},   {0.75, "is up about one percent."},
        {1.5, "is up about two percent."},       {-2.49, "is down about two percent."},
        {2.5, "is up sharply."},                 {-7.0, "is down sharply."},
    };
    for (const auto& [percent, words] : moves)
        EXPECT_EQ(dayMoveWords(percent), QString::fromLatin1(words)) << percent;
    // Lower edges belong to the higher band here too: 14.99 is calm and 15 is steady.
    const std::pair<double, const char*> tones[] = {
        {14.99, "Volatility is calm."},
        {15, "Volatility is steady."},
        {20, "Volatility is elevated."},
        {30, "Volatility is stressed."},
    };
    for (const auto& [vix, line] : tones)
        EXPECT_EQ(volatilityToneLine(vix), QString::fromLatin1(line)) << vix;
}


TEST(MarketOverviewWordsTest, SentenceListsCoverEverythingTheOverviewAndGreetingSay)
{
    // Eleven is one flat phrase plus five sizes of move in two directions. The size is asserted
    // first, so a short list ends the test before an element is read from it.
    const QStringList phrases = dayMovePhrases();
    ASSERT_EQ(phrases.size(), 11);
    EXPECT_EQ(phrases.first(), QStringLiteral("is flat on the day."));
    EXPECT_EQ(phrases.last(), QStringLiteral("is down sharply."));
    // removeDuplicates edits the list and returns how many entries it removed, so it works on a
    // copy and 0 means that all phrases differ.
    EXPECT_EQ(QStringList(phrases).removeDuplicates(), 0);
    EXPECT_EQ(volatilityToneLines(),
              QStringList({QStringLiteral("Volatility is calm."), QStringLiteral("Volatility is steady."),
                           QStringLiteral("Volatility is elevated."), QStringLiteral("Volatility is stressed.")}));

    // The 48 entries are four blocks of the 11 day-move phrases, then the 4 volatility lines.
    // Index 11 therefore opens the second block and index 43 closes the fourth.
    const QStringList sentences = overviewSentences();
    ASSERT_EQ(sentences.size(), 48);
    EXPECT_EQ(sentences.first(), QStringLiteral("The S and P is flat on the day."));
    EXPECT_EQ(sentences.at(11), QStringLiteral("the Nasdaq is flat on the day.")) << "lower-case 'the' even first";
    EXPECT_EQ(sentences.at(43), QStringLiteral("the Dow is down sharply."));
    EXPECT_EQ(sentences.last(), QStringLiteral("Volatility is stressed."));

    // Position matters: entry 1 is entry 0 with the on-watch line added. The expected texts
    // contain a dash outside Latin-1, hence fromUtf8.
    const QStringList greetings = bootGreetOfferVariants();
    ASSERT_EQ(greetings.size(), 54);
    EXPECT_EQ(greetings.first(), QString::fromUtf8("Good morning. The market is closed for the weekend. The overview is "
                                                   "standing by — say market overview when you want it."));
    EXPECT_EQ(greetings.at(1), greetings.first() + QLatin1Char(' ') + onWatchLine());
    EXPECT_EQ(greetings.last(), QString::fromUtf8("Good evening. The cash session closes in 29 minutes. The overview is "
                                                  "standing by — say market overview when you want it. I am on watch. "
                                                  "I will call the levels and what is moving your market."));
    // Every opening the live overview can produce is among the recorded variants.
    const int64_t tuesday = QDateTime(QDate(2025, 1, 7), QTime(9, 18), QTimeZone("America/New_York")).toSecsSinceEpoch();
    // 9:18 is 12 minutes before the open, so the entry looked up is the "opens in 12 minutes"
    // morning greeting with the offer line and without the on-watch line.
    EXPECT_TRUE(greetings.contains(marketOverviewOpeningAt(8, tuesday) + QLatin1Char(' ') + overviewOfferLine()));

    // The first piece ends in a comma because more text follows it, while the last is a full
    // sentence.
    const QStringList pieces = leadershipWords();
    ASSERT_EQ(pieces.size(), 6);
    EXPECT_EQ(pieces.first(), QStringLiteral("is leading,"));
    EXPECT_EQ(pieces.last(), QStringLiteral("It is moving on its own."));
}

} // namespace
} // namespace veltrane
