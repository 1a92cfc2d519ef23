// The duza's model: published levels and prints become resting entries, pulls and
// re-arms; fills open and close trades; the clock pulls at the cut-off and flattens.
#include "paper/AutoDuzaModel.h"

#include "AutoDuzaTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace veltrane {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in DuzaAction's own
// namespace. Inside the anonymous namespace below, a failed match would print raw bytes instead of
// fields.
void PrintTo(const DuzaAction& a, std::ostream* os)
{
    *os << "{kind " << a.kind << " session " << a.sessionIndex << " state " << a.stateIndex << (a.buy ? " buy " : " sell ")
        << a.entryPx << "/" << a.targetPx << "/" << a.stopPx << " order " << a.orderId << "}";
}

namespace {

// These index both rules.sessions and model.days. They follow the order of the default rules, so
// reordering the default sessions would point the tests below at the wrong day.
constexpr int kCash = 2;
constexpr int kLondon = 1;
constexpr int kAsia = 0;
const QString kDate = QStringLiteral("2026-09-08");

// Minutes since midnight, the unit the model's clock takes: at(9, 41) is 581. There is no day in
// it, so a time after midnight starts again from 0.
int at(int hour, int minute)
{
    return hour * 60 + minute;
}

// The argument order differs from the aggregate's, which is key, label, price, buy. The label is
// last here so that tests which don't read it can leave it out.
DuzaLevel level(const char* key, double price, bool buy, const char* label = "")
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), price, buy};
}

// Published alone for the cash session, the list order gives the state indexes that tests name
// directly: put wall 0, call wall 1, overnight low 2, overnight high 3. With the default range of
// 6490 to 6530 the call wall at 6540 lies outside. Passing another high or low changes the range
// alone; the overnight levels stay at 6530 and 6490.
DaySnapshot cashSet(const QString& regime = QStringLiteral("positive"), double high = 6530, double low = 6490)
{
    DaySnapshot set;
    set.date = kDate;
    set.regime = regime;
    set.levels = {level("put_wall", 6500, true, "the put wall"), level("call_wall", 6540, false, "the call wall"),
                  level("on_low", 6490, true, "the overnight low"), level("on_high", 6530, false, "the overnight high")};
    set.rangeHigh = high;
    set.rangeLow = low;
    return set;
}

// Rules go in before anything is published, because the entry prices and the filtering that tests
// read back are worked out from the legs at publishing.
AutoDuzaModel armedModel(AutoDuzaRules rules = {})
{
    AutoDuzaModel model;
    model.setRules(rules);
    model.armed = true;
    return model;
}

// Returns the first match, so for a key that two legs share, such as Asia's opening high and low,
// the second leg's state has to be reached by index. The pointer goes into the model's own list
// and is good only while that list is neither grown nor replaced.
const DuzaLevelState* stateOf(const AutoDuzaModel& model, int session, const char* key)
{
    for (const DuzaLevelState& s : model.days.at(session).levelStates) {
        if (s.level.key == QLatin1String(key))
            return &s;
    }
    return nullptr;
}

// Places give their resting entries order ids 100, 101, ...
void answerPlaces(AutoDuzaModel& model, const QList<DuzaAction>& actions, int64_t firstId = 100)
{
    // The counter moves on for Place actions alone, so ids follow the order of placing. After the
    // usual 09:41 print of the cash set, the put wall has 100, the overnight low 101 and the
    // overnight high 102.
    for (const DuzaAction& a : actions) {
        if (a.kind == DuzaAction::Place)
            model.onOrderResult(a.sessionIndex, a.stateIndex, firstId++);
    }
}

// The fill of the resting entry at that level, known by its own order id: the trade's index.
int fillEntryAt(AutoDuzaModel& model, int session, const char* key, double price, int64_t atMs)
{
    // An unknown key gives -1, the same answer the model gives for a fill it doesn't own. Callers
    // therefore assert on the index before they read a trade.
    const DuzaLevelState* s = stateOf(model, session, key);
    return s ? model.onEntryFilled(s->orderId, 1, price, atMs) : -1;
}

// Kind, quantity and order id keep the struct's defaults. Expected actions built here therefore
// describe a new entry which has no order id yet.
DuzaAction place(int state, bool buy, double entry, double target, double stop)
{
    DuzaAction a;
    a.sessionIndex = kCash;
    a.stateIndex = state;
    a.buy = buy;
    a.entryPx = entry;
    a.targetPx = target;
    a.stopPx = stop;
    return a;
}

