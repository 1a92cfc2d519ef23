/*
 * Holds the duza's rules as plain data: the built-in sessions with their legs, the JSON reading
 * and writing, the sentences that describe them, and the minute arithmetic that finds the running
 * session. Reading starts from the defaults and lays the JSON over them, so a number out of range
 * leaves its default standing. One ok flag is raised at the root and passed down through sessions
 * and legs, which can only lower it, and entries that cannot be used are dropped on the way back
 * up. Session windows may run past 1440, so a clock minute goes through sessMinute before it is
 * compared with them.
 */
#include "paper/AutoDuzaRules.h"
#include "ui/dense/DenseFormats.h"

#include "ui/Translate.h"
#include "voice/AssistantTime.h"

#include <QJsonArray>

#include <cmath>

namespace veltrane {
namespace {

// Sets everything but offsetPts and retouchPts, so legs built here keep the struct's defaults of 1
// and 6 points for those two.
AutoDuzaLeg researchedDuzaLeg(const char* id, QStringList levels, const char* regime, double target, double stop,
                          double frac, int touches, int from, bool inside = false)
{
    AutoDuzaLeg leg;
    leg.id = QString::fromLatin1(id);
    leg.levels = std::move(levels);
    leg.regime = QString::fromLatin1(regime);
    leg.targetPts = target;
    leg.stopPts = stop;
    leg.stopFracOfRange = frac;
    leg.maxTouches = touches;
    leg.fromMinute = from;
    leg.insideRange = inside;
    return leg;
}

// A number inside [lo, hi] replaces *target; one outside clears *ok; anything else is ignored.
template <typename T>
void readDuzaRulesNumber(const QJsonObject& object, const char* key, double lo, double hi, T* target, bool* ok)
{
    // A missing key gives an undefined value and a quoted number a string; both leave *target and
    // *ok untouched, so older files without a newer key still read without complaint.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return;
    const double v = value.toDouble();
    // Both bounds are inclusive and tested on the double before the cast, which keeps the cast
    // within the target's range. An int target loses its fraction: a qty of 2.7 passes the 1 to 5
    // test and becomes 2.
    if (v >= lo && v <= hi)
        *target = static_cast<T>(v);
    else if (ok)
        *ok = false;
}

// Lowers the flag and never raises it, so one refusal survives any number of good values read
// afterwards. A caller that doesn't want the answer may pass null.
void clearDuzaOk(bool* ok)
{
    if (ok)
        *ok = false;
}

QJsonObject duzaSessionToJson(const AutoDuzaSession& session)
{
    QJsonArray legs;
    for (const AutoDuzaLeg& leg : session.legs)
        legs.append(leg.toJson());
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("from"), session.from},
            {QStringLiteral("to"), session.to},
            {QStringLiteral("armUntil"), session.armUntil},
            {QStringLiteral("legs"), legs}};
}

// A value that is not an array yields an empty list, which callers treat as a session that cannot
// be used. Elements that are not objects are passed over without touching *ok; an unusable leg is
// dropped after AutoDuzaLeg::fromJson has cleared it.
QList<AutoDuzaLeg> validDuzaLegsOf(const QJsonValue& value, bool* ok)
{
    QList<AutoDuzaLeg> legs;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        bool valid = false;
        const AutoDuzaLeg leg = AutoDuzaLeg::fromJson(element.toObject(), ok, &valid);
        if (valid)
            legs.append(leg);
    }
    return legs;
}

// An id without a title of its own comes back as written, so custom sessions still get a name in
// describe().
QString duzaSessionTitle(const QString& id)
{
    if (id == QLatin1String("asia"))
        return translate(QStringLiteral("The Asia session"));
    if (id == QLatin1String("london"))
        return translate(QStringLiteral("London"));
    if (id == QLatin1String("cash"))
        return translate(QStringLiteral("The cash session"));
    return id;
}

} // namespace

