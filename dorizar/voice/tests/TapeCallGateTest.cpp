// The tape lane's call gate: the floor, the hourly cap, the absorption that waits for the
// floor, the holding follow-up and the lane's own words for counts and prices.
#include "voice/TapeCallGate.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Base for the gate's times; the tables give offsets from it. Being far above zero, it keeps a
// narration time of 0 from holding the lane.
constexpr int64_t kGateStartMs = 1'700'000'000'000;

// Sets fromPrice to the same value as price, so the distance of a sweep comes from ticks alone.
// Ticks default to 0 for blocks and absorptions, whose expected lines mention none.
TapeEvent tapeEvent(int32_t kind, bool isBuy, double lots, double price, int64_t timeMs, int32_t ticks = 0)
{
    TapeEvent event;
    event.kind = kind;
    event.isBuy = isBuy;
    event.lots = lots;
    event.price = price;
    event.fromPrice = price;
    event.ticks = ticks;
    event.timeMs = timeMs;
    return event;
}

// Returns a gate with the ES defaults that has said nothing yet, so the first event meets no floor
// and an empty hour.
TapeCallGate esGate()
{
    TapeCallGate gate;
    TapeThresholds es;
    tapeLaneDefaults(QStringLiteral("ES"), &es);
    gate.restart(es);
    return gate;
}

// The rows share one gate and depend on their order, as each said line moves the floor for the
// next. The floor is 20 s in regular hours and 45 s outside them, and reaching it exactly is
// enough: the line at 20 s blocks the try at 50 s, 30 s later, and lets the one at 65 s through.
// The refusal at 10 s does not restart the wait.
TEST(TapeCallGateTest, TheFloorAndTheCapDecideWhichEventsAreSaid)
{
    struct Run {
        const char* name;
        int64_t atMs;
        bool regular;
        int64_t narrateMs;
        bool said;
        const char* logLine;  // empty: none
    };
    const Run runs[] = {
        {"the first block", 0, true, 0, true, ""},
        {"ten seconds later", 10000, true, 0, false, "sweep 51 lots at 5001.25: inside the 20 s floor"},
        {"twenty seconds after the line", 20000, true, 0, true, ""},
        {"outside regular hours 30 s later", 50000, false, 0, false, "sweep 51 lots at 5001.25: inside the 20 s floor"},
        {"outside regular hours 45 s later", 65000, false, 0, true, ""},
        {"a narration line 5 s ago holds the lane", 100000, true, kGateStartMs + 95000, false,
         "sweep 51 lots at 5001.25: inside the 20 s floor"},
        {"15 s after that narration line", 115000, true, kGateStartMs + 95000, true, ""},
    };
    // Lives outside the loop on purpose; a new gate per row would have no earlier line to measure
    // from.
    TapeCallGate gate = esGate();
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        QList<SpokenTapeLine> out;
        // At 100 s the gate's own last line is 35 s old, so only the narration at 95 s can hold
        // it. The last row comes 20 s after that narration and passes.
        const int32_t kind = run.atMs == 0 ? TapeEvent::Block : TapeEvent::Sweep;
        tapeDecisionLine(gate, {tapeEvent(kind, true, 51, 5001.25, kGateStartMs + run.atMs, 10)}, kGateStartMs + run.atMs,
                         run.regular, 0.0, run.narrateMs, out);
        EXPECT_EQ(out.size(), run.said ? 1 : 0);
        // The log covers the latest call only: a said row expects it empty even right after a
        // refused row.
        EXPECT_EQ(gate.log, *run.logLine ? QStringList{QLatin1String(run.logLine)} : QStringList());
    }

    // Six lines in the hour window outside regular hours: the seventh meets the cap.
    TapeCallGate capped = esGate();
    // The lines are 50 s apart, clear of the 45 s floor, so all six are said and fall between 0
    // and 250 s.
    for (int i = 0; i < 6; ++i) {
        QList<SpokenTapeLine> out;
        const int64_t at = kGateStartMs + i * 50000;
        tapeDecisionLine(capped, {tapeEvent(TapeEvent::Block, false, 12.5, 4999.0, at)}, at, false, 0.0, 0, out);
        ASSERT_EQ(out.size(), 1) << i;
    }
    QList<SpokenTapeLine> out;
    // By now the last line is 150 s old, so the floor has passed and the cap is the only reason
    // left to refuse. All six lines are still inside the hour.
    const int64_t late = kGateStartMs + 400000;
    tapeDecisionLine(capped, {tapeEvent(TapeEvent::Block, false, 12.5, 4999.0, late)}, late, false, 0.0, 0, out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(capped.log, QStringList{QStringLiteral("block 12.5 lots at 4999.00: hourly cap")});
    // The same event at the same moment is now said, because regular hours raise the cap from six
    // to twenty.
    tapeDecisionLine(capped, {tapeEvent(TapeEvent::Block, false, 12.5, 4999.0, late)}, late, true, 0.0, 0, out);
    EXPECT_EQ(out.size(), 1) << "regular hours allow twenty";
}