// Prices are compared exactly, which works because quarter-point prices have an exact binary form.
// An expected price off that grid could fail over rounding alone.
bool sameAction(const DuzaAction& a, const DuzaAction& b)
{
    return a.kind == b.kind && a.sessionIndex == b.sessionIndex && a.stateIndex == b.stateIndex && a.buy == b.buy
           && a.qty == b.qty && a.entryPx == b.entryPx && a.targetPx == b.targetPx && a.stopPx == b.stopPx
           && a.orderId == b.orderId;
}

// Order counts, since actions are compared pairwise. The size is checked first so that at(i) stays
// in bounds on both lists, and the cast avoids comparing Qt's signed size with the vector's
// unsigned one.
MATCHER_P(ActionsAre, expected, "")
{
    if (arg.size() != static_cast<qsizetype>(expected.size()))
        return false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (!sameAction(arg.at(i), expected.at(i)))
            return false;
    }
    return true;
}

TEST(AutoDuzaModelTest, PublishingMakesOneStatePerLevelAndLegAndFiltersByTheRange)
{
    // The call wall at 6540 is above the range's high of 6530 and the wall leg accepts only levels
    // inside it, so its state is kept but starts out done, with the reason recorded.
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    ASSERT_EQ(model.days.at(kCash).levelStates.size(), 4);
    const DuzaLevelState* call = stateOf(model, kCash, "call_wall");
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->done);
    EXPECT_EQ(call->why, QStringLiteral("outside the overnight range"));
    EXPECT_FALSE(stateOf(model, kCash, "on_high")->done) << "the overnight leg is not filtered";
    // Entries sit one point in front of the level, on the side price comes from: 6500 + 1 for the
    // buy and 6530 - 1 for the sell.
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->entryPx, 6501.0);
    EXPECT_EQ(stateOf(model, kCash, "on_high")->entryPx, 6529.0);

    model.publishLevels(kCash, cashSet());
    EXPECT_EQ(model.days.at(kCash).levelStates.size(), 4) << "the same keys add nothing";
    // The late set mixes one new key with one already known at another price. Four states become
    // five, and the wall stays at 6500, so an entry already resting there keeps matching its
    // level.
    DaySnapshot late;
    late.date = kDate;
    late.levels = {level("gex_flip_buy", 6510, true), level("put_wall", 6400, true)};
    model.publishLevels(kCash, late);
    EXPECT_EQ(model.days.at(kCash).levelStates.size(), 5) << "a late flip joins its leg";
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->level.price, 6500.0) << "a known level keeps its price";
    // An index past the last session has to be ignored. There is nothing to assert; the test
    // passes by returning from the call.
    model.publishLevels(7, late);  // no such session
}

TEST(AutoDuzaModelTest, PrintsPlaceEntriesOnlyOnceTheLegsMayAct)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    // 09:31 is minute 571 and these legs start at minute 580. The states exist already, but each
    // holds its reason for waiting instead of an order.
    EXPECT_TRUE(model.onPrice(6520, at(9, 31)).isEmpty()) << "the legs start at 09:40";
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("before 09:40"));

    // Put wall: entry 6501, target 6 further at 6507, stop 12 below the level itself at 6488. The
    // overnight pair uses a target of 5, so the sell at 6529 aims for 6524 and stops at 6542.
    // State 1 is missing because the range filter finished the call wall.
    const QList<DuzaAction> actions = model.onPrice(6520, at(9, 41));
    // The overnight stops are 0.3 × the 40-point range = 12 through the level.
    EXPECT_THAT(actions, ActionsAre(std::vector<DuzaAction>{place(0, true, 6501, 6507, 6488),
                                                            place(2, true, 6491, 6496, 6478),
                                                            place(3, false, 6529, 6524, 6542)}));
    // No order result has been reported at this point, so the act of placing must already mark the
    // level as taken. Without that, prints arriving before the engine's answer would place
    // duplicates.
    EXPECT_TRUE(model.onPrice(6521, at(9, 41)).isEmpty()) << "a second print places nothing again";

    AutoDuzaModel off = armedModel();
    off.armed = false;
    off.publishLevels(kCash, cashSet());
    EXPECT_TRUE(off.onPrice(6520, at(9, 41)).isEmpty()) << "disarmed";
    // 16:40 falls in the gap between the cash close at 15:55 and the Asia open at 18:00, so no day
    // is there to receive the print.
    EXPECT_TRUE(model.onPrice(6520, at(16, 40)).isEmpty()) << "outside every session";
}