QList<AutoDuzaSession> researchedDuzaSessions()
{
    const QStringList ib{QStringLiteral("ib_high"), QStringLiteral("ib_low")};
    // The window runs from 18:00 to 02:59 the next morning: 1619 - 1440 = 179 minutes. An end past
    // midnight must be written this way, because fromJson refuses a session whose from is not
    // below its to. Arming ends at 1440, which is midnight.
    AutoDuzaSession asia{QStringLiteral("asia"), 1080, 1619, 1440, {}};
    asia.legs = {researchedDuzaLeg("go_pos", ib, "positive", 3, 12, 0, 1, 1110),
                 researchedDuzaLeg("go_neg", ib, "negative", 3, 12, 0, 2, 1110)};
    AutoDuzaSession london{QStringLiteral("london"), 180, 565, 475, {}};
    london.legs = {
        researchedDuzaLeg("asia_range", {QStringLiteral("asia_high"), QStringLiteral("asia_low")}, "any", 3, 12, 0, 2, 180),
        researchedDuzaLeg("close", {QStringLiteral("prev_close_buy"), QStringLiteral("prev_close_sell")}, "any", 6, 8, 0, 2,
                      180)};
    AutoDuzaSession cash{QStringLiteral("cash"), 570, 955, 955, {}};
    cash.legs = {
        researchedDuzaLeg("wall", {QStringLiteral("call_wall"), QStringLiteral("put_wall")}, "any", 6, 12, 0, 2, 580, true),
        researchedDuzaLeg("overnight", {QStringLiteral("on_high"), QStringLiteral("on_low")}, "positive", 5, 12, 0.3, 2, 580),
        researchedDuzaLeg("flip", {QStringLiteral("gex_flip_buy"), QStringLiteral("gex_flip_sell")}, "negative", 6, 12, 0, 2,
                      580),
        researchedDuzaLeg("ib", ib, "negative", 3, 16, 0, 2, 600),
        researchedDuzaLeg("yd", {QStringLiteral("yd_high"), QStringLiteral("yd_low")}, "positive", 3, 16, 0, 3, 570)};
    // The order matters where windows overlap, since activeSession takes the first match. These
    // three don't overlap.
    return {asia, london, cash};
}

QJsonObject AutoDuzaLeg::toJson() const
{
    // The keys must match those fromJson reads. A mismatch would go unnoticed, because an absent
    // number silently keeps its default.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("levels"), QJsonArray::fromStringList(levels)},
            {QStringLiteral("regime"), regime},
            {QStringLiteral("offsetPts"), offsetPts},
            {QStringLiteral("targetPts"), targetPts},
            {QStringLiteral("stopPts"), stopPts},
            {QStringLiteral("stopFracOfRange"), stopFracOfRange},
            {QStringLiteral("maxTouches"), maxTouches},
            {QStringLiteral("retouchPts"), retouchPts},
            {QStringLiteral("fromMinute"), fromMinute},
            {QStringLiteral("insideRange"), insideRange}};
}

// Does not set *ok to true; the caller does that once before the first leg. The leg is returned
// even when unusable, so *valid has to be checked before it is kept.
AutoDuzaLeg AutoDuzaLeg::fromJson(const QJsonObject& object, bool* ok, bool* valid)
{
    AutoDuzaLeg leg;
    leg.id = object.value(QLatin1String("id")).toString().trimmed();
    for (const QJsonValue& level : object.value(QLatin1String("levels")).toArray()) {
        if (level.isString())
            leg.levels.append(level.toString().trimmed());
    }
    // A missing regime reads as "any" and is no refusal. Case and outer spaces are forgiven, so "
    // Positive" is accepted, while an unknown word falls back to "any" and clears *ok.
    leg.regime = object.value(QLatin1String("regime")).toString(QStringLiteral("any")).trimmed().toLower();
    if (leg.regime != QLatin1String("any") && leg.regime != QLatin1String("positive")
        && leg.regime != QLatin1String("negative")) {
        leg.regime = QStringLiteral("any");
        clearDuzaOk(ok);
    }
    readDuzaRulesNumber(object, "offsetPts", 0, 50, &leg.offsetPts, ok);
    readDuzaRulesNumber(object, "targetPts", 0.25, 200, &leg.targetPts, ok);
    readDuzaRulesNumber(object, "stopPts", 0.25, 400, &leg.stopPts, ok);
    readDuzaRulesNumber(object, "stopFracOfRange", 0, 2, &leg.stopFracOfRange, ok);
    readDuzaRulesNumber(object, "maxTouches", 1, 10, &leg.maxTouches, ok);
    readDuzaRulesNumber(object, "retouchPts", 0, 200, &leg.retouchPts, ok);
    readDuzaRulesNumber(object, "fromMinute", 0, 2879, &leg.fromMinute, ok);
    // Going through QVariant makes this looser than the number fields: 1 and "true" count as true,
    // while 0, "false", an empty string and a missing key count as false. No form of it clears
    // *ok.
    leg.insideRange = object.value(QLatin1String("insideRange")).toVariant().toBool();
    // An id and at least one level are the only things a leg cannot do without, because every
    // other field has a fallback.
    const bool usable = !leg.id.isEmpty() && !leg.levels.isEmpty();
    if (!usable)
        clearDuzaOk(ok);
    if (valid)
        *valid = usable;
    return leg;
}

