/*
 * Pins the wording of the assistant's answers, from the tool names up to complete spoken replies.
 * The small formatters for numbers, dollars and durations are tested on their own, and the same
 * phrasing turns up again inside the gamma, book and calendar answers, so a change to one can show
 * in several tests. Facts are handed in as arguments: gamma levels, positions with their totals,
 * or events with the current time. The two helper functions return new values on each call, so no
 * test depends on another.
 */
#include "voice/AssistantToolAnswers.h"
#include "voice/AssistantToolCatalog.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Matching is exact and case-sensitive. A longer name that starts with a real tool is refused, and
// so are metric names, which are a separate list.
TEST(AssistantToolAnswersTest, OnlyTheElevenToolNamesAreTools)
{
    for (const QString& tool : assistantToolNames())
        EXPECT_TRUE(isAssistantTool(tool)) << tool.toStdString();
    for (const char* other : {"set_alert_bogus", "Symbol_Status", "", "price", "vix_term_structure"})
        EXPECT_FALSE(isAssistantTool(QLatin1String(other))) << other;
}

// The limits differ in kind: a range position of exactly 70 or 30 already counts as near the
// extreme, while a flow ratio of exactly 0.08 either way is still balanced. NaN must land on the
// neutral words. Numbers keep at most two decimals and lose trailing zeros, but only behind the
// decimal point, so 100 stays 100.
TEST(AssistantToolAnswersTest, RangeFlowAndNumberWords)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double percent;
        const char* words;
    } ranges[] = {{85, "near session highs"}, {15, "near session lows"}, {50, "mid-range"},
                  {70, "near session highs"}, {69.9, "mid-range"},      {30, "near session lows"},
                  {30.1, "mid-range"},        {nan, "mid-range"}};
    for (const auto& c : ranges)
        EXPECT_EQ(rangePositionWords(c.percent), QLatin1String(c.words)) << c.percent;
    const struct {
        double ratio;
        const char* words;
    } flows[] = {{0.2, "buyers in control"},     {-0.2, "sellers in control"}, {0, "balanced order flow"},
                 {0.08, "balanced order flow"}, {-0.08, "balanced order flow"}, {nan, "balanced order flow"}};
    for (const auto& c : flows)
        EXPECT_EQ(orderFlowWords(c.ratio), QLatin1String(c.words)) << c.ratio;
    const struct {
        double x;
        const char* text;
    } numbers[] = {{2.50, "2.5"}, {3.00, "3"}, {5300.25, "5300.25"}, {-1.50, "-1.5"},
                   {100, "100"},  {0, "0"},    {23072.55, "23072.55"}, {1234567.891, "1234567.89"}};
    for (const auto& c : numbers)
        EXPECT_EQ(compactNumber(c.x), QLatin1String(c.text)) << c.x;
}

// Spot, data age and market state keep their defaults, so a test can change just the field it is
// about.
GammaReadFacts esGamma()
{
    GammaReadFacts facts;
    // Each pair is a price and a kind. The expected lines below show 0 as the call wall, 1 as the
    // put wall and 2 as the gamma flip.
    facts.levels = {{6320, 0}, {6250, 1}, {6280, 2}};
    facts.regime = QStringLiteral("positive");
    facts.zeroDtePct = 34;
    return facts;
}

// There are three outcomes: a block of key=value lines, a sentence saying the feed is stale, and a
// sentence saying nothing is loaded. The same age of 42 minutes is stale while the market is open,
// but just one more line in the block when it is closed.
TEST(AssistantToolAnswersTest, GammaAnswerIsAContextBlockUnlessEmptyOrStale)
{
    const QString open = dealerGammaAnswer(QStringLiteral("ES"), esGamma());
    // The line feed in each expected text stops 6320 from matching the start of a longer number.
    for (const char* line : {"symbol=ES\n", "market_status=open\n", "call_wall=6320\n", "put_wall=6250\n",
                             "gamma_flip=6280\n", "gamma_regime=positive\n", "zero_dte_pct=34\n"})
        EXPECT_TRUE(open.contains(QLatin1String(line))) << line << " in " << open.toStdString();
    EXPECT_FALSE(open.contains(QLatin1String("data_age_minutes")));
    EXPECT_FALSE(open.contains(QLatin1String("_distance"))) << "no spot, no distances";

    GammaReadFacts closedOld = esGamma();
    closedOld.dataAgeMinutes = 42;
    closedOld.marketClosed = true;
    EXPECT_TRUE(dealerGammaAnswer(QStringLiteral("ES"), closedOld).contains(QLatin1String("data_age_minutes=42\n")));

    GammaReadFacts openOld = esGamma();
    openOld.dataAgeMinutes = 42;
    const QString stale = dealerGammaAnswer(QStringLiteral("ES"), openOld);
    // Comparing the whole sentence also proves that no wall price slips into a stale answer.
    EXPECT_EQ(stale, QStringLiteral("The dealer gamma feed for ES is stale — the last update was 42 minutes ago. The "
                                    "gamma panel keeps the last known walls; they should not be quoted as current."));

    // The symbol is echoed as given; lower-case es is not changed.
    EXPECT_EQ(dealerGammaAnswer(QStringLiteral("es"), GammaReadFacts{}),
              QStringLiteral("No dealer gamma data is loaded yet for es."));
}