// The stop is measured from the level, not the entry, as 0.3 of the range held between 4 and 40
// points. For a sell at 6530: a range of 60 gives 18 and 6548, a range of 10 gives 3, raised to 4,
// and 6534, and a range of 200 gives 60, cut to 40, and 6570. With no range the leg's fixed 12
// points apply.
TEST(AutoDuzaModelTest, TheStopFollowsTheRangeWithinItsBounds)
{
    const AutoDuzaRules rules;
    // The case table holds references to these legs, so the rules object has to outlive the table.
    const AutoDuzaLeg& overnight = rules.sessions.at(kCash).legs.at(1);
    const AutoDuzaLeg& wall = rules.sessions.at(kCash).legs.at(0);
    const struct {
        const char* name;
        const AutoDuzaLeg& leg;
        double width;
        double stop;
    } cases[] = {{"forty_point_range", overnight, 40, 6542},  {"sixty_point_range", overnight, 60, 6548},
                 {"no_range", overnight, 0, 6542},            {"floors_at_four", overnight, 10, 6534},
                 {"caps_at_forty", overnight, 200, 6570},     {"a_wall_ignores_the_range", wall, 200, 6542}};
    for (const auto& c : cases)
        EXPECT_EQ(duzaStopPrice(level("on_high", 6530, false), c.leg, 0.25, c.width), c.stop) << c.name;
    // 6500.1 - 12 is 6488.1, and the nearest quarter point is 6488.00.
    EXPECT_EQ(duzaStopPrice(level("put_wall", 6500.1, true), wall, 0.25, 0), 6488.0) << "rounded to the tick";
}

// ibPlaced false together with an empty ibWhy marks the late-start case, where no levels are
// expected at all. A non-empty ibWhy means the levels exist but their leg sits out.
struct OpeningRangeCase {
    const char* name;
    const char* regime;
    int firstMinute;
    bool ibPlaced;
    const char* ibWhy;
};

class AutoDuzaOpeningRangeTest : public ::testing::TestWithParam<OpeningRangeCase> {};

// The published set carries only a date and a regime, so whatever levels appear must come from the
// prints: 6530 at 09:45 is the high and 6490 at 09:50 the low.
TEST_P(AutoDuzaOpeningRangeTest, TheFirstHalfHourBecomesLevels)
{
    const OpeningRangeCase& c = GetParam();
    AutoDuzaModel model = armedModel();
    DaySnapshot set;
    set.date = kDate;
    set.regime = QString::fromLatin1(c.regime);
    model.publishLevels(kCash, set);
    // The minute of this first print decides whether the range counts as complete enough to use.
    model.onPrice(6510, c.firstMinute);
    model.onPrice(6530, at(9, 45));
    model.onPrice(6490, at(9, 50));
    EXPECT_TRUE(model.onPrice(6510, at(9, 59)).isEmpty());
    // The first print at or after 10:00 ends the half hour, turns the range into levels and may
    // place entries in the same call. 6510 lies between the two entries, so neither side is
    // already through.
    const QList<DuzaAction> actions = model.onPrice(6510, at(10, 0));
    const AutoDuzaDay& day = model.days.at(kCash);
    EXPECT_TRUE(day.orDone);
    // The late-start case ends here, because the lookups below would find no states.
    if (!c.ibPlaced && !*c.ibWhy) {
        EXPECT_TRUE(day.lateStart);
        EXPECT_TRUE(day.levelStates.isEmpty()) << "a late first print builds no range";
        return;
    }
    ASSERT_EQ(day.levelStates.size(), 2) << "only the ib leg trades them";
    const DuzaLevelState* high = stateOf(model, kCash, "ib_high");
    const DuzaLevelState* low = stateOf(model, kCash, "ib_low");
    ASSERT_TRUE(high && low);
    EXPECT_EQ(high->entryPx, 6529.0);
    EXPECT_EQ(low->entryPx, 6491.0);
    EXPECT_EQ(high->level.label, QStringLiteral("the opening half-hour high"));
    // Both sides or neither: the regime belongs to the leg, so it can't hold back just one of the
    // two levels.
    EXPECT_EQ(actions.size(), c.ibPlaced ? 2 : 0);
    if (!c.ibPlaced) {
        EXPECT_EQ(high->why, QString::fromLatin1(c.ibWhy));
    }
}

