/*
 * Drives AutoDuzaModel through scripted paper-trading days and compares the orders, cancels,
 * trades and texts it yields with worked prices. A typical case publishes a DaySnapshot for one
 * session, then feeds prices and minutes in clock order and reads the DuzaAction list each call
 * returns. Placed entries go back through record(), which gives them order ids, and fill() then
 * plays the executions that open and close trades. Minutes count from midnight, so 570 is 09:30.
 * The cases build their own models and share one CheckReporter, whose failure count is the result.
 */
#include "selftest/AutoDeskSelfTest.h"

#include "paper/AutoDuza.h"
#include "paper/AutoDuzaModel.h"
#include "paper/AutoDuzaRules.h"
#include "paper/DaySnapshot.h"
#include "paper/DuzaTrade.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace veltrane {

namespace autodeskmode {
namespace {

// fixtureA() stamps its snapshot with this date and cashDayWithFills() later asks the ledger for
// the same date, so both have to use the one constant or the day total would find no trades.
const QString kDayA = QStringLiteral("2026-09-08");

// Held apart as the book would arrive from a file, one session of two legs.
const char kNqRules[] =
    "{\"symbol\":\"NQ\",\"qty\":1,\"tick\":0.25,\"pointValue\":20,\"dailyStopPts\":-120,\"maxTradesPerDay\":6,\"costPts\":0.5,"
    "\"sessions\":[{\"id\":\"cash\",\"from\":570,\"to\":955,\"armUntil\":955,\"legs\":["
    "{\"id\":\"overnight\",\"levels\":[\"on_high\",\"on_low\"],\"regime\":\"any\",\"offsetPts\":2,\"targetPts\":50,\"stopPts\":120,\"maxTouches\":1,\"retouchPts\":40,\"fromMinute\":580},"
    "{\"id\":\"ib\",\"levels\":[\"ib_high\",\"ib_low\"],\"regime\":\"any\",\"offsetPts\":2,\"targetPts\":15,\"stopPts\":100,\"maxTouches\":1,\"retouchPts\":40,\"fromMinute\":600}"
    "]}]}";

// The tolerance is far below the 0.25 tick, so a price that is one tick off still fails while
// floating-point noise from offsets and fractions of a range passes.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Text that does not parse gives an empty object instead of an error, so a typo in a fixture shows
// up as failed checks on the parsed rules.
QJsonObject jsonOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The buy flag is the side of the entry order at this level. A price that can be traded from both
// sides, such as yesterday's close, needs two levels with different keys.
DuzaLevel level(const char* key, const char* label, double price, bool buy)
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), price, buy};
}

// Leaving high and low at 0 means that no overnight range is known. The model then skips the range
// filter on walls, and a stop that scales with the range falls back to its fixed distance.
DaySnapshot day(const QString& date, const QString& regime, QList<DuzaLevel> levels, double high = 0.0, double low = 0.0)
{
    DaySnapshot set;
    set.date = date;
    set.regime = regime;
    set.levels = std::move(levels);
    set.rangeHigh = high;
    set.rangeLow = low;
    return set;
}

// The cash day: walls at 6500 / 6540 and last night's range 6490 - 6530.
DaySnapshot fixtureA(const QString& regime = QStringLiteral("positive"))
{
    // The range is 40 points wide, and 0.3 of that is 12, so the scaled overnight stop equals the
    // fixed 12-point one here. The put wall at 6500 lies inside 6490 - 6530 and stays in play; the
    // call wall at 6540 lies outside.
    return day(kDayA, regime,
               {level("put_wall", "the put wall", 6500, true), level("call_wall", "the call wall", 6540, false),
                level("on_low", "the overnight low", 6490, true), level("on_high", "the overnight high", 6530, false)},
               6530, 6490);
}

DaySnapshot londonL1()
{
    // The close at 6515 is listed once as a buy and once as a sell. The first price decides which
    // side can rest: at 6520 the buy below the market arms and the sell does not.
    return day(QStringLiteral("2026-09-09"), QStringLiteral("positive"),
               {level("asia_high", "the Asia high", 6530, false), level("asia_low", "the Asia low", 6500, true),
                level("prev_close_buy", "yesterday's close", 6515, true),
                level("prev_close_sell", "yesterday's close", 6515, false)});
}

DaySnapshot londonL2(const QString& date)
{
    // Both levels are sells above the 7700 at which the cases start. With entries one point in
    // front, the orders rest at 7724.75 and 7707.75, so the close is reached first on the way up.
    return day(date, QStringLiteral("positive"),
               {level("asia_high", "the Asia high", 7725.75, false), level("prev_close_sell", "yesterday's close", 7708.75, false)});
}

DaySnapshot asiaNight(const QString& regime)
{
    // The level list is empty on purpose: the Asia session trades the high and low of its own
    // first half hour, which the model adds from the prices it sees.
    return day(QStringLiteral("2026-09-11"), regime, {});
}

// The model comes back already armed, so when a case expects no order, the cause under test is the
// level, the regime or the clock and not a switched-off engine.
AutoDuzaModel engine(const AutoDuzaRules& rules)
{
    AutoDuzaModel m;
    m.setRules(rules);
    m.armed = true;
    return m;
}

// The same index addresses m.rules.sessions and m.days. An unknown id gives a negative value,
// which stateOf() tolerates but a direct m.days.at() does not.
int sessionOf(const AutoDuzaModel& m, const char* id)
{
    return m.rules.sessionIndex(QString::fromLatin1(id));
}

// Returns copies in their original order, so the result stays valid when the action list it came
// from was a temporary, as in placesOf(m.onPrice(...)).
QList<DuzaAction> ofKind(const QList<DuzaAction>& actions, DuzaAction::Kind kind)
{
    QList<DuzaAction> out;
    for (const DuzaAction& a : actions) {
        if (a.kind == kind)
            out.append(a);
    }
    return out;
}

QList<DuzaAction> placesOf(const QList<DuzaAction>& actions)
{
    return ofKind(actions, DuzaAction::Place);
}

QList<DuzaAction> cancelsOf(const QList<DuzaAction>& actions)
{
    return ofKind(actions, DuzaAction::Cancel);
}

// The state of a level key in a session, under the named leg when one is given.
const DuzaLevelState* stateOf(const AutoDuzaModel& m, int session, const char* key, const char* leg = nullptr)
{
    // The result points into the model's own state list. Look it up again after a call that may
    // add levels, such as publishLevels() or the onPrice() that completes an opening range.
    // Without a leg name the first match wins, which matters in Asia, where two legs hold a state
    // for the same key.
    if (session < 0 || session >= m.days.size())
        return nullptr;
    const AutoDuzaDay& d = m.days.at(session);
    for (const DuzaLevelState& s : d.levelStates) {
        if (s.level.key != QLatin1String(key))
            continue;
        if (leg && m.legOf(d, s).id != QLatin1String(leg))
            continue;
        return &s;
    }
    return nullptr;
}

// The place action of a level key, or null.
const DuzaAction* placeOf(const AutoDuzaModel& m, const QList<DuzaAction>& actions, const char* key,
                          const char* leg = nullptr)
{
    // An action carries indices and no level key, so it is resolved through the states of the
    // model that issued it; pass that same model. The returned pointer refers into the action
    // list, which has to outlive it. Stale or out-of-range indices are skipped instead of read.
    for (const DuzaAction& a : actions) {
        if (a.kind != DuzaAction::Place || a.sessionIndex < 0 || a.sessionIndex >= m.days.size())
            continue;
        const AutoDuzaDay& d = m.days.at(a.sessionIndex);
        if (a.stateIndex < 0 || a.stateIndex >= d.levelStates.size())
            continue;
        const DuzaLevelState& s = d.levelStates.at(a.stateIndex);
        if (s.level.key == QLatin1String(key) && (!leg || m.legOf(d, s).id == QLatin1String(leg)))
            return &a;
    }
    return nullptr;
}

// Matches on side and entry price alone. That suits a check that no order exists at a price, such
// as a sell at 6539 in front of the excluded call wall, where there is no place action to look up
// by key.
bool hasPlace(const QList<DuzaAction>& actions, bool buy, double entry)
{
    return std::any_of(actions.cbegin(), actions.cend(), [&](const DuzaAction& a) {
        return a.kind == DuzaAction::Place && a.buy == buy && near(a.entryPx, entry);
    });
}

// A missing place action counts as a mismatch. Callers rely on that: once this returns true,
// placeOf() for the same key is not null and can be dereferenced later in the same condition.
bool sameLevels(const AutoDuzaModel& m, int session, const char* key, double entry, double target, double stop,
                const QList<DuzaAction>& actions)
{
    const DuzaAction* a = placeOf(m, actions, key);
    return a && near(a->entryPx, entry) && near(a->targetPx, target) && near(a->stopPx, stop)
           && a->sessionIndex == session;
}