QJsonObject AutoDuzaRules::toJson() const
{
    QJsonArray list;
    for (const AutoDuzaSession& session : sessions)
        list.append(duzaSessionToJson(session));
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("tick"), tick},
            {QStringLiteral("pointValue"), pointValue},
            {QStringLiteral("dailyStopPts"), dailyStopPts},
            {QStringLiteral("maxTradesPerDay"), maxTradesPerDay},
            {QStringLiteral("armDistancePts"), armDistancePts},
            {QStringLiteral("costPts"), costPts},
            {QStringLiteral("sessions"), list}};
}

// Two layouts are understood. A "sessions" array replaces the whole default list, while the older
// root "legs" replace only the cash session. With neither, the default sessions stay.
AutoDuzaRules AutoDuzaRules::fromJson(const QJsonObject& object, bool* ok)
{
    AutoDuzaRules rules = researchedDefaults();
    if (ok)
        *ok = true;
    // An empty object counts as no settings at all: the defaults come back with *ok still true.
    if (object.isEmpty())
        return rules;
    const QJsonValue symbol = object.value(QLatin1String("symbol"));
    if (symbol.isString()) {
        // " es " becomes "ES". Blank text or more than 8 characters leaves the default symbol in
        // place.
        const QString text = symbol.toString().trimmed().toUpper();
        if (!text.isEmpty() && text.size() <= 8)
            rules.symbol = text;
    }
    readDuzaRulesNumber(object, "qty", 1, 5, &rules.qty, ok);
    readDuzaRulesNumber(object, "tick", 0.0001, 10, &rules.tick, ok);
    readDuzaRulesNumber(object, "pointValue", 0.01, 100000, &rules.pointValue, ok);
    readDuzaRulesNumber(object, "dailyStopPts", -10000, 0, &rules.dailyStopPts, ok);
    readDuzaRulesNumber(object, "maxTradesPerDay", 1, 50, &rules.maxTradesPerDay, ok);
    readDuzaRulesNumber(object, "armDistancePts", 0, 100, &rules.armDistancePts, ok);
    readDuzaRulesNumber(object, "costPts", 0, 50, &rules.costPts, ok);

    const QJsonValue sessions = object.value(QLatin1String("sessions"));
    if (sessions.isArray()) {
        QList<AutoDuzaSession> read;
        for (const QJsonValue& element : sessions.toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject o = element.toObject();
            AutoDuzaSession session;
            session.id = o.value(QLatin1String("id")).toString().trimmed();
            readDuzaRulesNumber(o, "from", 0, 1439, &session.from, ok);
            readDuzaRulesNumber(o, "to", 1, 2879, &session.to, ok);
            // Set before armUntil is read, so that a missing or refused armUntil means arming is
            // allowed until this session's own end and not until the struct's default of 955.
            session.armUntil = session.to;
            readDuzaRulesNumber(o, "armUntil", 0, 2879, &session.armUntil, ok);
            session.legs = validDuzaLegsOf(o.value(QLatin1String("legs")), ok);
            // Tested after the defaults have filled the gaps. A session with only "from": 1000
            // keeps to = 955 and is dropped for ending before it starts.
            if (!session.id.isEmpty() && !session.legs.isEmpty() && session.from < session.to)
                read.append(session);
            else
                clearDuzaOk(ok);
        }
        // Rules never end up without sessions through this path: if none of the entries can be
        // used, the defaults stay and *ok is cleared. Otherwise nothing is merged, and a default
        // session absent from the array is gone.
        if (!read.isEmpty())
            rules.sessions = read;
        else
            clearDuzaOk(ok);
        // Leaves here even when no session was usable, so root "legs" are ignored whenever a
        // "sessions" array is present.
        return rules;
    }
    const QJsonValue legs = object.value(QLatin1String("legs"));
    if (legs.isArray()) {
        // The older form: one cash session with its legs at the root.
        AutoDuzaSession cash;
        cash.id = QStringLiteral("cash");
        // Takes the refusals of the two window values, so a bad sessionFrom or sessionTo falls
        // back to 570 or 955 without the caller's *ok being cleared.
        bool ignored = true;
        readDuzaRulesNumber(object, "sessionFrom", 0, 1439, &cash.from, &ignored);
        readDuzaRulesNumber(object, "sessionTo", 1, 1439, &cash.to, &ignored);
        cash.armUntil = cash.to;
        cash.legs = validDuzaLegsOf(legs, ok);
        if (cash.legs.isEmpty()) {
            clearDuzaOk(ok);
            return rules;
        }
        // Replaced in place, so the list keeps its order and the other default sessions stay as
        // they were.
        const int at = rules.sessionIndex(cash.id);
        if (at >= 0)
            rules.sessions[at] = cash;
        else
            rules.sessions.append(cash);
    }
    return rules;
}