// The late limit lies somewhere after 09:32 and no later than 09:37; these cases don't fix the
// exact minute. Case names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDuzaOpeningRangeTest,
    ::testing::Values(OpeningRangeCase{"negative_day_trades_it", "negative", at(9, 30), true, ""},
                      OpeningRangeCase{"positive_day_sits_out", "positive", at(9, 30), false, "positive gamma day"},
                      OpeningRangeCase{"first_print_at_0932_still_counts", "negative", at(9, 32), true, ""},
                      OpeningRangeCase{"first_print_at_0937_is_late", "negative", at(9, 37), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Being away for a moment isn't enough: the prints of a full minute must all stay at least 6
// points above the wall, at 6506 or higher. 09:42 fails at 6502 and 09:43 fails on its dip to
// 6504. 09:44 sees 6508 and 6510, but it can be judged only once a print of 09:45 shows that it is
// over.
TEST(AutoDuzaModelTest, ALevelPriceWentThroughReArmsOnlyAfterAWholeMinuteAway)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    // The overnight levels may place entries during the same prints, so the check picks out the
    // put wall by its entry price of 6501, which no other level in the set shares.
    auto putWallPlaced = [&](const QList<DuzaAction>& actions) {
        return std::any_of(actions.cbegin(), actions.cend(), [](const DuzaAction& a) { return a.entryPx == 6501.0; });
    };
    EXPECT_FALSE(putWallPlaced(model.onPrice(6499, at(9, 41))));
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("price is through the level"));
    EXPECT_FALSE(putWallPlaced(model.onPrice(6502, at(9, 42)))) << "two points back above";
    EXPECT_FALSE(putWallPlaced(model.onPrice(6507, at(9, 43))));
    EXPECT_FALSE(putWallPlaced(model.onPrice(6504, at(9, 43)))) << "a minute that dips back";
    EXPECT_FALSE(putWallPlaced(model.onPrice(6508, at(9, 44))));
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("waiting for a fresh approach"));
    EXPECT_FALSE(putWallPlaced(model.onPrice(6510, at(9, 44))));
    EXPECT_TRUE(putWallPlaced(model.onPrice(6509, at(9, 45)))) << "09:44 stayed at least 6 above the wall";
}

TEST(AutoDuzaModelTest, AWaitForAFreshApproachEndsAcrossMidnight)
{
    // The cut-off moves to the session's end at 02:59, minute 1619, and the leg may act from
    // 18:00, minute 1080. That leaves the wait as the thing which holds the entry back around
    // midnight.
    AutoDuzaRules rules;
    rules.sessions[kAsia].armUntil = 1619;
    rules.sessions[kAsia].legs[1].fromMinute = 1080;
    AutoDuzaModel model = armedModel(rules);
    DaySnapshot set;
    set.date = kDate;
    set.regime = QStringLiteral("negative");
    set.levels = {level("ib_low", 6480, true)};
    model.publishLevels(kAsia, set);
    // Set by hand because the prints start at 23:58, long after the opening half hour. The
    // published ib_low stands in for the range those prints would have built.
    model.days[kAsia].orDone = true;
    // Both Asia legs use ib_low, so the state is taken by index. The reference is bound after the
    // last publish and the last direct write to days, and no level may be added while it is in
    // use.
    const DuzaLevelState& low = model.days.at(kAsia).levelStates.at(1);  // go_neg
    model.onPrice(6479, at(23, 58));
    model.onPrice(6500, at(23, 59));  // the wait's own first minute
    model.onPrice(6500, 0);           // 23:59 is not later than the wait began
    ASSERT_TRUE(low.awaitingFresh);
    // This print lets the model judge 00:00, which is session minute 1440 and so later than 23:59
    // at 1439. Compared as plain clock minutes, 0 would never come after 1439 and the wait would
    // not end. 6500 is 20 points above the level, well over the distance needed.
    const QList<DuzaAction> actions = model.onPrice(6500, 1);
    EXPECT_FALSE(low.awaitingFresh) << "00:00 stayed away: the session's minutes run on past midnight";
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().entryPx, 6481.0);
}

TEST(AutoDuzaModelTest, TheDayGateStopsAtTheDailyStopAndTheTradeCap)
{
    AutoDuzaRules rules;
    // With a limit of 0, a day without trades already stands at it, since a total equal to the
    // stop counts as reached. No losing trade has to be set up.
    rules.dailyStopPts = 0;
    AutoDuzaModel model = armedModel(rules);
    model.publishLevels(kCash, cashSet());
    EXPECT_TRUE(model.onPrice(6520, at(9, 41)).isEmpty());
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("daily stop (+0.00)"));

    AutoDuzaModel capped = armedModel();
    // Eight closed winners reach the cap while their total of +8 stays far from the daily stop, so
    // the cap alone can refuse. A non-zero exitAt is what makes each of them closed.
    for (int i = 0; i < 8; ++i) {
        DuzaTrade t;
        t.date = kDate;
        t.exitAt = 1;
        t.pts = 1;
        capped.trades.append(t);
    }
    QString why;
    EXPECT_FALSE(capped.dayAllowsEntry(kDate, &why));
    EXPECT_EQ(why, QStringLiteral("trade cap (8)"));
    // The same trades don't count toward another date, and the reason pointer may be left out.
    EXPECT_TRUE(capped.dayAllowsEntry(QStringLiteral("2026-09-09")));
}