// Every place of the step gets a broker id, counting up from `firstId`.
void record(AutoDuzaModel& m, const QList<DuzaAction>& actions, int64_t firstId)
{
    // Ids are handed out in list order and cancels use none up. With firstId 700 and three places
    // the orders become 700, 701 and 702, which are the ids a later cancel has to name. The
    // counter is a local copy, so a caller that records several steps advances its own.
    for (const DuzaAction& a : actions) {
        if (a.kind == DuzaAction::Place)
            m.onOrderResult(a.sessionIndex, a.stateIndex, firstId++);
    }
}

// Plays one execution of a single contract and returns whether the model took it as its own.
// netAfter is the position the book reports after the fill; entries in these cases leave it at 0,
// and the two calls that pass another value expect the fill to be refused.
bool fill(AutoDuzaModel& m, bool buy, double price, const char* type, int64_t atMs, bool exitLeg = false,
          int netAfter = 0)
{
    DuzaFill f;
    f.buy = buy;
    f.qty = 1;
    f.price = price;
    f.orderType = QString::fromLatin1(type);
    f.exitLeg = exitLeg;
    f.netAfter = netAfter;
    f.atMs = atMs;
    return m.manageOpenTrade(f);
}

// Null on an empty ledger. The pointer refers into m.trades, so fetch it again after a fill that
// may append a trade.
const DuzaTrade* lastTrade(const AutoDuzaModel& m)
{
    return m.trades.isEmpty() ? nullptr : &m.trades.constLast();
}

// An open trade fails this even when its other fields match, so a true result also proves that the
// exit was booked. The points are signed: a long from 6501 stopped at 6488 is -13.
bool lastTradeIs(const AutoDuzaModel& m, const char* result, double pts)
{
    const DuzaTrade* t = lastTrade(m);
    return t && !t->isOpen() && t->result == QLatin1String(result) && near(t->pts, pts);
}

// The parts are decoded as UTF-8 because some of them hold the multiplication sign, as in "1 ×
// ES", which would not match if its two bytes were read as Latin-1.
bool containsAll(const QString& text, std::initializer_list<const char*> parts)
{
    return std::all_of(parts.begin(), parts.end(), [&](const char* p) { return text.contains(QString::fromUtf8(p)); });
}

// An absent leg yields a default-constructed one, so comparisons can run without a null check. A
// default field could equal the expected value, so a check for zero should be paired with
// hasLeg().
AutoDuzaLeg legNamed(const AutoDuzaSession& session, const char* id)
{
    for (const AutoDuzaLeg& leg : session.legs) {
        if (leg.id == QLatin1String(id))
            return leg;
    }
    return {};
}

bool hasLeg(const AutoDuzaSession& session, const char* id)
{
    return std::any_of(session.legs.cbegin(), session.legs.cend(),
                       [&](const AutoDuzaLeg& leg) { return leg.id == QLatin1String(id); });
}

AutoDuzaSession sessionNamed(const AutoDuzaRules& rules, const char* id)
{
    // Returns the session by value, so the result can be kept after the rules it was looked up in,
    // often a temporary from applySessionLeash(), are gone.
    return duzaSessionAt(rules.sessions, rules.sessionIndex(QString::fromLatin1(id)));
}

// The five values are what these tests pin of a leg: the regime it trades in, its distances in
// points, its touches per level and its first minute. Offsets, fresh-approach distance and level
// keys are not compared here.
bool legIs(const AutoDuzaLeg& leg, const char* regime, double target, double stop, int touches, int from)
{
    return leg.regime == QLatin1String(regime) && near(leg.targetPts, target) && near(leg.stopPts, stop)
           && leg.maxTouches == touches && leg.fromMinute == from;
}

// Fixture A on a fresh engine, its three 09:41 entries resting under broker ids from `firstId`.
AutoDuzaModel cashDayResting(QList<DuzaAction>* placed, int64_t firstId, const AutoDuzaRules& rules)
{
    // The 09:31 price comes before the 09:40 start of the wall and overnight legs, so the day has
    // seen its open but places nothing. At 09:41 the 6520 price lies between the buys at 6501 and
    // 6491 and the sell at 6529, and all three can rest.
    AutoDuzaModel m = engine(rules);
    const int cash = sessionOf(m, "cash");
    m.publishLevels(cash, fixtureA());
    m.onPrice(6520, 571);
    const QList<DuzaAction> a = m.onPrice(6520, 581);
    // Without this step the model would have no order ids for the entries, and the later checks on
    // cancelled ids would have nothing to compare.
    record(m, a, firstId);
    if (placed)
        *placed = a;
    return m;
}

void defaultsAndCashDay(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const AutoDuzaRules& rules = defaults;
    // The later cases index m.days with these sessions' positions, so their presence is
    // established first.
    r.check(rules.sessionIndex(QStringLiteral("cash")) >= 0 && rules.sessionIndex(QStringLiteral("london")) >= 0,
            QStringLiteral("defaults carry a london and a cash session"));
    const AutoDuzaSession cashSession = sessionNamed(rules, "cash");
    r.check(sessionNamed(rules, "london").armUntil == 475 && !cashSession.legs.isEmpty()
                && cashSession.legs.constFirst().insideRange && cashSession.legs.constFirst().fromMinute == 580,
            QStringLiteral("defaults: London cut at 07:55, walls inside the overnight range from 09:40 (refinement pass 2026-09-08)"));

    AutoDuzaModel m = engine(defaults);
    const int cash = sessionOf(m, "cash");
    m.publishLevels(cash, fixtureA());
    r.check(m.days.at(cash).levelStates.size() == 4, QStringLiteral("four cash levels became four states"));
    // The sample minutes are 09:31, 03:20 and 16:40. The last falls between the cash close and the
    // 18:00 Asia open and has to give -1, not the nearest session.
    r.check(activeSession(rules, 571) == cash && activeSession(rules, 200) == rules.sessionIndex(QStringLiteral("london"))
                && activeSession(rules, 1000) == -1,
            QStringLiteral("the clock maps to the right session"));
    const DuzaLevelState* call = stateOf(m, cash, "call_wall");
    // The level keeps its state and is marked done with a reason instead of being dropped, which
    // is why the count above is four although three can trade.
    r.check(call && call->done && call->why == QLatin1String("outside the overnight range"),
            QStringLiteral("the call wall above the overnight high is out for the day"));
    r.check(m.onPrice(6520, 571).isEmpty(), QStringLiteral("09:31: nothing rests (walls and the overnight leg wait for 09:40)"));
    const QList<DuzaAction> a = m.onPrice(6520, 581);
    r.check(placesOf(a).size() == 3 && !hasPlace(a, false, 6539),
            QStringLiteral("three orders at 09:41: the put wall and the overnight range, not the call wall"));
    // Entry and stop are measured from the level, the target from the entry: 6500 + 1 = 6501, 6501
    // + 6 = 6507 and 6500 - 12 = 6488. The overnight high mirrors this with a 5-point target:
    // 6529, 6524 and 6542.
    r.check(sameLevels(m, cash, "put_wall", 6501, 6507, 6488, a), QStringLiteral("put-wall entry 6501 / target 6507 / stop 6488"));
    r.check(sameLevels(m, cash, "on_high", 6529, 6524, 6542, a) && !placeOf(m, a, "on_high")->buy,
            QStringLiteral("overnight-high entry 6529 / target 6524 / stop 6542"));
    const DuzaAction* wall = placeOf(m, a, "put_wall");
    r.check(wall && wall->buy, QStringLiteral("the put-wall buy is among them"));
}

void legStops(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const AutoDuzaSession cash = sessionNamed(defaults, "cash");
    const AutoDuzaLeg overnight = legNamed(cash, "overnight");
    const AutoDuzaLeg wall = legNamed(cash, "wall");
    // hasLeg() is needed beside the fraction checks, because legNamed() would answer a missing
    // wall leg with a default one that may also read zero.
    r.check(hasLeg(cash, "overnight") && hasLeg(cash, "wall") && overnight.stopFracOfRange > 0.0
                && wall.stopFracOfRange == 0.0,
            QStringLiteral("defaults: only the overnight leg scales its stop to the range"));
    const DuzaLevel high = level("on_high", "the overnight high", 6530, false);
    // The expected stop is 0.3 of the range, kept between 4 and 40 points, counted from the level
    // and not from the entry. A range of 60 gives 18, 10 gives 3 and is raised to 4, 200 gives 60
    // and is cut to 40. The third argument is the tick.
    r.check(near(duzaStopPrice(high, overnight, 0.25, 60), 6548),
            QStringLiteral("a 60-pt range: the overnight stop is 18 through the level (6548)"));
    r.check(near(duzaStopPrice(high, overnight, 0.25, 0), 6542), QStringLiteral("no range known: the fixed 12-pt stop (6542)"));
    r.check(near(duzaStopPrice(high, overnight, 0.25, 10), 6534), QStringLiteral("a 10-pt range: the stop floors at 4 (6534)"));
    r.check(near(duzaStopPrice(high, overnight, 0.25, 200), 6570), QStringLiteral("a 200-pt range: the stop caps at 40 (6570)"));
    r.check(near(duzaStopPrice(level("put_wall", "the put wall", 6500, true), wall, 0.25, 60), 6488),
            QStringLiteral("a wall's stop ignores the range (6488)"));
}

