/*
 * Drives each level from idle to resting order to trade and back, until its touches are used up.
 * publishLevels opens a session's day and gives every leg that names a level its own state;
 * onPrice then returns Place and Cancel actions, and the owner has to answer each Place through
 * onOrderResult or onOrderRefused. A fill comes in through manageOpenTrade, which opens or closes
 * the trade and moves the state on. All sessions share the trades list, so one open trade holds
 * back entries everywhere. setRules must come first, because days and rules.sessions are matched
 * by position.
 */
#include "paper/AutoDuzaModel.h"

#include "marketdata/PriceFormat.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kTouchesUsedWhy[] = "touches used";

// armUntil counts on the session's own scale and can pass 1440 when the session crosses midnight;
// 1560 is shown as minute 120, two in the morning.
QString duzaNoNewEntriesWhy(const AutoDuzaSession& session)
{
    return QStringLiteral("no new entries after %1").arg(duzaClockText(session.armUntil % 1440));
}

bool duzaTouchesEntry(const DuzaLevelState& s, double x)
{
    return s.level.buy ? x <= s.entryPx : x >= s.entryPx;
}

void setDuzaWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

} // namespace

// An unknown, empty or inverted range gives 0, which makes duzaStopPrice fall back on the leg's
// fixed stopPts.
double duzaRangeWidth(const AutoDuzaDay& day)
{
    return day.rangeHigh > 0.0 && day.rangeLow > 0.0 && day.rangeHigh > day.rangeLow ? day.rangeHigh - day.rangeLow
                                                                                      : 0.0;
}

double duzaRoundToTick(double price, double tick)
{
    return snapToTick(price, tick);
}

// The distance is taken from the level, not from the entry. With stopFracOfRange 0.1, a range of
// 60 gives 6 points, a range of 20 is lifted from 2 to 4, and one of 500 is cut from 50 to 40. A
// buy level at 5000 with 6 points stops at 4994.
double duzaStopPrice(const DuzaLevel& level, const AutoDuzaLeg& leg, double tick, double rangeWidth)
{
    double d = leg.stopPts;
    if (leg.stopFracOfRange > 0.0 && rangeWidth > 0.0)
        d = std::max(4.0, std::min(40.0, leg.stopFracOfRange * rangeWidth));
    return duzaRoundToTick(level.buy ? level.price - d : level.price + d, tick);
}

void AutoDuzaModel::setRules(const AutoDuzaRules& r)
{
    rules = r;
    days.clear();
    for (int i = 0; i < rules.sessions.size(); ++i) {
        AutoDuzaDay day;
        day.sessionIndex = i;
        days.append(day);
    }
}

bool AutoDuzaModel::hasDay(int sessionIndex, const QString& date) const
{
    return sessionIndex >= 0 && sessionIndex < days.size() && !days.at(sessionIndex).date.isEmpty()
           && days.at(sessionIndex).date == date;
}

// Two legs naming the same level get separate states, each with its own entry and touch count. The
// entry lies toward the approaching price: with offsetPts 2, a buy level at 5000 enters at 5002
// and a sell level at 4998.
void AutoDuzaModel::addStatesFor(AutoDuzaDay& day, const DuzaLevel& level)
{
    const AutoDuzaSession session = duzaSessionAt(rules.sessions, day.sessionIndex);
    for (int i = 0; i < session.legs.size(); ++i) {
        const AutoDuzaLeg& leg = session.legs.at(i);
        if (!leg.levels.contains(level.key))
            continue;
        DuzaLevelState state;
        state.legIndex = i;
        state.level = level;
        state.entryPx = duzaRoundToTick(level.buy ? level.price + leg.offsetPts : level.price - leg.offsetPts, rules.tick);
        day.levelStates.append(state);
    }
}