// -- fills --

class AutoDuzaFillTest : public ::testing::Test {
protected:
    // Every test in this group starts with three entries resting: put wall 100, overnight low 101
    // and overnight high 102. The steps depend on their order, because a fill is recognised only
    // through the id that answerPlaces hands in.
    void SetUp() override
    {
        model = armedModel(rules);
        model.publishLevels(kCash, cashSet());
        placed = model.onPrice(6520, at(9, 41));
        answerPlaces(model, placed);
    }
    // The put-wall entry fills at 6501.
    void fillPutWall() { ASSERT_EQ(fillEntryAt(model, kCash, "put_wall", 6501, kEntryMs), 0); }

    static constexpr int64_t kEntryMs = 1'789'000'000'000;
    AutoDuzaRules rules;
    AutoDuzaModel model;
    QList<DuzaAction> placed;
};

TEST_F(AutoDuzaFillTest, TheEntryFillOpensATradeAndTheNextPrintPullsTheOthers)
{
    fillPutWall();
    // A failed ASSERT inside fillPutWall leaves that helper but not this test, so the size is
    // asserted again before first() is used.
    ASSERT_EQ(model.trades.size(), 1);
    const DuzaTrade& t = model.trades.first();
    // The sequence number starts at 1 while the trade's index starts at 0; the index is what
    // onEntryFilled returns and onExitFilled takes.
    EXPECT_EQ(t.seq, 1);
    EXPECT_EQ(t.session, QStringLiteral("cash"));
    EXPECT_EQ(t.leg, QStringLiteral("wall"));
    EXPECT_EQ(t.levelKey, QStringLiteral("put_wall"));
    EXPECT_TRUE(t.isLong);
    EXPECT_EQ(t.entryAt, kEntryMs);
    EXPECT_TRUE(t.note.endsWith(QStringLiteral("positive gamma. Tavrin duza, paper.")));
    EXPECT_EQ(model.openTradeIndex(), 0);
    // The fill itself counts as a touch, so a traded level uses up part of its leg's allowance.
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->touches, 1);

    // The fill call returns just the trade index, so the remaining entries are pulled by the next
    // print. Until then they are still resting.
    const QList<DuzaAction> pulls = model.onPrice(6515, at(9, 42));
    ASSERT_EQ(pulls.size(), 2);
    EXPECT_EQ(pulls.at(0).kind, DuzaAction::Cancel);
    EXPECT_EQ(pulls.at(0).orderId, 101);
    EXPECT_EQ(pulls.at(1).orderId, 102);
    EXPECT_EQ(stateOf(model, kCash, "on_low")->why, QStringLiteral("in a trade"));

    // Ownership goes by order id alone. Side and price could match by chance, and taking such a
    // fill would open a trade that nobody placed.
    EXPECT_EQ(model.onEntryFilled(999, 1, 6501, kEntryMs + 1), -1)
        << "a fill of another order at the same side and price is not the duza's";
    EXPECT_EQ(model.trades.size(), 1);
    EXPECT_TRUE(model.trades.first().isOpen());
}

struct ExitCase {
    const char* name;
    double costPts;
    double price;
    const char* result;
    double pts;
    double usd;
    double slip;
};

class AutoDuzaExitTest : public ::testing::TestWithParam<ExitCase> {};