void globexNightAndNoReArm(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel night = engine(defaults);
    const int cash = sessionOf(night, "cash");
    // A 60-point night separates the scaled stop from the fixed one, which fixtureA() cannot do:
    // 0.3 of 60 is 18, so the stops are 6530 + 18 and 6470 - 18, while a fixed 12 would give 6542
    // and 6458.
    night.publishLevels(cash, day(QStringLiteral("2026-09-11"), QStringLiteral("positive"),
                                  {level("on_low", "the overnight low", 6470, true),
                                   level("on_high", "the overnight high", 6530, false)},
                                  6530, 6470));
    night.onPrice(6500, 571);
    const QList<DuzaAction> a = night.onPrice(6500, 581);
    const DuzaAction* high = placeOf(night, a, "on_high");
    const DuzaAction* low = placeOf(night, a, "on_low");
    r.check(high && low && near(high->entryPx, 6529) && near(high->stopPx, 6548) && near(low->entryPx, 6471)
                && near(low->stopPx, 6452),
            QStringLiteral("a 60-pt Globex night: the resting overnight stops sit 18 through the range (6548 / 6452)"));

    AutoDuzaModel m = cashDayResting(nullptr, 11, defaults);
    // The price moved but the three entries still rest, so the step has to return an empty list. A
    // repeated place would leave two orders working at the same level.
    r.check(m.onPrice(6519, 582).isEmpty(), QStringLiteral("armed levels do not re-arm"));
}

void cutoff(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaRules rules = defaults;
    const int cash = rules.sessionIndex(QStringLiteral("cash"));
    // Changes a copy, so the cut at 10:00 stays inside this case. Moving armUntil away from the
    // session end at 955 lets the cutoff and the close be observed apart.
    rules.sessions[cash].armUntil = 600;
    QList<DuzaAction> placed;
    AutoDuzaModel m = cashDayResting(&placed, 700, rules);
    r.check(placesOf(placed).size() == 3, QStringLiteral("cutoff: three entries rest before the cut"));
    // The minutes 599 and 600 pin the boundary: the cut takes effect at the armUntil minute
    // itself, not one minute after it.
    r.check(m.onMinute(599).isEmpty(), QStringLiteral("cutoff: 09:59 pulls nothing"));
    const QList<DuzaAction> pulled = m.onMinute(600);
    QList<int64_t> ids;
    for (const DuzaAction& a : cancelsOf(pulled))
        ids.append(a.orderId);
    // The order in which the cancels arrive is not part of the rule, so the ids are sorted before
    // the comparison.
    std::sort(ids.begin(), ids.end());
    r.check(pulled.size() == 3 && ids == QList<int64_t>{700, 701, 702},
            QStringLiteral("cutoff: 10:00 pulls every resting entry, nothing else"));
    const AutoDuzaDay& d = m.days.at(cash);
    // The call wall was already done for being outside the range and keeps that reason, so a done
    // level is excused from the cutoff text. No level may still be marked resting.
    const bool says = std::all_of(d.levelStates.cbegin(), d.levelStates.cend(), [](const DuzaLevelState& s) {
        return !s.resting && (s.done || s.why == QLatin1String("no new entries after 10:00"));
    });
    r.check(says && !d.closed, QStringLiteral("cutoff: levels say 'no new entries after 10:00', the session is not closed"));
    const bool quiet = m.onMinute(601).isEmpty();
    r.check(quiet && placesOf(m.onPrice(6520, 601)).isEmpty(), QStringLiteral("cutoff: nothing re-arms after it"));
    // The close has to happen even with no orders left, because the closed flag is what ends the
    // day. The entries were pulled at 10:00, so the action list is empty.
    r.check(m.onMinute(955).isEmpty() && m.days.at(cash).closed,
            QStringLiteral("cutoff: the session still closes at 15:55 with nothing left to cancel"));
}

void lateFlipAndCashLegs(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int cash = sessionOf(m, "cash");
    m.publishLevels(cash, fixtureA());
    // Taken as a number before the second publish, since the list it counts grows afterwards.
    const qsizetype before = m.days.at(cash).levelStates.size();
    DaySnapshot flip = fixtureA();
    flip.levels.append(level("gex_flip_buy", "the gamma flip", 6515, true));
    flip.levels.append(level("gex_flip_sell", "the gamma flip", 6515, false));
    // A second snapshot for the same day merges into the first. The four known levels keep their
    // states, so touches and resting orders are not lost, and just the two new keys are added.
    m.publishLevels(cash, flip);
    const AutoDuzaDay& d = m.days.at(cash);
    const auto flipStates = std::count_if(d.levelStates.cbegin(), d.levelStates.cend(), [&](const DuzaLevelState& s) {
        // Checks the leg as well as the key prefix, because a flip level attached to the wrong leg
        // would still bring the total to six.
        return s.level.key.startsWith(QLatin1String("gex_flip")) && m.legOf(d, s).id == QLatin1String("flip");
    });
    r.check(before == 4 && d.levelStates.size() == 6 && flipStates == 2,
            QStringLiteral("late flip: the two flip states join the flip leg (4 -> 6)"));
    // Publishing the same snapshot again has to change nothing. A duplicate state would let one
    // level rest two orders and count its touches twice.
    m.publishLevels(cash, flip);
    r.check(m.days.at(cash).levelStates.size() == 6, QStringLiteral("late flip: a second arrival does not duplicate"));

    const AutoDuzaSession session = sessionNamed(defaults, "cash");
    QStringList ids;
    for (const AutoDuzaLeg& leg : session.legs)
        ids.append(leg.id);
    // Compares the order as well as the ids, so adding, removing or moving a cash leg in the
    // defaults means updating this list.
    r.check(ids == QStringList{QStringLiteral("wall"), QStringLiteral("overnight"), QStringLiteral("flip"), QStringLiteral("ib"),
                               QStringLiteral("yd")},
            QStringLiteral("defaults: five cash legs — walls, overnight, flip, opening half hour, yesterday's range"));
    r.check(legIs(legNamed(session, "ib"), "negative", 3, 16, 2, 600),
            QStringLiteral("defaults: IB fades the opening half hour from 10:00 on negative days, 3 vs 16, two touches"));
    const AutoDuzaLeg yd = legNamed(session, "yd");
    r.check(yd.regime == QLatin1String("positive") && near(yd.targetPts, 3) && near(yd.stopPts, 16) && yd.maxTouches == 3,
            QStringLiteral("defaults: YD fades yesterday's range on positive days, 3 vs 16, three touches"));
}

// Fixture A with prints at the given minutes; the engine afterwards.
AutoDuzaModel openingRun(const AutoDuzaRules& defaults, const QString& regime,
                         std::initializer_list<std::pair<double, int>> prints)
{
    AutoDuzaModel m = engine(defaults);
    m.publishLevels(sessionOf(m, "cash"), fixtureA(regime));
    // Prints have to be listed in rising minutes, as the model takes them as a running clock.
    for (const auto& [price, minute] : prints)
        m.onPrice(price, minute);
    return m;
}