// A new date throws away the whole day, with its states, opening range and closed flag. The same
// date only adds: known keys keep their state, so publishing again resets neither touches nor
// orders, and the first known range and regime stand.
void AutoDuzaModel::publishLevels(int sessionIndex, const DaySnapshot& set)
{
    if (sessionIndex < 0 || sessionIndex >= days.size())
        return;
    AutoDuzaDay& day = days[sessionIndex];
    const bool rangeKnown = set.rangeHigh > 0.0 && set.rangeLow > 0.0;
    if (day.date.isEmpty() || day.date != set.date) {
        AutoDuzaDay fresh;
        fresh.sessionIndex = sessionIndex;
        fresh.date = set.date;
        fresh.regime = set.regime;
        fresh.levels = set.levels;
        fresh.rangeHigh = set.rangeHigh;
        fresh.rangeLow = set.rangeLow;
        day = fresh;
        for (const DuzaLevel& level : set.levels)
            addStatesFor(day, level);
    } else {
        if (rangeKnown && !(day.rangeHigh > 0.0)) {
            day.rangeHigh = set.rangeHigh;
            day.rangeLow = set.rangeLow;
        }
        for (const DuzaLevel& level : set.levels) {
            const bool known = std::any_of(day.levelStates.cbegin(), day.levelStates.cend(),
                                           [&](const DuzaLevelState& s) { return s.level.key == level.key; });
            if (known)
                continue;
            addStatesFor(day, level);
            day.levels.append(level);
        }
        if (day.regime.isEmpty() && !set.regime.isEmpty())
            day.regime = set.regime;
    }
    // Checked at each publication because the range may come after the levels; until it is known,
    // insideRange holds nothing back. A level exactly on the high or low stays in, and a state in
    // a trade is left to finish. A resting order of a level ruled out here is left for onPrice to
    // cancel.
    if (!(day.rangeHigh > 0.0 && day.rangeLow > 0.0))
        return;
    for (DuzaLevelState& s : day.levelStates) {
        if (s.inTrade || s.done || !legOf(day, s).insideRange)
            continue;
        if (s.level.price < day.rangeLow || s.level.price > day.rangeHigh) {
            s.done = true;
            s.why = QStringLiteral("outside the overnight range");
        }
    }
}

AutoDuzaLeg AutoDuzaModel::legOf(const AutoDuzaDay& day, const DuzaLevelState& state) const
{
    const AutoDuzaSession session = duzaSessionAt(rules.sessions, day.sessionIndex);
    if (state.legIndex >= 0 && state.legIndex < session.legs.size())
        return session.legs.at(state.legIndex);
    return {};
}

double AutoDuzaModel::targetPriceOf(const DuzaTrade& trade, const AutoDuzaLeg& leg) const
{
    return duzaRoundToTick(trade.isLong ? trade.entryPx + leg.targetPts : trade.entryPx - leg.targetPts, rules.tick);
}

double AutoDuzaModel::dayPoints(const QString& date, int* count) const
{
    double points = 0.0;
    int n = 0;
    for (const DuzaTrade& t : trades) {
        if (t.date != date)
            continue;
        ++n;
        if (t.exitAt != 0)
            points += t.pts;
    }
    if (count)
        *count = n;
    return points;
}

int AutoDuzaModel::openTradeIndex() const
{
    for (int i = trades.size() - 1; i >= 0; --i) {
        if (trades.at(i).exitAt == 0)
            return i;
    }
    return -1;
}

// Both limits cover all sessions that share the trade date. dailyStopPts has to be negative to
// work as a loss limit: at -30, a day at -30 is stopped and one at -29 goes on, while 0 would stop
// a day before its first trade.
bool AutoDuzaModel::dayAllowsEntry(const QString& date, QString* why) const
{
    int count = 0;
    const double points = dayPoints(date, &count);
    if (points <= rules.dailyStopPts) {
        setDuzaWhy(why, QStringLiteral("daily stop (%1)").arg(duzaPointsText(points)));
        return false;
    }
    if (count < rules.maxTradesPerDay)
        return true;
    setDuzaWhy(why, QStringLiteral("trade cap (%1)").arg(count));
    return false;
}

// The first test that fails gives the reason. fromMinute is included and armUntil is not: with 570
// and 900, minutes 570 to 899 pass. A leg bound to a regime stays out while the day's regime is
// unknown.
bool AutoDuzaModel::legAllowsEntry(const AutoDuzaSession& session, const AutoDuzaLeg& leg, const AutoDuzaDay& day,
                                   int minute, QString* why) const
{
    const int m = sessMinute(session, minute);
    if (m < leg.fromMinute) {
        setDuzaWhy(why, QStringLiteral("before %1").arg(duzaClockText(leg.fromMinute % 1440)));
        return false;
    }
    if (m >= session.armUntil) {
        setDuzaWhy(why, duzaNoNewEntriesWhy(session));
        return false;
    }
    if (leg.regime == QLatin1String("any"))
        return true;
    if (day.regime.isEmpty()) {
        setDuzaWhy(why, QStringLiteral("regime unknown"));
        return false;
    }
    if (day.regime == leg.regime)
        return true;
    setDuzaWhy(why, QStringLiteral("%1 gamma day").arg(day.regime));
    return false;
}