// The put-wall long enters at 6501, and one point is worth 50 dollars. Out at 6505 is +4 and $200,
// or 3.5 and $175 after a cost of 0.5. Out at 6487 is -14 and -$700, of which one point is
// slippage below the stop at 6488.
TEST_P(AutoDuzaExitTest, TheExitFillClosesTheTrade)
{
    const ExitCase& c = GetParam();
    AutoDuzaRules rules;
    rules.costPts = c.costPts;
    AutoDuzaModel model = armedModel(rules);
    model.publishLevels(kCash, cashSet());
    answerPlaces(model, model.onPrice(6520, at(9, 41)));
    // Entry at 1000 ms and exit at 61000 ms are exactly one minute apart, which gives the note a
    // duration to state.
    ASSERT_EQ(fillEntryAt(model, kCash, "put_wall", 6501, 1000), 0);
    ASSERT_TRUE(model.onExitFilled(0, c.price, 61000, QString::fromLatin1(c.result)));
    const DuzaTrade& t = model.trades.first();
    EXPECT_EQ(t.result, QString::fromLatin1(c.result));
    EXPECT_DOUBLE_EQ(t.pts, c.pts);
    EXPECT_DOUBLE_EQ(t.usd, c.usd);
    EXPECT_EQ(t.stopPx, 6488.0);
    EXPECT_EQ(t.slipPts, c.slip);
    EXPECT_EQ(t.exitAt, 61000);
    EXPECT_EQ(model.openTradeIndex(), -1);
    const DuzaLevelState* wall = stateOf(model, kCash, "put_wall");
    EXPECT_FALSE(wall->inTrade);
    // Leaving the trade doesn't free the level at once. Price is usually still close by, and an
    // immediate entry would repeat the same approach.
    EXPECT_TRUE(wall->awaitingFresh) << "it waits for a fresh approach";
    EXPECT_TRUE(t.note.contains(QStringLiteral(" min."))) << t.note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoDuzaExitTest,
                         ::testing::Values(ExitCase{"target", 0, 6505, "target", 4, 200, 0},
                                           ExitCase{"target_after_costs", 0.5, 6505, "target", 3.5, 175, 0},
                                           ExitCase{"stop_with_slippage", 0, 6487, "stop", -14, -700, 1},
                                           ExitCase{"flat", 0, 6490, "flat", -11, -550, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first exit wins. A second report for the same trade returns false and leaves result and
// price as they were, so a stop arriving after the target can't rewrite the record.
TEST(AutoDuzaModelTest, AClosedTradeIsClosedOnce)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    answerPlaces(model, model.onPrice(6520, at(9, 41)));
    ASSERT_EQ(fillEntryAt(model, kCash, "put_wall", 6501, 1000), 0);
    ASSERT_TRUE(model.onExitFilled(0, 6507, 2000, QStringLiteral("target")));
    EXPECT_FALSE(model.onExitFilled(0, 6490, 3000, QStringLiteral("stop")));
    EXPECT_FALSE(model.onExitFilled(7, 6490, 3000, QStringLiteral("stop"))) << "no such trade";
    EXPECT_EQ(model.trades.first().result, QStringLiteral("target"));
    EXPECT_EQ(model.trades.first().exitPx, 6507.0);
}

// A refusal by the gates parks the level until price has moved away and returned. That differs
// from an order result of 0, after which the next print may try again.
TEST(AutoDuzaModelTest, AnEntryTheGatesRefuseWaitsForAFreshApproach)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    const QList<DuzaAction> placed = model.onPrice(6520, at(9, 41));
    ASSERT_FALSE(placed.isEmpty());
    model.onOrderRefused(kCash, placed.first().stateIndex, QStringLiteral("refused by the risk gates"));
    const DuzaLevelState* wall = stateOf(model, kCash, "put_wall");
    EXPECT_FALSE(wall->resting);
    EXPECT_TRUE(wall->awaitingFresh);
    EXPECT_EQ(wall->why, QStringLiteral("refused by the risk gates"));
    // The loop allows actions for other levels and rules out only a new Place for the refused one.
    for (const DuzaAction& a : model.onPrice(6520, at(9, 42)))
        EXPECT_FALSE(a.kind == DuzaAction::Place && a.stateIndex == placed.first().stateIndex)
            << "not asked again on every print";
}

// No regime or range is published, and London's levels still place. At 6500 price is already below
// the 6510 at which the close buy would sit, so of the two entries on that close only the sell is
// possible.
TEST(AutoDuzaModelTest, WithBothLondonSellsRestingTheFirstFillPullsTheOther)
{
    AutoDuzaModel model = armedModel();
    DaySnapshot set;
    set.date = kDate;
    set.levels = {level("asia_high", 6520, false), level("asia_low", 6480, true), level("prev_close_buy", 6510, true),
                  level("prev_close_sell", 6510, false)};
    model.publishLevels(kLondon, set);
    const QList<DuzaAction> placed = model.onPrice(6500, at(4, 0));
    ASSERT_EQ(placed.size(), 3) << "asia high, asia low and the close sell; the close buy is through";
    answerPlaces(model, placed);
    // Read before the pull, so that the late fill below can be reported with the id the order
    // really had.
    const int64_t asiaHighId = stateOf(model, kLondon, "asia_high")->orderId;
    ASSERT_EQ(fillEntryAt(model, kLondon, "prev_close_sell", 6509, 1000), 0) << "the close sell";
    EXPECT_EQ(model.trades.first().levelKey, QStringLiteral("prev_close_sell"));
    const QList<DuzaAction> pulls = model.onPrice(6505, at(4, 1));
    ASSERT_EQ(pulls.size(), 2);
    // Once pulled, an order id no longer belongs to the model. The late fill opens no second trade
    // while the first is still running.
    EXPECT_EQ(model.onEntryFilled(asiaHighId, 1, 6519, 2000), -1) << "a late fill of a pulled entry";
    EXPECT_EQ(model.trades.size(), 1);
}

TEST(AutoDuzaModelTest, ATouchWhileInATradeCountsAndUsesUpTheLevel)
{
    AutoDuzaRules rules;
    rules.sessions[kCash].legs[1].maxTouches = 1;
    AutoDuzaModel model = armedModel(rules);
    model.publishLevels(kCash, cashSet());
    answerPlaces(model, model.onPrice(6520, at(9, 41)));
    ASSERT_EQ(fillEntryAt(model, kCash, "put_wall", 6501, 1000), 0);
    // 6529.5 is half a point short of the level but past the entry at 6529, and that is enough for
    // a touch. With one touch allowed the level is finished, although its own order never filled.
    model.onPrice(6529.5, at(9, 45));
    const DuzaLevelState* high = stateOf(model, kCash, "on_high");
    EXPECT_EQ(high->touches, 1);
    EXPECT_TRUE(high->done);
    EXPECT_EQ(high->why, QStringLiteral("touches used"));
}

TEST(AutoDuzaModelTest, ARefusedEntryLeavesTheLevelIdleForALaterPrint)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    const QList<DuzaAction> placed = model.onPrice(6520, at(9, 41));
    // Order id 0 is how a failed placement is reported. The level goes back to idle, not into a
    // wait, so the next suitable print may place it again.
    model.onOrderResult(kCash, placed.first().stateIndex, 0);
    model.onOrderResult(kCash, 99, 5);  // ignored
    const DuzaLevelState* wall = stateOf(model, kCash, "put_wall");
    EXPECT_FALSE(wall->resting);
    EXPECT_EQ(wall->why, QStringLiteral("the paper engine refused the order"));
    // The put wall alone comes back. The overnight entries got no answer either way and still
    // count as resting.
    const QList<DuzaAction> again = model.onPrice(6520, at(9, 42));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().entryPx, 6501.0);
}