void openingRange(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const QString negative = QStringLiteral("negative");
    AutoDuzaModel m = engine(defaults);
    const int cash = sessionOf(m, "cash");
    // The day is negative because the default opening-range leg trades in that regime, although
    // the levels are the same as on fixtureA()'s positive day.
    m.publishLevels(cash, fixtureA(negative));
    // The extremes 6530 and 6490 fall inside 09:30 - 09:59 and the last print is back in the
    // middle, so the range has to come from remembered highs and lows and not from the latest
    // price.
    for (const auto& [price, minute] : {std::pair{6510.0, 571}, {6530.0, 580}, {6490.0, 590}, {6505.0, 599}})
        m.onPrice(price, minute);
    r.check(m.days.at(cash).levelStates.size() == 4, QStringLiteral("ib: nothing joins before 10:00"));
    // The first print at 600 completes the half hour, and the two levels are added during this
    // call. State pointers are therefore fetched after it.
    m.onPrice(6505, 600);
    const DuzaLevelState* high = stateOf(m, cash, "ib_high");
    const DuzaLevelState* low = stateOf(m, cash, "ib_low");
    r.check(high && low && near(high->level.price, 6530) && near(high->entryPx, 6529) && !high->level.buy
                && near(low->level.price, 6490) && near(low->entryPx, 6491) && low->level.buy,
            QStringLiteral("ib: at 10:00 the half hour's 6530 / 6490 become entries one point in front (6529 / 6491)"));
    // A new high one minute after the range is complete. If the range were still being tracked,
    // the high would become 6540 and its entry 6539 instead of 6529.
    m.onPrice(6540, 601);
    high = stateOf(m, cash, "ib_high");
    r.check(high && near(high->entryPx, 6529), QStringLiteral("ib: prints after 10:00 do not move the opening range"));

    // Levels are built on a positive day too, but they do not rest. The state and its reason have
    // to exist so that the leg can explain its absence. The cash index from the first model is
    // valid here because both use the same rules.
    const AutoDuzaModel positive =
        openingRun(defaults, QStringLiteral("positive"), {{6510, 571}, {6530, 575}, {6490, 585}, {6500, 601}});
    const DuzaLevelState* down = stateOf(positive, cash, "ib_low");
    r.check(down && !down->resting && down->why.contains(QLatin1String("positive")),
            QStringLiteral("ib: on a positive-gamma day the leg stays down and says why"));

    // 577 is seven minutes after the 570 open, beyond the two minutes of grace. The high and low
    // of the missed minutes are unknown, so trading a partial range is ruled out altogether.
    const AutoDuzaModel late = openingRun(defaults, negative, {{6510, 577}, {6530, 585}, {6490, 590}, {6505, 600}});
    const AutoDuzaDay& lateDay = late.days.at(cash);
    r.check(!stateOf(late, cash, "ib_high") && !stateOf(late, cash, "ib_low") && lateDay.lateStart
                && lateDay.firstMinute == 577,
            QStringLiteral("ib: first print at 09:37 - the half hour was not seen from its start, no opening-range levels"));
    // 572 is exactly two minutes after the open, which pins the grace limit as inclusive.
    const AutoDuzaModel grace = openingRun(defaults, negative, {{6510, 572}, {6530, 585}, {6490, 590}, {6505, 600}});
    r.check(stateOf(grace, cash, "ib_high") && stateOf(grace, cash, "ib_low"),
            QStringLiteral("ib: a first print two minutes in still counts as the open (kIbStartGraceMin)"));
}

// Fixture A with 6510 at 09:41 and 6507 at 09:42, each place recorded as id + 900.
AutoDuzaModel slipRun(QList<DuzaAction>* placed, const AutoDuzaRules& rules)
{
    AutoDuzaModel m = engine(rules);
    m.publishLevels(sessionOf(m, "cash"), fixtureA());
    QList<DuzaAction> all;
    // The id moves on by the number of places in each step, so orders from the second price cannot
    // reuse an id. If the first step places three, they are 900 to 902 and the next would be 903.
    int64_t id = 900;
    for (const auto& [price, minute] : {std::pair{6510.0, 581}, {6507.0, 582}}) {
        const QList<DuzaAction> a = m.onPrice(price, minute);
        record(m, a, id);
        id += placesOf(a).size();
        all += a;
    }
    if (placed)
        *placed = all;
    return m;
}

void slippage(CheckReporter& r, const AutoDuzaRules& defaults)
{
    QList<DuzaAction> placed;
    AutoDuzaModel m = slipRun(&placed, defaults);
    const DuzaAction* wall = placeOf(m, placed, "put_wall");
    const DuzaLevelState* wallState = stateOf(m, sessionOf(m, "cash"), "put_wall");
    r.check(wall && wall->stopPx > 0.0 && wallState && wallState->resting,
            QStringLiteral("slip: the put-wall buy rests with a stop"));
    r.check(fill(m, true, 6501, "LMT", 300), QStringLiteral("slip: the entry fills at the limit"));
    // Uses the stop the order was placed with, so the one-point slip stays exact if that price
    // changes. The constant covers a missing order, where the check above has already failed and
    // the run should still go on.
    const double stop = wall ? wall->stopPx : 6488;
    r.check(fill(m, false, stop - 1, "STP", 400), QStringLiteral("slip: the stop leg closes it"));
    const DuzaTrade* t = lastTrade(m);
    r.check(t && t->result == QLatin1String("stop") && near(t->stopPx, 6488),
            QStringLiteral("slip: the trade records the stop it was working"));
    // Slippage is positive when the fill is worse than the stop: 6488 - 6487 = 1.00. The trade
    // keeps the stop and the slip as separate fields, so the planned and the actual exit can both
    // be read later.
    r.check(t && near(t->slipPts, 1.0), QStringLiteral("slip: a long filled one point below its stop records +1.00 of slippage"));

    AutoDuzaModel target = slipRun(nullptr, defaults);
    // The && fixes the order, with the entry filled before the exit. The exit at 6505 is not the
    // 6507 target price, yet it counts as a target, so the result follows the order type and exit
    // leg and not the price.
    const bool closed = fill(target, true, 6501, "LMT", 300) && fill(target, false, 6505, "LMT", 400, true);
    const DuzaTrade* won = lastTrade(target);
    r.check(closed && won && won->result == QLatin1String("target") && won->slipPts == 0.0,
            QStringLiteral("slip: a target exit records no slippage"));
    // Goes through JSON and back because the ledger has to survive being stored. The default trade
    // merely keeps the expression valid when no trade was booked.
    const DuzaTrade back = t ? duzaTradeFromJson(t->toJson()) : DuzaTrade{};
    r.check(t && near(back.stopPx, t->stopPx) && near(back.slipPts, t->slipPts),
            QStringLiteral("slip: stop and slippage survive the JSON round trip"));
}

void descriptions(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const QString plan = defaults.describe();
    // The sentences have to be built from the rule values, so the numbers are expected in digits,
    // and a phrase with the target spelled out must not appear.
    r.check(containsAll(plan, {"The Asia session from 18:00 ET", "London from 03:00 ET", "the morning call wall and put wall",
                               "target 6, stop 12", "1 × ES", "no commissions"})
                && !plan.contains(QLatin1String("target four")),
            QStringLiteral("describe: the ES defaults, from the config (sessions, walls, 6/12, size, no commissions)"));
    bool ok = false;
    // This book differs from the defaults in nearly every printed value. Text copied from the ES
    // plan would therefore fail here: offset 2, targets 50 and 15, stops 120 and 100, and a daily
    // stop of -120.
    const AutoDuzaRules nq = AutoDuzaRules::fromJson(jsonOf(kNqRules), &ok);
    r.check(ok && nq.sessions.size() == 1 && near(nq.costPts, 0.5), QStringLiteral("describe: the NQ book parses, one session, cost 0.5"));
    const QString nqPlan = nq.describe();
    r.check(containsAll(nqPlan, {"The cash session from 09:30 ET",
                                 "last night's Globex high and low from 09:40: a limit 2 in front, target 50, stop 120 through",
                                 "the first half hour's high and low from 10:00: a limit 2 in front, target 15, stop 100 through",
                                 "1 × NQ", "done for the day at -120 pts", "0.5 pt per round trip charged"}),
            QStringLiteral("describe: the NQ book says its two legs, its size, its daily stop and its cost"));
    // The book holds just a cash session, so naming another one would show that the description
    // works from a fixed list.
    r.check(!nqPlan.contains(QLatin1String("London")) && !nqPlan.contains(QLatin1String("Asia")),
            QStringLiteral("describe: a session the book does not run is never named"));
}

void costs(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const AutoDuzaRules nq = AutoDuzaRules::fromJson(jsonOf(kNqRules));
    bool ok = false;
    // Starts the flag at false here and at true for the refused document below, so both outcomes
    // prove that fromJson() wrote it.
    const AutoDuzaRules back = AutoDuzaRules::fromJson(nq.toJson(), &ok);
    r.check(ok && near(back.costPts, 0.5), QStringLiteral("cost: survives the JSON round trip"));
    QJsonObject greedy = jsonOf(kNqRules);
    // An unusable cost is reported through the flag and replaced by zero. Charging 99 points a
    // trade would bury the results of the whole book.
    greedy.insert(QStringLiteral("costPts"), 99);
    bool greedyOk = true;
    const AutoDuzaRules refused = AutoDuzaRules::fromJson(greedy, &greedyOk);
    r.check(!greedyOk && refused.costPts == 0.0, QStringLiteral("cost: an out-of-range cost is refused, never charged"));

    AutoDuzaRules charged = defaults;
    // The cost is in points per round trip and is taken once, at the exit: 6505 - 6501 = 4, less
    // 0.5, gives 3.5. Dollars are computed from the net points, so at 50 a point that is 175 and
    // not 200.
    charged.costPts = 0.5;
    AutoDuzaModel m = slipRun(nullptr, charged);
    const bool closed = fill(m, true, 6501, "LMT", 300) && fill(m, false, 6505, "LMT", 400, true);
    const DuzaTrade* t = lastTrade(m);
    r.check(closed && t && t->result == QLatin1String("target") && near(t->pts, 3.5) && near(t->usd, charged.pointValue * 3.5),
            QStringLiteral("cost: a four-point exit records +3.50 pts after a 0.5 round trip, dollars to match"));
}