// Each row sets up a block at 0 and an absorption at 5 s, which the 20 s floor holds back, then
// runs the gate once more. The wait is counted from the absorption, so 35001 ms is 30001 ms of
// waiting and just too long. For a buy absorption at 5000.00, a last price of 5000.75 means that
// the level gave way and the line would no longer be true. At 15 s it is neither said nor logged.
TEST(TapeCallGateTest, AnAbsorptionHeldByTheFloorWaitsUpToThirtySeconds)
{
    struct Case {
        const char* name;
        int64_t runAtMs;  // the second run, after the block at 0 and the absorption at 5 s
        double lastPrice;
        bool said;
        const char* logLine;
    };
    const Case cases[] = {
        {"said once the floor passes", 20000, 5000.0, true, ""},
        {"the price went through the level", 20000, 5000.75, false, "absorption at 5000.00 went through while it waited"},
        {"no last price skips the went-through test", 20000, 0.0, true, ""},
        {"waited too long", 35001, 5000.0, false, "absorption at 5000.00 waited 30 s for the floor"},
        {"still inside the floor", 15000, 5000.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TapeCallGate gate = esGate();
        QList<SpokenTapeLine> out;
        tapeDecisionLine(gate, {tapeEvent(TapeEvent::Block, false, 80, 4990.0, kGateStartMs)}, kGateStartMs, true, 0.0,
                         0, out);
        ASSERT_EQ(out.size(), 1);
        const int64_t held = kGateStartMs + 5000;
        tapeDecisionLine(gate, {tapeEvent(TapeEvent::Absorption, true, 98, 5000.0, held)}, held, true, 0.0, 0, out);
        EXPECT_TRUE(gate.hasPendingAbsorption);
        EXPECT_TRUE(gate.log.isEmpty()) << "a held absorption leaves no line";
        out.clear();
        // No new events are passed, so a line here can only come from the held absorption. The
        // gate therefore has to be run even when the tape is quiet.
        tapeDecisionLine(gate, {}, kGateStartMs + c.runAtMs, true, c.lastPrice, 0, out);
        EXPECT_EQ(out.size(), c.said ? 1 : 0);
        EXPECT_EQ(gate.log, *c.logLine ? QStringList{QLatin1String(c.logLine)} : QStringList());
    }
}

// The short line needs the same price, the same side, a recent block and a block line that was
// heard. The first row meets all of these, and each other row breaks one and gets the full
// sentence. It calls tapeSpeakEvent directly, so the floor and the cap play no part.
TEST(TapeCallGateTest, AnAbsorptionAtTheBlocksPriceSoonAfterItIsSaidAsHolding)
{
    struct Case {
        const char* name;
        int64_t afterMs;
        bool absorptionIsBuy;
        bool blockHeard;
        const char* line;
    };
    const Case cases[] = {
        {"40 s after a buy block", 40000, true, true, "It is holding."},
        {"95 s after", 95000, true, true, "Ninety-eight lots lifted the offer at the twenty-four point two five, and it has "
                                          "not gone through."},
        {"the other side", 40000, false, true, "Ninety-eight lots hit the bid at the twenty-four point two five, and it "
                                               "has not gone through."},
        {"the block line was not heard", 40000, true, false, "Ninety-eight lots lifted the offer at the twenty-four point "
                                                             "two five, and it has not gone through."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TapeCallGate gate = esGate();
        QList<SpokenTapeLine> out;
        tapeSpeakEvent(gate, tapeEvent(TapeEvent::Block, true, 120, 21024.25, kGateStartMs), out);
        EXPECT_EQ(out.first().text, QStringLiteral("One hundred twenty lot buyer lifted the offer at the twenty-four point two five."));
        // Clearing the flag stands for a block line that never reached the listener, to whom "It
        // is holding." would refer to nothing.
        gate.hasLastSpoken = c.blockHeard;
        tapeSpeakEvent(gate, tapeEvent(TapeEvent::Absorption, c.absorptionIsBuy, 98, 21024.25, kGateStartMs + c.afterMs), out);
        EXPECT_EQ(out.last().text, QLatin1String(c.line));
    }
}

// Counts are rounded to whole lots, so 99.6 becomes one hundred, while 1500 and -3 stay in digits.
// Prices are shortened to the last two digits before the point: 21024.25 gives twenty-four, and
// 20103.75 gives oh three. When those digits are 00 the hundreds or thousands are spoken instead,
// since "zero" would not name a level.
TEST(TapeCallGateTest, TheLaneSpeaksCountsAndPricesInItsOwnWords)
{
    const struct {
        double lots;
        const char* words;
    } counts[] = {{0, "zero"}, {51, "fifty-one"}, {120, "one hundred twenty"}, {500, "five hundred"}, {1500, "1500"},
                  {-3, "-3"}, {99.6, "one hundred"}};
    for (const auto& c : counts)
        EXPECT_EQ(spokenHundreds(c.lots).toStdString(), c.words) << c.lots;

    const struct {
        double price;
        double tick;
        const char* words;
    } prices[] = {{5024.5, 0.25, "the twenty-four point five"},   {21024.25, 0.25, "the twenty-four point two five"},
                  {21019.0, 0.25, "the nineteen"},                {20103.75, 0.25, "the oh three point seven five"},
                  {20800.0, 0.25, "the eight hundred"},           {7800.0, 1.0, "the seventy-eight hundred"},
                  {31000.0, 1.0, "the thirty-one thousand"},      {4512.0, 0.0, "the twelve"},
                  {42.37, 0.01, "the forty-two point three seven"}};
    // Decimals are read digit by digit without a trailing zero, so 5024.5 ends in "point five",
    // and a whole price has no decimal part.
    for (const auto& c : prices)
        EXPECT_EQ(spokenPriceLevel(c.price, c.tick).toStdString(), c.words) << c.price;

    // The side picks both the noun and the direction: a buyer sweeps up to the price, a seller
    // down to it. A single tick takes the singular.
    EXPECT_EQ(tapePrintLine(tapeEvent(TapeEvent::Sweep, true, 51, 21019.0, 1, 10), 0.25, false),
              QStringLiteral("Fifty-one lot buyer swept ten ticks, up to the nineteen."));
    EXPECT_EQ(tapePrintLine(tapeEvent(TapeEvent::Sweep, false, 104, 20986.25, 1, 1), 0.25, false),
              QStringLiteral("One hundred four lot seller swept one tick, down to the eighty-six point two five."));
    // The summary keeps list order and gives kind, lots and price without the side. Prices have
    // two decimals, while lots show a fraction only when they have one, as in 150 and 12.5.
    EXPECT_EQ(tapeEventsSummary({tapeEvent(TapeEvent::Block, true, 150, 5000.0, 1),
                                 tapeEvent(TapeEvent::Absorption, false, 12.5, 4999.75, 2)}),
              QStringLiteral("block:150@5000.00 absorb:12.5@4999.75"));
}

} // namespace
} // namespace veltrane