// -- the clock --

TEST(AutoDuzaModelTest, TheCutOffPullsRestingEntriesAndTheCloseEndsTheSession)
{
    AutoDuzaRules rules;
    // 600 is 10:00, which brings the cut-off well ahead of the close at 15:55, so the two steps
    // can be checked apart.
    rules.sessions[kCash].armUntil = 600;
    AutoDuzaModel model = armedModel(rules);
    model.publishLevels(kCash, cashSet());
    answerPlaces(model, model.onPrice(6520, at(9, 41)));
    EXPECT_TRUE(model.onMinute(at(9, 59)).isEmpty());
    // The cut-off minute itself already counts: 09:59 leaves the orders alone and 10:00 cancels
    // all three. The session stays open, since a running trade may still need its exit.
    const QList<DuzaAction> pulls = model.onMinute(at(10, 0));
    ASSERT_EQ(pulls.size(), 3);
    for (const DuzaAction& a : pulls)
        EXPECT_EQ(a.kind, DuzaAction::Cancel);
    EXPECT_FALSE(model.days.at(kCash).closed);
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("no new entries after 10:00"));
    EXPECT_TRUE(model.onPrice(6520, at(10, 5)).isEmpty()) << "nothing re-arms";
    EXPECT_TRUE(model.onMinute(at(10, 1)).isEmpty());
    EXPECT_TRUE(model.onMinute(at(15, 55)).isEmpty()) << "nothing left to cancel";
    EXPECT_TRUE(model.days.at(kCash).closed);
    // The closing reason replaces the cut-off reason, even though there was no order left to
    // cancel.
    EXPECT_EQ(stateOf(model, kCash, "put_wall")->why, QStringLiteral("session closed"));
}