// Fills in just the fields the sentence needs. The distance it prints comes from entryPx -
// levelPx, so both have to be set.
DuzaTrade longEntry(double entry, double levelPx, const char* label)
{
    DuzaTrade t;
    t.isLong = true;
    t.qty = 1;
    t.entryPx = entry;
    t.levelPx = levelPx;
    t.label = QString::fromUtf8(label);
    t.session = QStringLiteral("cash");
    return t;
}

void sentences(CheckReporter& r)
{
    // 30702.5 - 30700.5 is 2, which has to read "two points". An empty regime leaves out the gamma
    // clause entirely, with no placeholder.
    const DuzaTrade ib = longEntry(30702.5, 30700.5, "the opening half-hour low");
    r.check(duzaTradeSentence(ib, QString())
                == QLatin1String("Long 1 at 30702.50, two points in front of the opening half-hour low (30700.50), cash "
                                 "session. Tavrin duza, paper."),
            QStringLiteral("note: a two-point offset says two points, and a session with no regime says none"));
    r.check(duzaTradeSentence(ib, QStringLiteral("positive")).contains(QLatin1String("cash session, positive gamma. Tavrin")),
            QStringLiteral("note: a session that took a regime names it"));
    const QString es = duzaTradeSentence(longEntry(6501, 6500, "the put wall"), QString());
    r.check(es.contains(QLatin1String("one point in front of")) && !es.contains(QLatin1String("unknown")),
            QStringLiteral("note: the ES one-point offset still reads one point"));
    // 2.5 is below ten but not whole, and 12 is whole but above ten, so each value tests one of
    // the two conditions for using digits.
    r.check(pointsPhrase(2.5) == QLatin1String("2.50 points") && pointsPhrase(12) == QLatin1String("12 points"),
            QStringLiteral("note: offsets past ten or off the whole point are written in digits"));
}

void sessions(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const AutoDuzaRules& rules = defaults;
    QStringList ids;
    for (const AutoDuzaSession& s : rules.sessions)
        ids.append(s.id);
    // The order follows the trading day, with the evening session first. Other code finds sessions
    // by id, but the list itself is compared in sequence.
    r.check(ids == QStringList{QStringLiteral("asia"), QStringLiteral("london"), QStringLiteral("cash")},
            QStringLiteral("defaults: three sessions — asia, london, cash"));
    const AutoDuzaSession asia = sessionNamed(rules, "asia");
    const AutoDuzaLeg pos = legNamed(asia, "go_pos");
    const AutoDuzaLeg neg = legNamed(asia, "go_neg");
    const QStringList ib{QStringLiteral("ib_high"), QStringLiteral("ib_low")};
    // A session that crosses midnight keeps counting upwards instead of wrapping: 1619 - 1440 =
    // 179, which is 02:59, and the cut at 1440 is 00:00. That keeps from, armUntil and to in
    // rising order, so plain comparisons work.
    r.check(asia.from == 1080 && asia.to == 1619 && asia.armUntil == 1440 && legIs(pos, "positive", 3, 12, 1, 1110)
                && pos.levels == ib && legIs(neg, "negative", 3, 12, 2, 1110),
            QStringLiteral("defaults: asia 18:00-02:59, cut at 00:00, GO positive 3/12 one touch, GO negative 3/12 two touches, "
                           "both from 18:30"));
    const AutoDuzaSession cash = sessionNamed(rules, "cash");
    // Clock minutes before the start of a session that runs past midnight get 1440 added, so 30
    // becomes 1470. The cash session ends the same day and leaves them alone, and 1100 is already
    // past the Asia start.
    r.check(sessMinute(asia, 30) == 1470 && sessMinute(cash, 30) == 30 && sessMinute(asia, 1100) == 1100,
            QStringLiteral("sessMinute: 00:30 reads as 1470 inside the Asia session and as 30 inside the cash session"));
    const int a = rules.sessionIndex(QStringLiteral("asia"));
    const int l = rules.sessionIndex(QStringLiteral("london"));
    // The end minute is exclusive: 178 maps to 1618 and is inside, 179 maps to 1619 and is not.
    // Minute 179 belongs to no session, so Asia is closed before London starts at 180.
    r.check(activeSession(rules, 1085) == a && activeSession(rules, 30) == a && activeSession(rules, 178) == a
                && activeSession(rules, 179) == -1 && activeSession(rules, 180) == l && activeSession(rules, 1000) == -1,
            QStringLiteral("activeSession: 18:05, 00:30 and 02:58 are the Asia session, 02:59 is its close, 03:00 is London, "
                           "16:40 is nothing"));
    // The arguments are the clock minute, the calendar date and the weekday with Sunday as 0.
    // Evening minutes of the overnight session belong to the next day, so both date and weekday
    // move on by one; after midnight the calendar has already moved and nothing is added.
    const auto sunday = duzaDateKey(asia, 1085, QStringLiteral("2026-09-13"), 0);
    const auto friday = duzaDateKey(asia, 1085, QStringLiteral("2026-09-11"), 5);
    const auto afterMidnight = duzaDateKey(asia, 30, QStringLiteral("2026-09-11"), 5);
    const auto cashDay = duzaDateKey(cash, 600, QStringLiteral("2026-09-11"), 5);
    r.check(sunday == std::pair{QStringLiteral("2026-09-14"), 1} && friday == std::pair{QStringLiteral("2026-09-12"), 6}
                && afterMidnight.first == QLatin1String("2026-09-11") && cashDay.first == QLatin1String("2026-09-11"),
            QStringLiteral("trade date: Sunday 18:05 is Monday, Friday 18:05 is Saturday (no session), 00:30 and the cash "
                           "session keep the calendar day"));
}

// The Asia night stepped through its Globex-open half hour from `firstMinute` on.
AutoDuzaModel asiaRun(const AutoDuzaRules& defaults, const QString& regime, int firstMinute, QList<DuzaAction>* at1830)
{
    // The first print decides whether the half hour counts as seen from its start; the later ones
    // set a high of 6512 and a low of 6488. The step at 1110 is 18:30, when the range is complete,
    // and its actions are what the caller inspects.
    AutoDuzaModel m = engine(defaults);
    m.publishLevels(sessionOf(m, "asia"), asiaNight(regime));
    m.onPrice(6500, firstMinute);
    m.onPrice(6512, 1090);
    m.onPrice(6488, 1100);
    const QList<DuzaAction> a = m.onPrice(6500, 1110);
    if (at1830)
        *at1830 = a;
    return m;
}