TEST(AssistantToolAnswersTest, GammaDistancesFromSpotAndTheFirstLevelOfAKindWins)
{
    GammaReadFacts facts;
    // The -5 entry must be skipped, or it would claim the put wall as the first of its kind. After
    // it 23072.55 wins over 23000. Kind 9 has no name and produces no line.
    facts.levels = {{-5, 1}, {23072.55, 1}, {23000, 1}, {23200, 0}, {23150.25, 5}, {7000, 9}};
    // Distances are taken from this value: 23200 - 23105.25 = 94.75 above and 23105.25 - 23072.55
    // = 32.70 below. They keep two decimals, unlike the prices, which are shortened.
    facts.spot = 23105.25;
    const QString block = dealerGammaAnswer(QStringLiteral("NQ"), facts);
    for (const char* line : {"put_wall=23072.55\n", "call_wall=23200\n", "expected_move_high=23150.25\n",
                             "spot=23105.25\n", "call_wall_distance=94.75 points above spot\n",
                             "put_wall_distance=32.70 points below spot\n", "expected_move_high_distance=45.00 points above spot\n"})
        EXPECT_TRUE(block.contains(QLatin1String(line))) << line << " in " << block.toStdString();
    for (const char* absent : {"max_pain", "vol_trigger", "put_wall=23000", "7000", "gamma_regime"})
        EXPECT_FALSE(block.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(block.startsWith(QLatin1String("symbol=NQ\nmarket_status=open\nspot=23105.25\n")));
}

TEST(AssistantToolAnswersTest, DollarsAndDurationsInWords)
{
    // The sign is spoken as up or down, so the number itself is never negative. Halves round away
    // from zero, giving 1 dollar for 0.5 and -0.5. An amount that rounds to zero dollars but is
    // not negligible, such as -0.4, is "about flat".
    const struct {
        double amount;
        const char* words;
    } dollars[] = {{1.2, "up 1 dollar"},   {-0.4, "about flat"}, {0, "flat"}, {0.004, "flat"},
                   {0.5, "up 1 dollar"},   {-0.5, "down 1 dollar"}, {-1234.4, "down 1234 dollars"},
                   {250, "up 250 dollars"}};
    for (const auto& c : dollars)
        EXPECT_EQ(spokenDollars(c.amount), QLatin1String(c.words)) << c.amount;
    // Anything below one minute, negative values included, shares one phrase. 270 minutes split
    // into 4 * 60 + 30, and at 120 the empty minutes part is left out.
    const struct {
        int64_t minutes;
        const char* words;
    } durations[] = {{-3, "under a minute"}, {0, "under a minute"}, {1, "a minute"},       {2, "2 minutes"},
                     {59, "59 minutes"},     {60, "an hour"},        {61, "an hour 1 minutes"},
                     {121, "2 hours 1 minutes"}, {270, "4 hours 30 minutes"}, {120, "2 hours"}};
    for (const auto& c : durations)
        EXPECT_EQ(spokenDuration(c.minutes), QLatin1String(c.words)) << c.minutes;
}

TEST(AssistantToolAnswersTest, BookAnswerNamesPositionsAndTheDay)
{
    EXPECT_EQ(bookAnswer({}, 0, 0, 0, false), QStringLiteral("You're flat. No trades on the book today."));

    // A negative quantity is spoken as short with its size. The open total is passed separately
    // and here equals 100 - 40 = 60.
    const QList<BookPosition> two = {{QStringLiteral("ES"), 2, 6301.25, 100}, {QStringLiteral("NQ"), -1, 23105, -40}};
    const QString both = bookAnswer(two, 60, -85, 3, false);
    EXPECT_EQ(both, QStringLiteral("You're long 2 ES from 6301.25, short 1 NQ from 23105. Open P and L: up 60 dollars. "
                                   "Realized today across 3 trades: down 85 dollars."));

    QList<BookPosition> six;
    for (const char* symbol : {"ES", "NQ", "CL", "GC", "ZB", "6E"})
        six.append({QLatin1String(symbol), 1, 10, 0});
    // A position of quantity zero is placed among the first four on purpose. It must be neither
    // named nor counted: ES, NQ, CL and GC are spoken, leaving ZB and 6E as the 2 more. Counting
    // RTY would push GC out and make it 3.
    six.insert(2, {QStringLiteral("RTY"), 0, 2000, 0});
    const QString many = bookAnswer(six, 0, 0, 0, false);
    EXPECT_TRUE(many.contains(QLatin1String("long 1 GC from 10, and 2 more on the Positions panel. Open P and L: flat.")))
        << many.toStdString();
    for (const char* unsaid : {"ZB", "6E", "RTY"})
        EXPECT_FALSE(many.contains(QLatin1String(unsaid))) << unsaid;
    EXPECT_FALSE(many.contains(QLatin1String("No trades"))) << "a book with positions never says no trades";

    // With the last argument true, an empty list no longer proves a flat book, so the answer must
    // mention the live broker position and must not claim that there were no trades.
    const QString live = bookAnswer({}, 0, 12, 1, true);
    EXPECT_TRUE(live.contains(QLatin1String("live broker position")));
    EXPECT_FALSE(live.contains(QLatin1String("You're flat.")));
    EXPECT_TRUE(live.endsWith(QLatin1String(" Realized today across 1 trade: up 12 dollars."))) << live.toStdString();
    EXPECT_FALSE(bookAnswer({}, 0, 0, 0, true).contains(QLatin1String("No trades")));
}

TEST(AssistantToolAnswersTest, SymbolAnswerSpeaksEveryPositionOnIt)
{
    EXPECT_EQ(symbolPositionAnswer(QStringLiteral("ES"), {{QStringLiteral("ES"), 2, 6301.25, 60}}, 60),
              QStringLiteral("You're long 2 ES from 6301.25. Open P and L on it: up 60 dollars."));
    // An empty list drops the P and L sentence altogether.
    EXPECT_EQ(symbolPositionAnswer(QStringLiteral("GC"), {}, 0), QStringLiteral("You're flat on GC."));
}

int64_t newYorkMs(int hour, int minute)
{
    // Naming the zone makes the instant independent of the machine's local time. The expected
    // clock times in the calendar test are New York times as well.
    return QDateTime(QDate(2026, 3, 11), QTime(hour, minute), QTimeZone("America/New_York")).toMSecsSinceEpoch();
}

TEST(AssistantToolAnswersTest, CalendarAnswerSaysWhatIsNextAndWhatIsOut)
{
    // The later event comes first on purpose: the answers must order events by time, not by their
    // place in the list.
    const QList<CalendarEvent> events = {{QStringLiteral("the Fed decision"), newYorkMs(14, 0)},
                                         {QStringLiteral("the C P I"), newYorkMs(8, 30)}};
    // An event at exactly the current time is already out. The wait is cut to whole minutes, so
    // 59999 ms counts as zero minutes and is spoken as "under a minute".
    const struct {
        const char* name;
        int64_t nowMs;
        const char* answer;
    } cases[] = {
        {"before both", newYorkMs(7, 48),
         "Next: the C P I at 8:30 am, in 42 minutes. Then the Fed decision at 2:00 pm."},
        {"between", newYorkMs(9, 30),
         "Next: the Fed decision at 2:00 pm, in 4 hours 30 minutes. Already out: the C P I at 8:30 am."},
        {"after both", newYorkMs(14, 1),
         "Nothing else today. Already out: the C P I at 8:30 am, the Fed decision at 2:00 pm."},
        {"an event exactly now is out", newYorkMs(8, 30),
         "Next: the Fed decision at 2:00 pm, in 5 hours 30 minutes. Already out: the C P I at 8:30 am."},
        {"under a minute away", newYorkMs(8, 30) - 59999,
         "Next: the C P I at 8:30 am, in under a minute. Then the Fed decision at 2:00 pm."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calendarAnswer(events, c.nowMs), QLatin1String(c.answer)) << c.name;
    EXPECT_EQ(calendarAnswer({}, 0), QStringLiteral("Nothing high-impact on the calendar today."));
}

} // namespace
} // namespace veltrane