TEST(AutoDuzaModelTest, TheAsiaSessionCutsOffAtMidnightAndClosesAt0259)
{
    AutoDuzaModel model = armedModel();
    DaySnapshot set;
    set.date = kDate;
    set.regime = QStringLiteral("negative");
    model.publishLevels(kAsia, set);
    // Prints every five minutes alternate between 6510 and 6515, starting exactly at 18:00 so that
    // the range isn't a late start. The two prints after the loop go back to 18:15 and 18:20,
    // still inside the half hour, and set the high of 6540 and the low of 6480.
    for (int m = at(18, 0); m < at(18, 30); m += 5)
        model.onPrice(6510 + (m % 10), m);
    model.onPrice(6540, at(18, 15));
    model.onPrice(6480, at(18, 20));
    const QList<DuzaAction> placed = model.onPrice(6510, at(18, 35));
    ASSERT_EQ(model.days.at(kAsia).levelStates.size(), 4) << "two legs on the Globex-open high and low";
    EXPECT_EQ(stateOf(model, kAsia, "ib_high")->level.label, QStringLiteral("the Globex-open high"));
    ASSERT_EQ(placed.size(), 2) << "only the negative-gamma leg";
    EXPECT_EQ(placed.at(0).entryPx, 6539.0);
    EXPECT_EQ(placed.at(1).entryPx, 6481.0);
    answerPlaces(model, placed);
    EXPECT_TRUE(model.onMinute(at(23, 59)).isEmpty());
    // Midnight arrives as minute 0 and has to be read as session minute 1440 to reach the cut-off.
    // Taken as it stands, 0 would look earlier than the 18:00 open.
    const QList<DuzaAction> pulls = model.onMinute(0);
    ASSERT_EQ(pulls.size(), 2);
    EXPECT_EQ(model.days.at(kAsia).levelStates.at(3).why, QStringLiteral("no new entries after 00:00")) << "go_neg's low";
    EXPECT_TRUE(model.onMinute(at(2, 58)).isEmpty());
    EXPECT_FALSE(model.days.at(kAsia).closed);
    model.onMinute(at(2, 59));
    EXPECT_TRUE(model.days.at(kAsia).closed);
}

// A clock that skipped a session's end (the machine slept) still ends that day: its
// levels belong to a past trade date.
TEST(AutoDuzaModelTest, ADayWhoseTradeDateHasPassedClosesAtTheNextClockStep)
{
    // clockDate is the calendar date of the clock, while the published day is 2026-09-08. An Asia
    // evening belongs to the next calendar day: 20:00 on the 7th is still this trade date, and
    // 20:00 on the 8th is already the one after.
    struct Case {
        const char* name;
        int session;
        int minute;
        const char* clockDate;
        bool closes;
    };
    const Case cases[] = {
        {"cash, the next morning before its open", kCash, at(8, 0), "2026-09-09", true},
        {"cash, the same day before its close", kCash, at(12, 0), "2026-09-08", false},
        {"Asia, the evening it opens", kAsia, at(20, 0), "2026-09-07", false},
        {"Asia, after midnight of its trade date", kAsia, at(1, 0), "2026-09-08", false},
        {"Asia, the evening after its trade date", kAsia, at(20, 0), "2026-09-08", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoDuzaModel model = armedModel();
        DaySnapshot set = cashSet();
        model.publishLevels(c.session, set);
        // Stays 0 for the Asia cases, which place nothing, so a closing day is expected to return
        // no cancels there.
        int resting = 0;
        if (c.session == kCash) {
            const QList<DuzaAction> placed = model.onPrice(6520, at(9, 41));
            answerPlaces(model, placed);
            resting = int(placed.size());
            ASSERT_GT(resting, 0);
        }
        // The minute alone can't tell that the day is over: 08:00 is before the cash open, yet on
        // the 9th the levels of the 8th have expired. Date and minute have to be read together.
        const QList<DuzaAction> actions = model.closePastDays(c.minute, QString::fromLatin1(c.clockDate), 2);
        EXPECT_EQ(model.days.at(c.session).closed, c.closes);
        EXPECT_EQ(actions.size(), c.closes ? resting : 0) << "a closing day pulls every resting entry";
        for (const DuzaAction& a : actions)
            EXPECT_EQ(a.kind, DuzaAction::Cancel);
    }
}

TEST(AutoDuzaModelTest, ClosingWithATradeOpenFlattensAndTheFlatFillClosesIt)
{
    AutoDuzaModel model = armedModel();
    model.publishLevels(kCash, cashSet());
    answerPlaces(model, model.onPrice(6520, at(9, 41)));
    ASSERT_EQ(fillEntryAt(model, kCash, "put_wall", 6501, 1000), 0);
    // With these entries gone beforehand, the close returns a single action. Otherwise their
    // cancels would come back along with the flatten.
    model.onPrice(6515, at(9, 42));  // pulls the overnight entries
    const QList<DuzaAction> actions = model.onMinute(at(15, 55));
    ASSERT_EQ(actions.size(), 1);
    // Flatten is only a request. The trade stays open until its fill is reported, and the result
    // of 6503 - 6501 = +2.00 comes from that fill, not from the last print.
    EXPECT_EQ(actions.first().kind, DuzaAction::Flatten);
    EXPECT_EQ(actions.first().sessionIndex, kCash);
    ASSERT_TRUE(model.onExitFilled(0, 6503, 5000, QStringLiteral("flat")));
    EXPECT_EQ(model.trades.first().result, QStringLiteral("flat"));
    EXPECT_TRUE(model.trades.first().note.contains(QStringLiteral("Flat at the close at 6503.00: +2.00 pts")));
}

} // namespace
} // namespace veltrane