// Compares exactly, including case, and returns the first match when an id occurs twice. The -1
// for no match can be passed straight to duzaSessionAt.
int AutoDuzaRules::sessionIndex(const QString& id) const
{
    for (int i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).id == id)
            return i;
    }
    return -1;
}

QString AutoDuzaRules::costText() const
{
    if (costPts > 0.0)
        return translate(QStringLiteral("%1 pt per round trip charged")).arg(duzaNumberText(costPts));
    return translate(QStringLiteral("no commissions"));
}

// Builds one sentence per session and a closing one for the limits. The default "yd" leg,
// untranslated, reads "yesterday's high and low on positive-gamma days from 09:30: a limit 1 in
// front, target 3, stop 16 through".
QString AutoDuzaRules::describe() const
{
    QStringList sentences;
    for (const AutoDuzaSession& session : sessions) {
        // Only changes the wording for the ib levels, which name the Globex-open half hour in a
        // session starting at 18:00 or later.
        const bool evening = session.from >= 1080;
        QStringList clauses;
        for (const AutoDuzaLeg& leg : session.legs) {
            QString regimePart;
            if (leg.regime == QLatin1String("positive"))
                regimePart = translate(QStringLiteral(" on positive-gamma days"));
            else if (leg.regime == QLatin1String("negative"))
                regimePart = translate(QStringLiteral(" on negative-gamma days"));
            // The first level stands for the whole leg, because both names of a pair give the same
            // phrase. All arguments go into one arg() call, so a percent sign inside one of them
            // is not taken for a placeholder.
            clauses.append(translate(QStringLiteral("%1%2 from %3: a limit %4 in front, target %5, stop %6 through"))
                               .arg(levelGroupPhrase(leg.levels.isEmpty() ? leg.id : leg.levels.first(), evening),
                                    regimePart, duzaClockText(leg.fromMinute % 1440), duzaNumberText(leg.offsetPts),
                                    duzaNumberText(leg.targetPts), duzaNumberText(leg.stopPts)));
        }
        QString sentence = translate(QStringLiteral("%1 from %2 ET: %3."))
                               .arg(duzaSessionTitle(session.id), duzaClockText(session.from % 1440),
                                    clauses.join(QStringLiteral("; ")));
        // Left out when arming lasts to the end, as in the cash session. London, with 475 against
        // 565, gets "Nothing new after 07:55."
        if (session.armUntil < session.to)
            sentence += u' ' + translate(QStringLiteral("Nothing new after %1.")).arg(duzaClockText(session.armUntil % 1440));
        sentences.append(sentence);
    }
    sentences.append(
        translate(QStringLiteral(
                      "%1 × %2 on paper, done for the day at %3 pts, %4. Arm it and every round trip lands in the journal with a note."))
            .arg(QString::number(qty), symbol, duzaNumberText(dailyStopPts), costText()));
    return sentences.join(u' ');
}