void asiaSession(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int asia = sessionOf(m, "asia");
    m.publishLevels(asia, asiaNight(QStringLiteral("positive")));
    const AutoDuzaDay& opened = m.days.at(asia);
    r.check(activeSession(m.rules, 1080) == asia && opened.regime == QLatin1String("positive")
                && opened.levelStates.isEmpty() && !opened.closed,
            QStringLiteral("asia: opens at 18:00 with the regime and no levels yet"));
    bool anyPlace = false;
    // onPrice() stands on the left of the || on purpose. With anyPlace first, a true value would
    // skip the call, and the model would miss the remaining prints.
    for (const auto& [price, minute] : {std::pair{6500.0, 1081}, {6512.0, 1090}, {6488.0, 1100}, {6500.0, 1109}})
        anyPlace = !placesOf(m.onPrice(price, minute)).isEmpty() || anyPlace;
    r.check(!anyPlace && m.days.at(asia).levelStates.isEmpty(), QStringLiteral("asia: nothing joins before 18:30"));
    const QList<DuzaAction> a = m.onPrice(6500, 1110);
    // No leg is named, so either leg's state may be returned. Price, side and label are the same
    // for both, and the leg-specific checks follow below.
    const DuzaLevelState* high = stateOf(m, asia, "ib_high");
    const DuzaLevelState* low = stateOf(m, asia, "ib_low");
    r.check(high && low && near(high->entryPx, 6511) && !high->level.buy && near(low->entryPx, 6489) && low->level.buy
                && high->level.label == QLatin1String("the Globex-open high")
                && low->level.label == QLatin1String("the Globex-open low"),
            QStringLiteral("asia: at 18:30 the half hour's 6512 / 6488 become entries one point in front (6511 / 6489), "
                           "named the Globex-open high/low"));
    const DuzaLevelState* negHigh = stateOf(m, asia, "ib_high", "go_neg");
    const DuzaLevelState* negLow = stateOf(m, asia, "ib_low", "go_neg");
    // Both legs watch the same two levels, so the regime has to pick one of them. Four states with
    // two orders are expected; resting both legs would double the position at each price.
    r.check(placesOf(a).size() == 2 && placeOf(m, a, "ib_high", "go_pos") && placeOf(m, a, "ib_low", "go_pos") && negHigh
                && negLow && !negHigh->resting && !negLow->resting && negHigh->why.contains(QLatin1String("positive")),
            QStringLiteral("asia: the positive leg rests both sides, the negative leg stays down and says why"));
    record(m, a, 700);
    r.check(m.onMinute(1439).isEmpty(), QStringLiteral("asia: 23:59 pulls nothing"));
    // The clock value is 0, which the Asia session reads as 1440, the cut itself. Without that
    // mapping midnight would look earlier than the open and the orders would stay.
    const QList<DuzaAction> pulled = m.onMinute(0);
    const DuzaLevelState* posHigh = stateOf(m, asia, "ib_high", "go_pos");
    const DuzaLevelState* posLow = stateOf(m, asia, "ib_low", "go_pos");
    r.check(cancelsOf(pulled).size() == 2 && pulled.size() == 2 && posHigh && posLow && !posHigh->resting
                && posHigh->why == QLatin1String("no new entries after 00:00")
                && posLow->why == QLatin1String("no new entries after 00:00") && !m.days.at(asia).closed,
            QStringLiteral("asia: 00:00 pulls both resting entries, says 'no new entries after 00:00', the session stays open"));
    r.check(placesOf(m.onPrice(6500, 60)).isEmpty(), QStringLiteral("asia: nothing re-arms at 01:00"));
    // 02:58 and 02:59 are stepped one after the other to pin the close to its exact minute. The
    // session has to be over before London can take the clock at 03:00.
    m.onMinute(178);
    r.check(!m.days.at(asia).closed, QStringLiteral("asia: 02:58 is still the session"));
    m.onMinute(179);
    r.check(m.days.at(asia).closed, QStringLiteral("asia: 02:59 closes it, before London"));

    QList<DuzaAction> late;
    // 18:07 is seven minutes after the open, past the same two-minute grace that the cash session
    // uses, so the range is not built.
    const AutoDuzaModel lateDuza = asiaRun(defaults, QStringLiteral("positive"), 1087, &late);
    r.check(placesOf(late).isEmpty() && lateDuza.days.at(asia).levelStates.isEmpty(),
            QStringLiteral("asia: a duza up at 18:07 builds no Globex-open range and places nothing"));

    QList<DuzaAction> rest;
    AutoDuzaModel full = asiaRun(defaults, QStringLiteral("positive"), 1080, &rest);
    const DuzaAction* shortEntry = placeOf(full, rest, "ib_high", "go_pos");
    // The stop is counted from the level and not the entry: 6512 + 12 = 6524. A short from 6511
    // therefore loses 13 points at the stop, one more than the leg's 12.
    r.check(shortEntry && near(shortEntry->entryPx, 6511) && near(shortEntry->stopPx, 6524),
            QStringLiteral("asia: the positive leg's short at 6511 stops 12 through the level (6524)"));
    record(full, rest, 800);
    r.check(fill(full, false, 6511, "LMT", 400), QStringLiteral("asia: the Globex-open high fills short at 6511"));
    r.check(fill(full, true, 6524, "STP", 500) && lastTradeIs(full, "stop", -13.0), QStringLiteral("asia: stopped for -13.00"));
    const DuzaLevelState* used = stateOf(full, asia, "ib_high", "go_pos");
    const DuzaTrade* t = lastTrade(full);
    // go_pos allows one touch, so a single fill finishes the level. The trade takes its date from
    // the published snapshot, which keeps one night under one date on both sides of midnight.
    r.check(used && used->done && used->touches == 1 && t && t->session == QLatin1String("asia")
                && t->date == QLatin1String("2026-09-11"),
            QStringLiteral("asia: one touch and the level is done; the trade is the Asia session's, dated the Globex day"));

    QList<DuzaAction> negRest;
    const AutoDuzaModel negative = asiaRun(defaults, QStringLiteral("negative"), 1080, &negRest);
    const DuzaAction* negShort = placeOf(negative, negRest, "ib_high", "go_neg");
    r.check(negShort && near(negShort->entryPx, 6511) && near(negShort->stopPx, 6524)
                && !placeOf(negative, negRest, "ib_high", "go_pos"),
            QStringLiteral("asia: on a negative night the negative leg rests, stop 12 through (6524 on the short at 6511)"));

    // Checks that values above 1439 are accepted when read back. A parser that limited minutes to
    // one calendar day would damage the end or the cut.
    const AutoDuzaRules back = AutoDuzaRules::fromJson(defaults.toJson());
    const AutoDuzaSession backAsia = sessionNamed(back, "asia");
    r.check(backAsia.id == QLatin1String("asia") && backAsia.to == 1619 && backAsia.armUntil == 1440,
            QStringLiteral("asia: the rules document keeps 02:59 as 1619 and the midnight cut through a round trip"));
}

// Whether a leashed engine places anything at London's 03:01 on the London day.
bool londonArms(const AutoDuzaRules& rules)
{
    AutoDuzaModel m = engine(rules);
    const int london = sessionOf(m, "london");
    // A session that is not in the rules counts as not arming. A caller that needs to tell that
    // from a session kept without legs has to check the index as well, as leash() does.
    if (london < 0)
        return false;
    m.publishLevels(london, londonL1());
    return !placesOf(m.onPrice(6520, 181)).isEmpty();
}

void leash(CheckReporter& r, const AutoDuzaRules& defaults)
{
    // Londons's behaviour is compared under both rule sets, since the unleashed one has to arm for
    // the leashed result to mean anything.
    const AutoDuzaRules cashOnly = applySessionLeash(defaults, QStringLiteral("cash"));
    r.check(sessionNamed(cashOnly, "cash").legs.size() == 5 && sessionNamed(cashOnly, "cash").armUntil == 955
                && londonArms(defaults) && !londonArms(cashOnly),
            QStringLiteral("leash: 'cash' keeps every cash leg and never arms London"));
    bool onlyThatLeg = true;
    // The two texts differ in whether another session is listed too. London has to shrink to the
    // named leg either way, and its 07:55 cutoff belongs to the session and must survive the loss
    // of its other legs.
    for (const char* text : {"cash, london.asia_range", "london.asia_range"}) {
        const AutoDuzaSession london = sessionNamed(applySessionLeash(defaults, QString::fromLatin1(text)), "london");
        onlyThatLeg = onlyThatLeg && london.legs.size() == 1 && london.legs.constFirst().id == QLatin1String("asia_range")
                      && london.armUntil == 475;
    }
    r.check(onlyThatLeg, QStringLiteral("leash: 'london.asia_range' keeps only that leg, cutoff unchanged"));
    // A misspelt leg has to end in no trading, not in a return to the full set of legs.
    const AutoDuzaRules unknown = applySessionLeash(defaults, QStringLiteral("london.no_such_leg"));
    r.check(unknown.sessionIndex(QStringLiteral("london")) >= 0 && !londonArms(unknown),
            QStringLiteral("leash: an unknown leg name leaves the session on the panel and never arms it"));
    // Comparing the complete JSON catches a change in any stored field, not just in the session
    // list.
    r.check(applySessionLeash(defaults, QStringLiteral("  ")).toJson() == defaults.toJson(),
            QStringLiteral("leash: blank means the researched defaults"));
}