// The opening range, the fresh-approach bars and the cancels come before new entries, so a level
// published or released by a print can be placed on that same print.
QList<DuzaAction> AutoDuzaModel::onPrice(double x, int t)
{
    QList<DuzaAction> actions;
    if (!armed || !(x > 0.0))
        return actions;
    const int g = activeSession(rules, t);
    if (g < 0 || g >= days.size() || days.at(g).date.isEmpty() || days.at(g).closed)
        return actions;
    const AutoDuzaSession session = rules.sessions.at(g);
    const int m = sessMinute(session, t);

    // Opening range: the session's first half hour, when a leg trades it.
    const bool tradesIb = std::any_of(session.legs.cbegin(), session.legs.cend(), [](const AutoDuzaLeg& leg) {
        return leg.levels.contains(QStringLiteral("ib_high")) || leg.levels.contains(QStringLiteral("ib_low"));
    });
    // With from at 570, prints of minutes 570 to 599 widen the range, and the first one from 600
    // on closes it without being counted. orDone lets this happen once a day. A first print at 572
    // is early enough, one at 573 is not.
    if (tradesIb && !days.at(g).orDone) {
        AutoDuzaDay& day = days[g];
        if (day.firstMinute == -1)
            day.firstMinute = m;
        if (m < session.from + 30) {
            if (day.orHigh == 0.0 || x > day.orHigh)
                day.orHigh = x;
            if (day.orLow == 0.0 || x < day.orLow)
                day.orLow = x;
        } else {
            day.orDone = true;
            day.lateStart = day.firstMinute > session.from + kIbStartGraceMin;
            if (!day.lateStart && day.orHigh > 0.0 && day.orLow > 0.0) {
                const bool evening = session.from >= 1080;
                DaySnapshot set;
                // Carrying the day's own date makes publishLevels add the pair; any other date
                // would reset the day.
                set.date = day.date;
                set.levels = {{QStringLiteral("ib_high"),
                               evening ? QStringLiteral("the Globex-open high") : QStringLiteral("the opening half-hour high"),
                               day.orHigh, false},
                              {QStringLiteral("ib_low"),
                               evening ? QStringLiteral("the Globex-open low") : QStringLiteral("the opening half-hour low"),
                               day.orLow, true}};
                publishLevels(g, set);
            }
        }
    }

    // Fresh-approach bars. Minutes compare on the session's own scale so that a wait
    // across midnight still ends.
    for (DuzaLevelState& s : days[g].levelStates) {
        if (!s.awaitingFresh)
            continue;
        if (s.barMinute == -1) {
            s.waitMinute = t;
            s.barMinute = t;
            s.barHigh = s.barLow = x;
        } else if (t == s.barMinute) {
            s.barHigh = std::max(s.barHigh, x);
            s.barLow = std::min(s.barLow, x);
        } else {
            bool passed = false;
            // A bar is judged when a print of another minute arrives, and the bar of the starting
            // minute does not pass. If the wait starts in minute 600, the bar of 601 is the
            // earliest to count, judged at 602 or later. For a buy level at 5000 with retouchPts
            // 5, its low has to be 5005 or higher.
            if (sessMinute(session, s.barMinute) > sessMinute(session, s.waitMinute)) {
                const double away = legOf(days.at(g), s).retouchPts;
                passed = s.level.buy ? s.barLow >= s.level.price + away : s.barHigh <= s.level.price - away;
            }
            if (passed) {
                s.awaitingFresh = false;
                s.barMinute = -1;
            } else {
                s.barMinute = t;
                s.barHigh = s.barLow = x;
            }
        }
    }

    // Done levels give up their resting entries.
    for (AutoDuzaDay& day : days) {
        for (DuzaLevelState& s : day.levelStates) {
            // A state still waiting for its id stays resting, so the cancel goes out on a later
            // print, once onOrderResult has stored the id.
            if (s.done && s.resting && s.orderId != 0) {
                DuzaAction cancel;
                cancel.kind = DuzaAction::Cancel;
                cancel.sessionIndex = day.sessionIndex;
                cancel.orderId = s.orderId;
                actions.append(cancel);
                s.resting = false;
                s.orderId = 0;
            }
        }
    }

    if (openTradeIndex() != -1) {
        // While in a trade nothing else rests; touches still count.
        for (AutoDuzaDay& day : days) {
            for (DuzaLevelState& s : day.levelStates) {
                if (s.inTrade)
                    continue;
                if (s.resting && s.orderId != 0) {
                    DuzaAction cancel;
                    cancel.kind = DuzaAction::Cancel;
                    cancel.sessionIndex = day.sessionIndex;
                    cancel.orderId = s.orderId;
                    actions.append(cancel);
                    s.resting = false;
                    s.orderId = 0;
                }
                if (s.done)
                    continue;
                // Only levels of the running session count touches. awaitingFresh makes a long
                // stay beyond the entry count once: with maxTouches 2, the first touch leaves one,
                // and the second, after a fresh approach, ends the level.
                if (day.sessionIndex == g && !s.awaitingFresh && duzaTouchesEntry(s, x)) {
                    ++s.touches;
                    s.awaitingFresh = true;
                    s.barMinute = -1;
                    s.resting = false;
                    s.orderId = 0;
                    if (s.touches < legOf(day, s).maxTouches) {
                        s.why = QStringLiteral("touched while in a trade");
                    } else {
                        s.done = true;
                        s.why = QString::fromLatin1(kTouchesUsedWhy);
                    }
                } else if (!s.resting) {
                    s.why = QStringLiteral("in a trade");
                }
            }
        }
        return actions;
    }

    AutoDuzaDay& day = days[g];
    for (int j = 0; j < day.levelStates.size(); ++j) {
        DuzaLevelState& s = day.levelStates[j];
        if (s.inTrade || s.resting || s.done)
            continue;
        const AutoDuzaLeg leg = legOf(day, s);
        QString why;
        if (s.touches >= leg.maxTouches) {
            s.done = true;
            s.why = QString::fromLatin1(kTouchesUsedWhy);
            continue;
        }
        if (!dayAllowsEntry(day.date, &why) || !legAllowsEntry(session, leg, day, t, &why)) {
            s.why = why;
            continue;
        }
        const double e = s.entryPx;
        // With an entry of 5002 and armDistancePts 3, a buy order is placed only from 5005 upward;
        // between the two the level just reports that price is at the entry.
        const double a = rules.armDistancePts;
        // A limit placed now could fill at once, so the level waits instead, and no touch is
        // counted. The bar is reset only when the wait begins; doing it on every print would keep
        // a bar from ever completing.
        if (duzaTouchesEntry(s, x)) {
            if (!s.awaitingFresh) {
                s.awaitingFresh = true;
                s.barMinute = -1;
            }
            s.why = QStringLiteral("price is through the level");
        } else if (s.awaitingFresh) {
            s.why = QStringLiteral("waiting for a fresh approach");
        } else if (s.level.buy ? x >= e + a : x <= e - a) {
            DuzaAction place;
            place.kind = DuzaAction::Place;
            place.sessionIndex = g;
            place.stateIndex = j;
            place.buy = s.level.buy;
            place.qty = rules.qty;
            place.entryPx = e;
            place.targetPx = duzaRoundToTick(s.level.buy ? e + leg.targetPts : e - leg.targetPts, rules.tick);
            // The target is counted from the entry but the stop from the level: entry 5002, level
            // 5000, targetPts 10 and stopPts 6 give 5012 and 4994, so 10 points stand against 8.
            place.stopPx = duzaStopPrice(s.level, leg, rules.tick, duzaRangeWidth(day));
            actions.append(place);
            // Set before the owner has answered, or the next print would place the same order
            // again.
            s.resting = true;
            s.orderId = 0;
            s.why.clear();
        } else {
            s.why = QStringLiteral("price at the entry");
        }
    }
    return actions;
}

