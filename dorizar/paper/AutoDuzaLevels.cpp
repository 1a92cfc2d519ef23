// How the armed duza gathers each session's levels: the creator's published walls and
// regime, and the tape's ranges it asks for once per session and trade date.
#include "paper/AutoDuza.h"

#include <algorithm>

namespace veltrane {
namespace {

// Prices for these keys come from the tape's ranges. tapeRangeLevels builds exactly these eight,
// so a key added here also needs a pair there.
const QStringList& duzaTapeRangeKeys()
{
    static const QStringList keys{QStringLiteral("on_high"),  QStringLiteral("on_low"),        QStringLiteral("asia_high"),
                                  QStringLiteral("asia_low"), QStringLiteral("yd_high"),       QStringLiteral("yd_low"),
                                  QStringLiteral("prev_close_buy"), QStringLiteral("prev_close_sell")};
    return keys;
}

const QStringList& duzaWallKeys()
{
    static const QStringList keys{QStringLiteral("call_wall"), QStringLiteral("put_wall"), QStringLiteral("gex_flip_buy"),
                                  QStringLiteral("gex_flip_sell")};
    return keys;
}

QStringList sessionLevelKeys(const AutoDuzaSession& session)
{
    QStringList keys;
    for (const AutoDuzaLeg& leg : session.legs)
        keys += leg.levels;
    return keys;
}

bool duzaKeysContainAny(const QStringList& keys, const QStringList& wanted)
{
    return std::any_of(wanted.cbegin(), wanted.cend(), [&keys](const QString& k) { return keys.contains(k); });
}

bool sessionWantsWalls(const AutoDuzaSession& session)
{
    return duzaKeysContainAny(sessionLevelKeys(session), duzaWallKeys());
}

bool sessionHasRegimeLegs(const AutoDuzaSession& session)
{
    return std::any_of(session.legs.cbegin(), session.legs.cend(),
                       [](const AutoDuzaLeg& leg) { return leg.regime != QLatin1String("any"); });
}

// A leg with insideRange counts even when it names no range level: publishLevels needs the
// overnight high and low to rule out its levels beyond them.
bool sessionNeedsRanges(const AutoDuzaSession& session)
{
    return duzaKeysContainAny(sessionLevelKeys(session), duzaTapeRangeKeys())
           || std::any_of(session.legs.cbegin(), session.legs.cend(), [](const AutoDuzaLeg& leg) { return leg.insideRange; });
}

QString duzaLevelsText(const QList<DuzaLevel>& levels)
{
    QStringList parts;
    for (const DuzaLevel& level : levels)
        parts.append(level.label + u' ' + QString::number(level.price, 'f', 2));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Builds the levels in pairs whose last field is true for a buy: highs are sold, lows are bought,
// and yesterday's close goes in once for each side. Zero means a price is not known, and a pair
// goes in whole or not at all. The regime stays empty, so merging this set cannot change the
// day's.
DaySnapshot AutoDuza::tapeRangeLevels(const AutoDuzaSession& session, const QString& date) const
{
    const QStringList keys = sessionLevelKeys(session);
    DaySnapshot set;
    set.date = date;
    const auto pair = [&](const char* first, bool known, DuzaLevel a, DuzaLevel b) {
        if (known && keys.contains(QLatin1String(first))) {
            set.levels.append(a);
            set.levels.append(b);
        }
    };
    pair("on_high", overnightHigh > 0.0 && overnightLow > 0.0,
         {QStringLiteral("on_high"), QStringLiteral("the overnight high"), overnightHigh, false},
         {QStringLiteral("on_low"), QStringLiteral("the overnight low"), overnightLow, true});
    pair("asia_high", asiaHigh > 0.0 && asiaLow > 0.0,
         {QStringLiteral("asia_high"), QStringLiteral("the Asia high"), asiaHigh, false},
         {QStringLiteral("asia_low"), QStringLiteral("the Asia low"), asiaLow, true});
    pair("yd_high", yesterdayHigh > 0.0 && yesterdayLow > 0.0,
         {QStringLiteral("yd_high"), QStringLiteral("yesterday's high"), yesterdayHigh, false},
         {QStringLiteral("yd_low"), QStringLiteral("yesterday's low"), yesterdayLow, true});
    pair("prev_close_buy", yesterdayClose > 0.0,
         {QStringLiteral("prev_close_buy"), QStringLiteral("yesterday's close"), yesterdayClose, true},
         {QStringLiteral("prev_close_sell"), QStringLiteral("yesterday's close"), yesterdayClose, false});
    // The range is handed over even when no leg trades on_high or on_low, because insideRange legs
    // and range-based stops read it from the day.
    if (overnightHigh > 0.0 && overnightLow > 0.0) {
        set.rangeHigh = overnightHigh;
        set.rangeLow = overnightLow;
    }
    return set;
}

// Levels that no leg names are dropped, while the regime passes through as it is. The date is left
// for the caller to fill in; without it publishLevels would take the set for another day and start
// over.
DaySnapshot AutoDuza::publishedLevelsFor(const AutoDuzaSession& session) const
{
    DaySnapshot set;
    if (!levelsSource)
        return set;
    const DaySnapshot source = levelsSource(model.rules.symbol);
    set.regime = source.regime;
    const QStringList keys = sessionLevelKeys(session);
    for (const DuzaLevel& level : source.levels) {
        if (keys.contains(level.key))
            set.levels.append(level);
    }
    return set;
}

// Takes one of two paths. Until the session has a day for its trade date, it waits for walls or
// ranges and then opens the day; after that it only adds what arrives late.
void AutoDuza::refreshSessionLevels(int t, int64_t nowMs)
{
    const DuzaEasternDay today = duzaEasternDay(nowMs);
    const int g = activeSession(model.rules, t);
    if (g < 0)
        return;
    const AutoDuzaSession session = model.rules.sessions.at(g);
    const auto [key, weekday] = duzaDateKey(session, t, today.date, today.weekday);
    if (weekday < 1 || weekday > 5)
        return;
    const int m = sessMinute(session, t);
    const bool needsRanges = sessionNeedsRanges(session);

    const QString asked = key + u':' + session.id;
    if (needsRanges && rangeAskedFor != asked && rangeRequest) {
        // The mark is set and the old prices are zeroed before the call, so an answer delivered
        // inside it would not be wiped. With the session id in the mark, a second session of the
        // same date asks again.
        rangeAskedFor = asked;
        rangesIn = false;
        overnightHigh = overnightLow = asiaHigh = asiaLow = yesterdayHigh = yesterdayLow = yesterdayClose = 0.0;
        rangeRequest(model.rules.symbol, key);
    }

    if (model.hasDay(g, key)) {
        // lastWallMinute keeps the source from being read twice in the same minute, and from
        // armUntil on it is not read, as new levels could no longer be entered.
        if ((sessionWantsWalls(session) || sessionHasRegimeLegs(session)) && levelsSource && m < session.armUntil
            && t != lastWallMinute) {
            lastWallMinute = t;
            DaySnapshot s = publishedLevelsFor(session);
            s.date = key;
            const AutoDuzaDay& day = model.days.at(g);
            QList<DuzaLevel> fresh;
            for (const DuzaLevel& level : s.levels) {
                // A level is known by its key alone: a later price for the same key is ignored, so
                // a resting entry keeps its price.
                const bool known = std::any_of(day.levels.cbegin(), day.levels.cend(),
                                               [&level](const DuzaLevel& l) { return l.key == level.key; });
                if (!known)
                    fresh.append(level);
            }
            // Worked out before publishLevels, because day refers to the live entry which that
            // call changes; afterwards the regime would look as if it had been there already.
            const bool regimeArrives = day.regime.isEmpty() && !s.regime.isEmpty();
            if (!fresh.isEmpty() || regimeArrives) {
                model.publishLevels(g, s);
                if (!fresh.isEmpty())
                    emit logLine(QStringLiteral("%1 levels in: %2.").arg(session.id, duzaLevelsText(fresh)));
                if (regimeArrives)
                    emit logLine(QStringLiteral("%1 regime in: %2 gamma.").arg(session.id, s.regime));
                noteChange();
            }
        }
        if (needsRanges && rangesIn) {
            const DaySnapshot r = tapeRangeLevels(session, key);
            const AutoDuzaDay& day = model.days.at(g);
            // Compared with day.levels, not with the states, so a level that no leg trades counts
            // as known once published and is not announced again on every tick.
            const bool newLevel = std::any_of(r.levels.cbegin(), r.levels.cend(), [&day](const DuzaLevel& level) {
                return std::none_of(day.levels.cbegin(), day.levels.cend(),
                                    [&level](const DuzaLevel& l) { return l.key == level.key; });
            });
            if (newLevel || (r.rangeHigh > 0.0 && !(day.rangeHigh > 0.0))) {
                model.publishLevels(g, r);
                emit logLine(QStringLiteral("%1 levels in: %2.").arg(session.id, duzaLevelsText(r.levels)));
                noteChange();
            }
        }
        return;
    }

    const bool wantsWalls = sessionWantsWalls(session);
    DaySnapshot s;
    if ((wantsWalls || sessionHasRegimeLegs(session)) && levelsSource)
        s = publishedLevelsFor(session);
    // Walls get a longer wait than ranges: a session whose from is 570 goes on without walls at
    // minute 660, but without ranges at 590. One matching level ends the wait, and others join
    // later through the branch above. The message shows on waiting ticks 1, 61, 121 and so on.
    if (wantsWalls && s.levels.isEmpty()) {
        if (++waitTicks % 60 == 1)
            emit logLine(QStringLiteral("Waiting for the morning walls (%1)…").arg(model.rules.symbol));
        if (m < session.from + 90)
            return;
        emit logLine(QStringLiteral("No walls by %1; the %2 session trades its other levels only.")
                         .arg(duzaClockText(t), session.id));
    } else if (!wantsWalls && needsRanges && !rangesIn) {
        if (++waitTicks % 60 == 1)
            emit logLine(QStringLiteral("Waiting for the %1 levels (the tape's ranges)…").arg(session.id));
        if (m < session.from + 20)
            return;
    }

    s.date = key;
    if (needsRanges && rangesIn) {
        const DaySnapshot r = tapeRangeLevels(session, key);
        s.levels += r.levels;
        s.rangeHigh = r.rangeHigh;
        s.rangeLow = r.rangeLow;
    }
    // The day opens even with no levels, because onPrice skips a session without a date and could
    // not build its opening-range levels otherwise.
    model.publishLevels(g, s);
    waitTicks = 0;
    emit logLine(QStringLiteral("%1 session open for %2 · %3 gamma · %4.")
                     .arg(session.id, key, s.regime.isEmpty() ? QStringLiteral("unknown") : s.regime,
                          s.levels.isEmpty() ? QStringLiteral("no levels yet") : duzaLevelsText(s.levels)));
    noteChange();
}

} // namespace veltrane