void cashDayWithFills(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = cashDayResting(nullptr, 11, defaults);
    const int cash = sessionOf(m, "cash");
    m.onPrice(6519, 582);
    r.check(fill(m, true, 6501, "LMT", 3000), QStringLiteral("the put-wall limit fill is the duza's"));
    const int open = m.openTradeIndex();
    r.check(m.trades.size() == 1 && open == 0 && m.trades.at(0).session == QLatin1String("cash"),
            QStringLiteral("one open trade, in the cash session"));
    // One trade at a time is the rule: once the wall buy is filled, the two remaining entries have
    // to be cancelled, or a second fill could add to or reverse the position.
    const QList<DuzaAction> pulled = m.onPrice(6502, 583);
    r.check(cancelsOf(pulled).size() == 2 && placesOf(pulled).isEmpty() && stateOf(m, cash, "on_low")
                && !stateOf(m, cash, "on_low")->resting && !stateOf(m, cash, "on_high")->resting,
            QStringLiteral("in a trade: both overnight orders are pulled"));
    // The side and order type would fit an exit, but a net position of 1 says that the book is not
    // flat afterwards. The trade has to stay open and wait for its own exit.
    r.check(!fill(m, false, 6503, "LMT", 3500, false, 1) && m.openTradeIndex() == 0,
            QStringLiteral("a fill that leaves the book in a position is not the duza's exit"));
    r.check(fill(m, false, 6505, "LMT", 4000, true), QStringLiteral("the target leg closes it"));
    const DuzaTrade* first = lastTrade(m);
    r.check(first && first->result == QLatin1String("target"), QStringLiteral("closed as target"));
    r.check(first && near(first->pts, 4.0) && near(first->usd, 200.0), QStringLiteral("+4.00 pts = $200 on one ES"));
    const QList<DuzaAction> flat = m.onPrice(6503, 585);
    // The overnight levels were pulled untouched and may rest again at once. The put wall was
    // traded, so price first has to stay at least 6 points away from it for a complete minute.
    r.check(placeOf(m, flat, "on_low") && placeOf(m, flat, "on_high") && !placeOf(m, flat, "put_wall"),
            QStringLiteral("flat: the overnight range re-arms, the put wall needs a fresh approach"));
    record(m, flat, 15);
    // Looks the state up on each use, so it reads the current one after the prices in between.
    const auto wallResting = [&] {
        const DuzaLevelState* s = stateOf(m, cash, "put_wall");
        return s && s->resting;
    };
    // 6507 is 7 points from the wall, but minute 586 is still running. The following 6505 is 5
    // away and spoils that minute, so the first print of 587 cannot re-arm either. Minute 587
    // holds just 6508, and the print at 588 completes it and brings the order back.
    m.onPrice(6507, 586);
    r.check(!wallResting(), QStringLiteral("one tick 6 pts away is not a fresh approach (the minute must complete)"));
    m.onPrice(6505, 586);
    r.check(!wallResting(), QStringLiteral("…and that minute dipped back inside 6"));
    m.onPrice(6508, 587);
    r.check(!wallResting(), QStringLiteral("a minute that dipped back does not re-arm"));
    const QList<DuzaAction> again = m.onPrice(6509, 588);
    const DuzaAction* wall = placeOf(m, again, "put_wall");
    r.check(wallResting() && wall && near(wall->entryPx, 6501),
            QStringLiteral("re-armed after a whole minute 6 pts above the wall"));
    record(m, again, 21);
    r.check(fill(m, true, 6501, "LMT", 7000), QStringLiteral("second put-wall fill"));
    r.check(fill(m, false, 6488, "STP", 8000), QStringLiteral("the stop leg closes it"));
    r.check(lastTradeIs(m, "stop", -13.0), QStringLiteral("stopped for -13.00"));
    int count = 0;
    // The total is the net of both trades, 4 - 13 = -9, and the count comes back through the
    // pointer.
    const double points = m.dayPoints(kDayA, &count);
    r.check(count == 2 && near(points, -9.0), QStringLiteral("day: 2 trades, -9.00 pts"));
    // Price is again more than 6 points above the wall and time has passed, so the used-up touches
    // are the reason that no order returns.
    const QList<DuzaAction> late = m.onPrice(6510, 620);
    const DuzaLevelState* done = stateOf(m, cash, "put_wall");
    r.check(done && done->done && done->touches == 2 && !placeOf(m, late, "put_wall"),
            QStringLiteral("put wall done after two touches"));
}

void negativeDay(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int cash = sessionOf(m, "cash");
    // No range is passed, so the put wall is not filtered. The first price, 6495, is already below
    // it, and a buy limit at 6501 would fill immediately instead of waiting for price to come down
    // to the level.
    m.publishLevels(cash, day(QStringLiteral("2026-09-09"), QStringLiteral("negative"),
                              {level("put_wall", "the put wall", 6500, true), level("on_low", "the overnight low", 6480, true)}));
    r.check(placesOf(m.onPrice(6495, 581)).isEmpty(),
            QStringLiteral("opened through the put wall: nothing rests (no range known: no range filter)"));
    r.check(placesOf(m.onPrice(6503, 582)).isEmpty(), QStringLiteral("back above by 2: still nothing (needs a whole minute 6 away)"));
    // This print completes minute 582, whose price was 6503, too close to the wall. Minute 583
    // then holds 6507, 7 points above, so the next print at 584 arms the level.
    r.check(placesOf(m.onPrice(6507, 583)).isEmpty(), QStringLiteral("a minute that was only 2 above does not count"));
    const QList<DuzaAction> armed = m.onPrice(6508, 584);
    const DuzaAction* wall = placeOf(m, armed, "put_wall");
    r.check(wall && near(wall->entryPx, 6501), QStringLiteral("arms after a whole minute 6 pts above"));
    // The wall is the sole level that can arm on this day, since the overnight leg is held back by
    // the regime, so its order gets id 31, the one the close has to cancel.
    record(m, armed, 31);
    const QList<DuzaAction> ten = m.onPrice(6507, 600);
    const DuzaLevelState* low = stateOf(m, cash, "on_low");
    r.check(!placeOf(m, ten, "on_low") && low && !low->resting, QStringLiteral("overnight leg stays out on a negative-gamma day"));
    const QList<DuzaAction> close = m.onMinute(955);
    const bool cancelled = std::any_of(close.cbegin(), close.cend(),
                                       [](const DuzaAction& a) { return a.kind == DuzaAction::Cancel && a.orderId == 31; });
    r.check(cancelled && m.days.at(cash).closed, QStringLiteral("15:55 cancels the resting order"));
    r.check(m.onPrice(6507, 956).isEmpty(), QStringLiteral("nothing arms after the close"));
}

void flipDays(CheckReporter& r, const AutoDuzaRules& defaults)
{
    const auto flipRun = [&defaults](const char* regime, QList<DuzaAction>* placed) {
        AutoDuzaModel m = engine(defaults);
        // Both sides of the flip are published at the same price. With the market 20 points above,
        // the buy side can rest below it, so the regime is what separates the two runs.
        m.publishLevels(sessionOf(m, "cash"),
                        day(QStringLiteral("2026-09-10"), QString::fromLatin1(regime),
                            {level("gex_flip_buy", "the gamma flip", 6600, true),
                             level("gex_flip_sell", "the gamma flip", 6600, false)}));
        *placed = m.onPrice(6620, 581);
        return m;
    };
    QList<DuzaAction> negative;
    const AutoDuzaModel neg = flipRun("negative", &negative);
    r.check(placeOf(neg, negative, "gex_flip_buy", "flip"), QStringLiteral("the flip rests on a negative-gamma day"));
    QList<DuzaAction> positive;
    const AutoDuzaModel pos = flipRun("positive", &positive);
    r.check(placesOf(positive).isEmpty(), QStringLiteral("the flip stays out on a positive-gamma day"));
    const int cash = sessionOf(pos, "cash");
    const DuzaLevelState* buy = stateOf(pos, cash, "gex_flip_buy");
    r.check(buy && buy->why.contains(QLatin1String("positive")), QStringLiteral("and says the regime is why, not silence"));
}

void londonFirstDay(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int london = sessionOf(m, "london");
    m.publishLevels(london, londonL1());
    r.check(m.days.at(london).levelStates.size() == 4, QStringLiteral("four London levels"));
    const QList<DuzaAction> a = m.onPrice(6520, 181);
    const DuzaAction* high = placeOf(m, a, "asia_high");
    // The targets differ by session: London aims for 3 points, 6529 - 3 = 6526, while the stop
    // stays 12 beyond the level, at 6542. The sell at the close is missing because the market is
    // already above it.
    r.check(high && near(high->entryPx, 6529) && near(high->targetPx, 6526) && near(high->stopPx, 6542)
                && placeOf(m, a, "asia_low") && placeOf(m, a, "prev_close_buy") && !placeOf(m, a, "prev_close_sell")
                && placesOf(a).size() == 3,
            QStringLiteral("London at 03:01 above the close: Asia high, Asia low and the close's buy side arm, target 3 / stop 12 "
                           "on the Asia high"));
    record(m, a, 40);
    r.check(fill(m, false, 6529, "LMT", 2000), QStringLiteral("the Asia-high sell fills"));
    const DuzaTrade* t = lastTrade(m);
    r.check(t && t->session == QLatin1String("london") && t->leg == QLatin1String("asia_range"),
            QStringLiteral("the trade carries its session and leg"));
    r.check(fill(m, true, 6526, "LMT", 3000, true) && lastTradeIs(m, "target", 3.0), QStringLiteral("target at 6526: +3.00"));
    // 480 is 08:00, five minutes past the 475 cutoff. Going flat would normally let levels rest
    // again, so both prints confirm that the cutoff outranks that.
    const bool none = placesOf(m.onPrice(6540, 480)).isEmpty();
    r.check(none && placesOf(m.onPrice(6522, 481)).isEmpty(), QStringLiteral("no new London entries after 07:55"));
    // Counted before the close clears the states. This case sends prices but no onMinute() at the
    // cutoff, so the entries placed at 03:01 are still expected to rest here, and the close has to
    // cancel exactly that many.
    int resting = 0;
    for (const DuzaLevelState& s : m.days.at(london).levelStates)
        resting += s.resting && s.orderId != 0 ? 1 : 0;
    const QList<DuzaAction> close = m.onMinute(565);
    const bool nothingRests = std::none_of(m.days.at(london).levelStates.cbegin(), m.days.at(london).levelStates.cend(),
                                           [](const DuzaLevelState& s) { return s.resting; });
    r.check(m.days.at(london).closed && resting > 0 && cancelsOf(close).size() == resting && nothingRests,
            QStringLiteral("09:25 closes London and cancels what rests"));
}