DuzaLevelState* AutoDuzaModel::stateAt(int sessionIndex, int stateIndex)
{
    if (sessionIndex < 0 || sessionIndex >= days.size())
        return nullptr;
    AutoDuzaDay& day = days[sessionIndex];
    if (stateIndex < 0 || stateIndex >= day.levelStates.size())
        return nullptr;
    return &day.levelStates[stateIndex];
}

// An id of 0 means refusal. Unlike onOrderRefused, this asks for no fresh approach, so the next
// print may place the level again.
void AutoDuzaModel::onOrderResult(int sessionIndex, int stateIndex, int64_t orderId)
{
    DuzaLevelState* state = stateAt(sessionIndex, stateIndex);
    if (!state)
        return;
    DuzaLevelState& s = *state;
    if (orderId != 0) {
        s.orderId = orderId;
        return;
    }
    s.resting = false;
    s.why = QStringLiteral("the paper engine refused the order");
}

void AutoDuzaModel::onOrderRefused(int sessionIndex, int stateIndex, const QString& why)
{
    DuzaLevelState* state = stateAt(sessionIndex, stateIndex);
    if (!state)
        return;
    DuzaLevelState& s = *state;
    s.resting = false;
    s.orderId = 0;
    // Asked again only on a fresh approach, not on every print while the refusal stands.
    s.awaitingFresh = true;
    s.barMinute = -1;
    s.why = why;
}

