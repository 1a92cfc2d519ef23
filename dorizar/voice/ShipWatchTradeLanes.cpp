// The narration lanes that read the focus symbol's prints and the shell's day moves and
// session clock.
#include "voice/ShipWatch.h"
#include "services/SettingsBehind.h"

#include "ui/Translate.h"
#include "voice/HonestyRail.h"

#include <QSettings>

#include <cmath>

namespace veltrane {

namespace {

// A level's band: a price this close (as a share of the level) is pushing into it.
constexpr double kPushBandShare = 0.0003;
// Read at the push count minus two, because the first failed push is not spoken; the five words
// serve pushes 2 to 6.
constexpr const char* kPushOrdinals[] = {"Second", "Third", "Fourth", "Fifth", "Sixth"};
// Time for old flow to fall to about 37 percent of its weight (one over e), not to half.
constexpr double kFlowDecayMs = 120000.0;
constexpr qint64 kFlowWarmupMs = 120000;
// Net over gross flow: 58 bought against 42 sold gives 0.16 and counts as a buying side.
constexpr double kFlowSideRatio = 0.15;
constexpr qint64 kFlowHoldMs = 60000;
constexpr double kDayMoveFloorPercent = 1.5;

// 16:00 to 17:59 belongs to no session: nothing is recorded then.
QString extremeSessionOf(int minute)
{
    // The one session that wraps midnight, from 18:00 to 02:59. Each boundary minute belongs to
    // the session that starts there.
    if (minute < 180 || minute >= 1080)
        return QStringLiteral("asia");
    if (minute < 570)
        return QStringLiteral("london");
    if (minute < 960)
        return QStringLiteral("cash");
    return QString();
}

// A mark is live from startMinute up to, but not including, startMinute plus lengthMinutes, so a
// clock check that comes a little late still finds it.
struct NarrationSessionMark {
    int startMinute;
    int lengthMinutes;
    int weekdays;  // bit 0 Sunday .. bit 6 Saturday
    const char* key;
    const char* text;
};

constexpr int kMarkMonFri = 0b0111110;
constexpr int kMarkMonThu = 0b0011110;
constexpr int kMarkFri = 0b0100000;
constexpr int kMarkSunThu = 0b0011111;

// On any one weekday the windows do not overlap; the two marks at 1020 split the week between
// them. sessionMarkLine relies on this, since it stops at the first match even when that mark was
// already spoken.
constexpr NarrationSessionMark kNarrationSessionMarks[] = {
    {180, 4, kMarkMonFri, "europe", "Europe is open. London and Frankfurt are trading."},
    {240, 4, kMarkMonFri, "premarket", "US pre-market is open."},
    {450, 4, kMarkMonFri, "pre120", "Two hours to the cash open."},
    {555, 4, kMarkMonFri, "pre15", "Fifteen minutes to the cash open."},
    {570, 3, kMarkMonFri, "open", "The cash session is open."},
    {630, 5, kMarkMonFri, "hour1", "First hour is done."},
    {900, 5, kMarkMonFri, "last", "Last hour."},
    {955, 3, kMarkMonFri, "close5", "The cash session closes in five minutes."},
    {1020, 4, kMarkMonThu, "halt", "Globex pauses for the hour. Back at six."},
    {1020, 4, kMarkFri, "weekend", "Globex is closed for the weekend. Back Sunday at six."},
    {1080, 4, kMarkSunThu, "globex", "Globex is open. The overnight session has started."},
    {1200, 4, kMarkSunThu, "tokyo", "Tokyo is open."},
    {1290, 4, kMarkSunThu, "hongkong", "Hong Kong is open."},
};
// This half hour covers the pre15 window at 555, so on a holiday the notice takes the place of
// that mark.
constexpr int kHolidayNoticeFirstMinute = 540;
constexpr int kHolidayNoticeEndMinute = 570;

// The date is part of the key, so the evening and early morning parts of the Asia session share
// one range only when the caller passes the same date for both.
QString sessionRangeKey(const QString& symbol, int dateYmd, const QString& session)
{
    return QStringLiteral("%1:%2:%3").arg(symbol, QString::number(dateYmd), session);
}

} // namespace

// Counts visits to a level's band that end on the side they came from. Around 20000 the band is 6
// points: prints at 19990, 19996 and 19993 make one failed push, while 19990, 19996 and 20010 went
// through and count for nothing. The level states must already exist for the symbol, or the call
// stays silent.
QString ShipWatch::pushFailedLine(const QString& symbol, double price)
{
    const auto found = levelStates_.find(symbol.toUpper());
    if (found == levelStates_.end() || !(price > 0.0))
        return QString();
    LevelState& state = *found;
    for (const ShipWatchLevel& level : std::as_const(state.levels)) {
        if (!(level.price > 0.0))
            continue;
        const bool near = level.price * kPushBandShare >= std::abs(price - level.price);
        const int side = price >= level.price ? 1 : -1;
        bool& wasNear = state.nearByLevel[level.name];
        int& cameFrom = state.outsideSideByLevel[level.name];
        const bool left = wasNear && !near;
        // Copied before the next step overwrites it; otherwise every exit would seem to return to
        // the side it came from. Zero means no print outside the band has been seen yet, and such
        // an exit counts as a push.
        const int from = cameFrom;
        if (!near)
            cameFrom = side;
        if (near == wasNear)
            continue;
        wasNear = near;
        // The crossing lane has already moved its side to this print's, so the side the push
        // came from is the push lane's own.
        if (!left || (from != 0 && from != side))
            continue;  // into the band, or through the level
        const int pushes = ++state.failedPushesByLevel[level.name];
        // The first failure is only counted, as there is no earlier push to compare it with.
        if (pushes == 1)
            return QString();
        const QString ordinal = pushes <= 6 ? QString::fromLatin1(kPushOrdinals[pushes - 2]) : QStringLiteral("Another");
        return translate(QStringLiteral("%1 push into %2 and it has not gone through.")).arg(translate(ordinal), level.name);
    }
    return QString();
}

// Updates the running range of the current session, then looks for one thing to say. A break of an
// earlier session's range goes ahead of a new cash high or low, and each side of each range is
// spoken once per symbol and date.
QString ShipWatch::sessionExtremeLine(const QString& symbol, double price, int minuteOfDay, int dateYmd)
{
    if (!(price > 0.0))
        return QString();
    const QString session = extremeSessionOf(minuteOfDay);
    if (session.isEmpty())
        return QString();
    const QString upper = symbol.toUpper();
    const QString key = sessionRangeKey(upper, dateYmd, session);
    SessionRange& range = sessionRanges_[key];
    bool newHigh = false;
    bool newLow = false;
    // The first print only seeds the range. Without this it would be measured against a range that
    // holds no real price.
    if (!range.seen) {
        range = SessionRange{price, price, true};
    } else {
        newHigh = price > range.high;
        newLow = price < range.low;
        range.high = std::max(range.high, price);
        range.low = std::min(range.low, price);
    }
    for (const char* earlier : {"asia", "london"}) {
        const QString name = QLatin1String(earlier);
        if (name == session)
            continue;
        const QString earlierKey = sessionRangeKey(upper, dateYmd, name);
        const auto other = sessionRanges_.constFind(earlierKey);
        if (other == sessionRanges_.cend() || !other->seen)
            continue;
        // The break must be strict: with an Asia high of 100, a print at 100 is silent and one at
        // 100.25 speaks.
        const bool above = price > other->high;
        if (!above && !(price < other->low))
            continue;
        const QString mark = earlierKey + (above ? QStringLiteral(":high") : QStringLiteral(":low"));
        if (spokenExtremeMarks_.contains(mark))
            continue;
        spokenExtremeMarks_.insert(mark);
        return translate(QStringLiteral("Took out %1 %2."))
            .arg(translate(name == QLatin1String("asia") ? QStringLiteral("the Asia") : QStringLiteral("the London")),
                 translate(above ? QStringLiteral("high") : QStringLiteral("low")));
    }
    if (session != QLatin1String("cash") || (!newHigh && !newLow))
        return QString();
    // A print cannot be both, since the high is never below the low, so testing newHigh alone
    // settles the choice.
    const QString mark = key + (newHigh ? QStringLiteral(":newhigh") : QStringLiteral(":newlow"));
    if (spokenExtremeMarks_.contains(mark))
        return QString();
    spokenExtremeMarks_.insert(mark);
    return translate(newHigh ? QStringLiteral("New session high.") : QStringLiteral("New session low."));
}

// Keeps a fading balance of bought and sold size and speaks when the side flips and stays flipped
// for a minute. The bias moves only between sides; a neutral reading never clears it.
QString ShipWatch::flowShiftLine(const QString& symbol, double size, bool isBuy, qint64 tsMs)
{
    if (!(size > 0.0) || tsMs <= 0)
        return QString();
    FlowState& flow = flowStates_[symbol.toUpper()];
    if (flow.prints == 0)
        flow.firstMs = tsMs;
    // A print that arrives late is added at full weight, and lastMs never moves back, so no
    // stretch of time is decayed twice.
    if (flow.lastMs != 0 && flow.lastMs < tsMs) {
        // Net and gross fade by the same factor, so a pause alone leaves their ratio unchanged; it
        // only gives the next prints more weight.
        const double decay = std::exp(-double(tsMs - flow.lastMs) / kFlowDecayMs);
        flow.net *= decay;
        flow.gross *= decay;
    }
    flow.lastMs = std::max(flow.lastMs, tsMs);
    flow.net += isBuy ? size : -size;
    flow.gross += size;
    ++flow.prints;
    if (tsMs - flow.firstMs < kFlowWarmupMs)
        return QString();
    const double ratio = flow.gross > 0.0 ? flow.net / flow.gross : 0.0;
    const int reading = ratio >= kFlowSideRatio ? 1 : ratio <= -kFlowSideRatio ? -1 : 0;
    // Falling back to neutral or to the known side drops the candidate, so the minute has to be
    // unbroken.
    if (reading == 0 || reading == flow.bias) {
        flow.pendingBias = 0;
        return QString();
    }
    if (reading != flow.pendingBias) {
        flow.pendingBias = reading;
        flow.pendingSinceMs = tsMs;
        return QString();
    }
    if (tsMs - flow.pendingSinceMs < kFlowHoldMs)
        return QString();
    const int old = flow.bias;
    flow.bias = reading;
    flow.pendingBias = 0;
    // The first side found sets the baseline silently, because nobody has been overtaken yet.
    if (old == 0)
        return QString();
    return translate(reading > 0 ? QStringLiteral("Buyers are taking over.") : QStringLiteral("Sellers are taking over."));
}

void ShipWatch::flowLane(const QString& symbol, double size, bool isBuy, qint64 tsMs)
{
    const ShipWatchSettings& s = reloadSettings();
    if (!s.enabled || !s.flow)
        return;
    // Runs before the lane check so that every print enters the balance, even when the lane is not
    // ready to speak.
    const QString line = flowShiftLine(symbol, size, isBuy, tsMs);
    if (line.isEmpty() || !laneReady(QStringLiteral("flow"), symbol.toUpper(), nowMs()))
        return;
    bool refused = false;
    const QString said = honestyRail(line, &refused);
    if (!refused)
        queueNarration(QStringLiteral("flow"), symbol, said);
}

// Speaks once per half-percent step from 1.5 percent on. A move of 1.7 gives bucket 3 and speaks,
// 1.9 is still 3 and stays silent, 2.0 gives 4 and speaks.
QString ShipWatch::dayMoveLine(const QString& symbol, const QString& spokenName, double percent)
{
    if (!std::isfinite(percent))
        return QString();
    const QString upper = symbol.toUpper();
    const auto bucket = int32_t(std::trunc(std::clamp(percent * 2.0, -1.0e6, 1.0e6)));
    const auto previous = dayMoveBuckets_.constFind(upper);
    const bool same = previous != dayMoveBuckets_.cend() && *previous == bucket;
    // Stored below the floor as well, so a fall to 1.3 and a return to 1.6 is announced again.
    dayMoveBuckets_.insert(upper, bucket);
    if (std::abs(percent) < kDayMoveFloorPercent || same)
        return QString();
    return translate(QStringLiteral("%1 %2 %3 percent on the day."))
        .arg(translate(spokenName), translate(percent >= 0.0 ? QStringLiteral("up") : QStringLiteral("down")),
             QString::number(std::abs(percent), 'f', 1));
}

void ShipWatch::onDayMove(const QString& symbol, const QString& spokenName, double percent)
{
    const SettingsBatch settings;
    if (!settings.value(QLatin1String(kNarrationEnabledKey), true).toBool()
        || !settings.value(QLatin1String(kNarrationMoveCalloutsKey), true).toBool())
        return;
    const QString line = dayMoveLine(symbol, spokenName, percent);
    if (line.isEmpty() || !laneReady(QStringLiteral("move"), symbol.toUpper(), nowMs()))
        return;
    bool refused = false;
    const QString said = honestyRail(line, &refused);
    if (!refused)
        queueNarration(QStringLiteral("move"), symbol, said);
}

QString ShipWatch::sessionMarkLine(int minuteOfDay, int weekday, int dateYmd, bool isHoliday)
{
    // Weekdays run from 0 for Sunday to 6 for Saturday, which has no marks. The range check also
    // keeps the shift in the loop below valid.
    if (weekday == 6 || weekday < 0 || weekday > 6)
        return QString();
    const QString date = QString::number(dateYmd);
    if (isHoliday && minuteOfDay >= kHolidayNoticeFirstMinute && minuteOfDay < kHolidayNoticeEndMinute) {
        const QString key = date + QStringLiteral(":holiday");
        if (spokenSessionMarks_.contains(key))
            return QString();
        spokenSessionMarks_.insert(key);
        return translate(QStringLiteral("It is a holiday session. Volume is going to be thin today."));
    }
    for (const NarrationSessionMark& mark : kNarrationSessionMarks) {
        if (!(mark.weekdays & (1 << weekday)) || minuteOfDay < mark.startMinute
            || minuteOfDay >= mark.startMinute + mark.lengthMinutes)
            continue;
        const QString key = QStringLiteral("%1:%2").arg(date, QLatin1String(mark.key));
        // The clock may be checked several times inside one window; the date and mark key lets the
        // line out only once a day.
        if (spokenSessionMarks_.contains(key))
            return QString();
        spokenSessionMarks_.insert(key);
        return translate(QString::fromLatin1(mark.text));
    }
    return QString();
}

} // namespace veltrane