void londonSecondDay(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int london = sessionOf(m, "london");
    m.publishLevels(london, londonL2(QStringLiteral("2026-09-10")));
    const QList<DuzaAction> a = m.onPrice(7700, 244);
    r.check(placesOf(a).size() == 2 && placeOf(m, a, "asia_high") && placeOf(m, a, "prev_close_sell"),
            QStringLiteral("both London sells rest at once"));
    record(m, a, 50);
    // The entry is 7708.75 - 1 = 7707.75. The ledger has to name the level that was filled, not
    // merely the side, since both resting orders are sells.
    r.check(fill(m, false, 7707.75, "LMT", 2000) && lastTrade(m) && lastTrade(m)->levelKey == QLatin1String("prev_close_sell"),
            QStringLiteral("the close sell fills first"));
    // The order id is read before the next price, because pulling the order changes the state it
    // is stored in.
    const DuzaLevelState* high = stateOf(m, london, "asia_high");
    const int64_t highId = high ? high->orderId : -1;
    const QList<DuzaAction> pulled = m.onPrice(7710, 245);
    r.check(cancelsOf(pulled).size() == 1 && cancelsOf(pulled).constFirst().orderId == highId && placesOf(pulled).isEmpty(),
            QStringLiteral("in a trade: the Asia-high entry is pulled, nothing new rests"));
    // A net of -2 means a second sell landed on top of the open short. The model has to refuse it
    // instead of booking it as an entry or an exit, so the ledger still holds one trade.
    r.check(!fill(m, false, 7724.75, "LMT", 3000, false, -2) && m.trades.size() == 1,
            QStringLiteral("a fill on the pulled order is not the duza's: one trade on the ledger"));
    r.check(m.onPrice(7712, 245).isEmpty(), QStringLiteral("still in the trade: nothing rests"));
    r.check(fill(m, true, 7704.75, "LMT", 4000, true) && lastTradeIs(m, "target", 3.0) && m.openTradeIndex() == -1,
            QStringLiteral("target at 7704.75: +3.00, flat"));
    // Price peaked at 7712, well short of the Asia-high entry at 7724.75, so that level was not
    // touched and may rest at once. The close was traded and has to wait.
    const QList<DuzaAction> again = m.onPrice(7710, 246);
    const DuzaAction* reArmed = placeOf(m, again, "asia_high");
    r.check(reArmed && near(reArmed->entryPx, 7724.75) && !placeOf(m, again, "prev_close_sell"),
            QStringLiteral("flat again: the Asia high re-arms, the close waits for a fresh approach"));
    record(m, again, 60);
    r.check(fill(m, false, 7724.75, "LMT", 6000) && m.trades.size() == 2,
            QStringLiteral("the Asia-high sell fills: the second trade"));
    // A market order is neither the target nor the stop, so the result is "flat" whatever the
    // profit: 7724.75 - 7720 = 4.75.
    r.check(fill(m, true, 7720, "MKT", 7000) && lastTrade(m)->result == QLatin1String("flat"),
            QStringLiteral("the flatten closes the Asia-high short"));
    r.check(lastTradeIs(m, "flat", 4.75) && lastTrade(m)->levelKey == QLatin1String("asia_high"),
            QStringLiteral("flat at 7720: +4.75 on the Asia-high short"));
}

void londonThirdDay(CheckReporter& r, const AutoDuzaRules& defaults)
{
    AutoDuzaModel m = engine(defaults);
    const int london = sessionOf(m, "london");
    m.publishLevels(london, londonL2(QStringLiteral("2026-09-11")));
    const QList<DuzaAction> a = m.onPrice(7700, 244);
    r.check(placesOf(a).size() == 2, QStringLiteral("both London sells rest"));
    record(m, a, 70);
    r.check(fill(m, false, 7707.75, "LMT", 2000), QStringLiteral("the close sell fills"));
    m.onPrice(7712, 245);
    // 7725 is above the entry at 7724.75 but below the level at 7725.75. The order was pulled at
    // 7712, so nothing fills, yet reaching the entry price still uses up one touch.
    m.onPrice(7725, 246);
    const DuzaLevelState* high = stateOf(m, london, "asia_high");
    r.check(high && high->touches == 1 && high->awaitingFresh && !high->done,
            QStringLiteral("a touch taken while in a trade counts: Asia high has one touch and needs a fresh approach"));
    // A short loses as price rises: 7707.75 - 7714.75 = -7.
    r.check(fill(m, true, 7714.75, "STP", 4000) && lastTradeIs(m, "stop", -7.0), QStringLiteral("the close short is stopped: -7.00"));
    // 7720 is 5.75 below the level, just under the 6 needed, so minute 247 does not count once 248
    // begins. Minute 248 holds 7718, which is 7.75 away, and the print at 249 completes it and
    // re-arms the level.
    r.check(placesOf(m.onPrice(7720, 247)).isEmpty(), QStringLiteral("flat: the Asia high does not re-arm on the spot"));
    r.check(placesOf(m.onPrice(7718, 248)).isEmpty(), QStringLiteral("one minute bar on the way is not enough"));
    const QList<DuzaAction> again = m.onPrice(7717, 249);
    const DuzaAction* reArmed = placeOf(m, again, "asia_high");
    high = stateOf(m, london, "asia_high");
    // Re-arming does not reset or raise the count. The touch is added when price reaches the
    // entry, so it still reads 1 while the order rests.
    r.check(reArmed && near(reArmed->entryPx, 7724.75) && high && high->touches == 1,
            QStringLiteral("after a whole minute 6 pts below the Asia high it rests again, on its second touch"));
}

void rulesOutOfRange(CheckReporter& r)
{
    bool ok = true;
    // Two values are out of range, the size at the top and a stop inside a leg. Each is replaced
    // on its own, 25 by 1 and 9999 by 12, while the session and leg around them are kept. The flag
    // starts at true to prove that it is cleared.
    const AutoDuzaRules rules = AutoDuzaRules::fromJson(
        jsonOf("{\"qty\":25,\"sessions\":[{\"id\":\"cash\",\"from\":570,\"to\":955,\"legs\":[{\"id\":\"x\",\"levels\":[\"put_"
               "wall\"],\"stopPts\":9999}]}]}"),
        &ok);
    r.check(!ok && rules.qty == 1 && rules.sessions.size() == 1 && rules.sessions.constFirst().legs.size() == 1
                && near(rules.sessions.constFirst().legs.constFirst().stopPts, 12.0),
            QStringLiteral("rules out of range fall back to the defaults and say so"));
}

} // namespace
} // namespace autodeskmode

// Runs the cases on the built-in defaults. The other overload takes the rules as an argument, so
// altered defaults can be run against the same expected prices.
int autoDeskSelfTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    return autoDeskSelfTest(app, AutoDuzaRules::researchedDefaults(), selectorValue, out);
}

int autoDeskSelfTest(QCoreApplication* app, const AutoDuzaRules& defaults, const QString& selectorValue, std::FILE* out)
{
    using namespace autodeskmode;
    // Only the trading model runs, but the duza's settings keys and state file stay the
    // user's whatever a later check reaches.
    enterHarnessSandbox(app, QStringLiteral("autodesk"));
    // Has to be a named local: it lives until the function returns and so covers the cases below,
    // whereas an unnamed temporary would be destroyed at the end of this statement.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("autodesk"), out);
    // Set up before the first case, so that its lines are covered as well.
    report.appendLinesToFileNamedBy(selectorValue);
    // The cases share no model, so their order affects just the order of the report. The two calls
    // without defaults use fixed inputs and do not depend on the rules passed in.
    defaultsAndCashDay(report, defaults);
    legStops(report, defaults);
    globexNightAndNoReArm(report, defaults);
    cutoff(report, defaults);
    lateFlipAndCashLegs(report, defaults);
    openingRange(report, defaults);
    slippage(report, defaults);
    descriptions(report, defaults);
    costs(report, defaults);
    sentences(report);
    sessions(report, defaults);
    asiaSession(report, defaults);
    leash(report, defaults);
    cashDayWithFills(report, defaults);
    negativeDay(report, defaults);
    flipDays(report, defaults);
    londonFirstDay(report, defaults);
    londonSecondDay(report, defaults);
    londonThirdDay(report, defaults);
    rulesOutOfRange(report);
    std::fprintf(out, "autodesk: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED", report.failures());
    std::fflush(out);
    // Zero means that all checks passed. A failed check is counted and the run goes on, so one run
    // reports the failures of the later cases too.
    return report.failures();
}

} // namespace veltrane