int AutoDuzaModel::onEntryFilled(int64_t orderId, int qty, double price, int64_t atMs)
{
    if (orderId == 0)
        return -1;
    for (AutoDuzaDay& day : days) {
        for (DuzaLevelState& s : day.levelStates) {
            if (!s.resting || s.inTrade || s.orderId != orderId)
                continue;
            DuzaTrade t;
            int64_t highest = 0;
            for (const DuzaTrade& other : trades)
                highest = std::max(highest, other.seq);
            t.seq = highest + 1;
            t.date = day.date;
            t.session = duzaSessionAt(rules.sessions, day.sessionIndex).id;
            t.leg = legOf(day, s).id;
            t.levelKey = s.level.key;
            t.label = s.level.label;
            t.levelPx = s.level.price;
            t.isLong = s.level.buy;
            t.qty = qty < 1 ? rules.qty : qty;
            t.entryPx = price;
            t.entryAt = atMs;
            t.note = duzaTradeSentence(t, day.regime);
            trades.append(t);
            s.inTrade = true;
            // An index into trades: taking out or reordering trades would point the state at the
            // wrong one.
            s.tradeIndex = trades.size() - 1;
            s.resting = false;
            s.orderId = 0;
            ++s.touches;
            return s.tradeIndex;
        }
    }
    return -1;
}

bool AutoDuzaModel::onExitFilled(int tradeIndex, double price, int64_t atMs, const QString& result)
{
    if (tradeIndex < 0 || tradeIndex >= trades.size() || !trades.at(tradeIndex).isOpen())
        return false;
    for (const AutoDuzaDay& day : days) {
        for (const DuzaLevelState& s : day.levelStates) {
            if (!s.inTrade || s.tradeIndex != tradeIndex)
                continue;
            const double stop = duzaStopPrice(s.level, legOf(day, s), rules.tick, duzaRangeWidth(day));
            closeTrade(tradeIndex, price, atMs, result, stop, day.regime);
            return true;
        }
    }
    // No state holds this trade any more, as after setRules. It is closed all the same, or
    // openTradeIndex would go on blocking new entries.
    closeTrade(tradeIndex, price, atMs, result, 0.0, QString());
    return true;
}

void AutoDuzaModel::closeTrade(int index, double price, int64_t atMs, const QString& result, double stopPx,
                               const QString& regime)
{
    DuzaTrade& t = trades[index];
    t.exitPx = price;
    t.exitAt = atMs;
    // Costs come off once per trade, in points. A long from 5002 to 5012 with costPts 0.5 makes
    // 9.5 points; with a qty of 2 and pointValue 5 that is 95.
    t.pts = (t.isLong ? t.exitPx - t.entryPx : t.entryPx - t.exitPx) - rules.costPts;
    t.usd = t.qty * t.pts * rules.pointValue;
    t.result = result;
    t.stopPx = stopPx;
    t.slipPts = result == QLatin1String("stop") ? (t.isLong ? stopPx - t.exitPx : t.exitPx - stopPx) : 0.0;
    t.note = duzaTradeSentence(t, regime);
    for (AutoDuzaDay& day : days) {
        for (DuzaLevelState& s : day.levelStates) {
            if (!s.inTrade || s.tradeIndex != index)
                continue;
            s.inTrade = false;
            s.tradeIndex = -1;
            s.resting = false;
            s.orderId = 0;
            s.awaitingFresh = true;
            s.barMinute = -1;
            if (s.touches >= legOf(day, s).maxTouches) {
                s.done = true;
                s.why = QString::fromLatin1(kTouchesUsedWhy);
            }
        }
    }
}