// Any index is accepted, including the -1 of sessionIndex and activeSession, and the result is a
// copy that can be changed without touching the rules.
AutoDuzaSession duzaSessionAt(const QList<AutoDuzaSession>& sessions, int index)
{
    if (index >= 0 && index < sessions.size())
        return sessions.at(index);
    return {};
}

int sessMinute(const AutoDuzaSession& session, int minute)
{
    // In the 1080 to 1619 session, minute 60 becomes 1500 and lies inside, while minute 1100 stays
    // as it is. Minute 700 becomes 2140, past the end, so the afternoon does not match.
    return session.to > 1440 && minute < session.from ? minute + 1440 : minute;
}

int activeSession(const AutoDuzaRules& rules, int minute)
{
    for (int i = 0; i < rules.sessions.size(); ++i) {
        const AutoDuzaSession& session = rules.sessions.at(i);
        const int m = sessMinute(session, minute);
        // The start belongs to the window and the end does not. At minute 179 the Asia session
        // sees 1619 and is over, and London only begins at 180, so the result is -1.
        if (session.from <= m && m < session.to)
            return i;
    }
    return -1;
}

QString duzaClockText(int minutes)
{
    // Hours are not wrapped: 1440 would give "24:00", which is why describe() takes its minutes
    // modulo 1440 first.
    return QStringLiteral("%1:%2").arg(QString::number(minutes / 60).rightJustified(2, QLatin1Char('0')),
                                       QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')));
}

QString duzaClockText(qint64 ms, bool withSeconds)
{
    QString text = duzaClockText(easternClock(ms / 1000).minuteOfDay);
    // Whole seconds minus those in whole minutes: 125000 ms gives 125 - 2 * 60 = 5, shown as
    // ":05".
    if (withSeconds)
        text += QStringLiteral(":%1").arg(ms / 1000 - (ms / 60000) * 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString duzaNumberText(double value)
{
    // Rounds to two decimals, then drops trailing zeros and a bare point: 12 gives "12", 0.3 gives
    // "0.3".
    QString text = QString::number(value, 'f', 2);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0", so the sign is
    // removed here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString duzaPointsText(double value)
{
    const QString text = QString::number(value, 'f', 2);
    return value >= 0.0 ? u'+' + text : text;
}

QString duzaDollarsText(double value)
{
    return dense::moneyText(value, {0});
}

// Both names of a pair lead to one phrase, so a leg needs only one of its levels to be described.
// An unknown key, or the leg id describe() passes for a leg without levels, comes back unchanged.
QString levelGroupPhrase(const QString& key, bool eveningSession)
{
    if (key == QLatin1String("on_high") || key == QLatin1String("on_low"))
        return translate(QStringLiteral("last night's Globex high and low"));
    if (key == QLatin1String("ib_high") || key == QLatin1String("ib_low"))
        return eveningSession ? translate(QStringLiteral("the Globex-open half hour's high and low"))
                              : translate(QStringLiteral("the first half hour's high and low"));
    if (key == QLatin1String("asia_high") || key == QLatin1String("asia_low"))
        return translate(QStringLiteral("the Asia-session high and low"));
    if (key == QLatin1String("prev_close_buy") || key == QLatin1String("prev_close_sell"))
        return translate(QStringLiteral("yesterday's close"));
    if (key == QLatin1String("yd_high") || key == QLatin1String("yd_low"))
        return translate(QStringLiteral("yesterday's high and low"));
    if (key == QLatin1String("call_wall") || key == QLatin1String("put_wall"))
        return translate(QStringLiteral("the morning call wall and put wall"));
    if (key == QLatin1String("gex_flip_buy") || key == QLatin1String("gex_flip_sell"))
        return translate(QStringLiteral("the gamma flip"));
    return key;
}

} // namespace veltrane