namespace {

// Clears the order id from the state, so callers have to find out beforehand whether there was
// one; they pass the action on only when there was.
DuzaAction duzaCancelOf(const AutoDuzaDay& day, DuzaLevelState& s)
{
    DuzaAction cancel;
    cancel.kind = DuzaAction::Cancel;
    cancel.sessionIndex = day.sessionIndex;
    cancel.orderId = s.orderId;
    s.resting = false;
    s.orderId = 0;
    return cancel;
}

// Ends the day: pulls what still rests and flattens a trade still open.
void closeDuzaDay(AutoDuzaDay& day, QList<DuzaAction>& actions)
{
    day.closed = true;
    bool anyInTrade = false;
    for (DuzaLevelState& s : day.levelStates) {
        anyInTrade = anyInTrade || s.inTrade;
        const bool known = s.resting && s.orderId != 0;
        const DuzaAction cancel = duzaCancelOf(day, s);
        if (known)
            actions.append(cancel);
        s.why = QStringLiteral("session closed");
    }
    if (anyInTrade) {
        // The trade stays open in the model until its exit fill comes back through manageOpenTrade
        // or onExitFilled.
        DuzaAction flatten;
        flatten.kind = DuzaAction::Flatten;
        flatten.sessionIndex = day.sessionIndex;
        actions.append(flatten);
    }
}

} // namespace

// With armUntil 900 and to 955, minute 900 pulls the resting entries while a trade runs on, and
// minute 955 closes the day.
QList<DuzaAction> AutoDuzaModel::onMinute(int minute)
{
    QList<DuzaAction> actions;
    for (AutoDuzaDay& day : days) {
        if (day.date.isEmpty() || day.closed)
            continue;
        const AutoDuzaSession session = duzaSessionAt(rules.sessions, day.sessionIndex);
        const int m = sessMinute(session, minute);
        if (m < session.from || m < session.armUntil)
            continue;
        if (m < session.to) {
            const QString why = duzaNoNewEntriesWhy(session);
            for (DuzaLevelState& s : day.levelStates) {
                if (!s.resting || s.inTrade)
                    continue;
                const bool known = s.orderId != 0;
                const DuzaAction cancel = duzaCancelOf(day, s);
                if (known)
                    actions.append(cancel);
                s.why = why;
            }
            continue;
        }
        closeDuzaDay(day, actions);
    }
    return actions;
}

// The trade date is worked out per session, since the same clock time can belong to different
// dates in different sessions. A day of the current date is left to onMinute.
QList<DuzaAction> AutoDuzaModel::closePastDays(int minute, const QString& date, int weekday)
{
    QList<DuzaAction> actions;
    for (AutoDuzaDay& day : days) {
        if (day.date.isEmpty() || day.closed)
            continue;
        const AutoDuzaSession session = duzaSessionAt(rules.sessions, day.sessionIndex);
        // Trade dates are ISO texts: a later one sorts after.
        if (duzaDateKey(session, minute, date, weekday).first > day.date)
            closeDuzaDay(day, actions);
    }
    return actions;
}

bool AutoDuzaModel::manageOpenTrade(const DuzaFill& f)
{
    if (!(f.price > 0.0))
        return false;
    const int open = openTradeIndex();
    if (open == -1) {
        if (f.orderType != QLatin1String("LMT"))
            return false;
        // A fill carries no order id, so the entry is found by side and price, and the first match
        // is taken. A buy entry at 5002 accepts 5001.75 but not 5002.25; the tiny margin absorbs
        // floating-point error.
        for (const AutoDuzaDay& day : days) {
            for (const DuzaLevelState& s : day.levelStates) {
                if (!s.resting || s.inTrade || s.orderId == 0 || s.level.buy != f.buy)
                    continue;
                // A limit fills at its price or better.
                if (f.buy ? f.price <= s.entryPx + 1e-9 : f.price >= s.entryPx - 1e-9)
                    return onEntryFilled(s.orderId, f.qty, f.price, f.atMs) != -1;
            }
        }
        return false;
    }
    if (f.buy == trades.at(open).isLong)
        return false;
    QString result;
    // The order type is asked before exitLeg, because a stop can be a leg of the bracket too and
    // would otherwise be named a target.
    if (f.orderType == QLatin1String("STP"))
        result = QStringLiteral("stop");
    else if (f.orderType == QLatin1String("MKT"))
        result = QStringLiteral("flat");
    else if (f.exitLeg)
        result = QStringLiteral("target");
    else
        return false;
    // A stop or market fill from outside the bracket ends the trade only if it leaves the book
    // flat: selling 1 of 2 long by market does not.
    if (!f.exitLeg && f.netAfter != 0)
        return false;
    return onExitFilled(open, f.price, f.atMs, result);
}

} // namespace veltrane
