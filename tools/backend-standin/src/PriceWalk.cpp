#include "PriceWalk.h"

#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "TapeRandom.h"
#include "TradedVolume.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

constexpr uint64_t kWalkSalt = 0x1000;
constexpr uint64_t kMinuteSalt = 0x2000;
constexpr uint64_t kDayPathSalt = 0x3000;
constexpr uint64_t kPathSalt = 0x4000;
// A minute's path has four points, each a print.
constexpr int64_t kLeastPrints = 4;

int64_t onGrid(double price, double tick)
{
    return std::max<int64_t>(1, roundHalfAway(price / tick));
}

// Buyers lead a bar that closes high in its range: the buy share runs from 15 % at the
// low to 85 % at the high, and the sell volume is the rest.
void splitFlow(Bar& bar)
{
    const double range = double(bar.high - bar.low);
    const double position = range > 0 ? double(bar.close - bar.low) / range : 0.5;
    bar.buyVolume = std::round(bar.volume * (0.15 + 0.7 * position));
    bar.sellVolume = bar.volume - bar.buyVolume;
}

}  // namespace

PriceWalk::PriceWalk(const Instrument& instrument, uint32_t seed, int64_t resolutionS, int64_t anchorTimeS,
                     int64_t anchorRow, int64_t sessionShiftS)
    : instrument(instrument), seed(seed), resolutionS(std::max<int64_t>(1, resolutionS)), anchorTimeS(anchorTimeS),
      anchorRow(anchorRow), sessionShiftS(sessionShiftS)
{
}

PriceWalk& PriceWalk::pinned(int64_t beforeS)
{
    pinBeforeS = beforeS;
    return *this;
}

std::vector<Bar> PriceWalk::bars(int64_t fromS, int64_t toS) const
{
    // Slot j (1, 2, ...) opens at anchorTimeS - j * resolution; only slots in a session hold a bar.
    const int64_t newest = std::max<int64_t>(1, floorDiv(anchorTimeS - toS, resolutionS) + 1);
    const int64_t oldest = std::min(kMaxBars, floorDiv(anchorTimeS - fromS, resolutionS));
    std::vector<Bar> out;
    if (oldest < newest)
        return out;

    const double tick = instrument.tick;
    const double base = instrument.basePrice;
    const MarketClass market = marketClassOf(instrument);
    const double scale = double(resolutionS) / 60.0;
    // Drift back to the base by about 1 % a trading day, however long the bar.
    const double reversion = std::min(0.5, 0.01 * double(resolutionS) / double(kDayS));
    TapeRandom random(tapeSeed(seed, instrument.key, kWalkSalt + uint64_t(resolutionS)));
    // Calm and busy spells: the bar's move scales by a slowly changing factor of mean one.
    double logCalm = 0.0;
    int64_t closeRow = anchorRow;
    // Only slots in the market's hours hold a bar, and its price moves only in its moving
    // hours: a stock's after-hours bars are quiet, its pre-market opens on the night's move.
    SessionClock barHours(market.hours);
    SessionClock movingHours(market.moves);
    // Before the pin each day is the state's.
    const bool statesDays = resolutionS == 60 && pinBeforeS != INT64_MIN;
    for (int64_t j = 1; j <= oldest; ++j) {
        const int64_t openS = anchorTimeS - j * resolutionS;
        if (statesDays && openS + resolutionS <= pinBeforeS)
            break;
        // Daily bars keep the calendar's trading days; the hours within a day are the session's.
        const int64_t sessionOpenS = resolutionS >= kDayS ? openS : openS + sessionShiftS;
        const bool holds = barHours.holdsBar(sessionOpenS, resolutionS);
        const bool moving = resolutionS >= kDayS ? holds : movingHours.holdsBar(sessionOpenS, resolutionS);
        if (!holds && !moving)
            continue;
        // An index's instruments share their calm and their own move; the draws are made either way.
        const double calmDraw = random.normal();
        logCalm = 0.95 * logCalm + 0.08 * (market.index ? commonMove(seed, market.index, -resolutionS, openS) : calmDraw);
        const double close = double(closeRow) * tick;
        const double vol = barMove(instrument, close, resolutionS) * std::exp(logCalm - 0.033);
        // Walking backwards, the open reverts towards the base as the close does walking forwards.
        const double ownDraw = random.normal();
        const double own = market.index ? commonMove(seed, market.index, resolutionS, openS) : ownDraw;
        const double move = market.loading * commonMove(seed, market.factor, resolutionS, openS) +
                            std::sqrt(1.0 - market.loading * market.loading) * own;
        const int64_t openRow = moving ? onGrid(move * vol + close - (close - base) * reversion, tick) : closeRow;
        const double open = double(openRow) * tick;
        const int64_t highRow = onGrid(std::abs(random.normal()) * vol * 0.45 + std::max(open, close), tick);
        const int64_t lowRow = onGrid(std::min(open, close) - std::abs(random.normal()) * vol * 0.45, tick);
        const double range = double(highRow - lowRow);
        const double volume = double(roundHalfAway(random.uniform() * 700.0 + range * 0.6 + 650.0)) * scale;
        if (holds && j >= newest) {
            Bar bar;
            bar.timeS = openS;
            bar.open = openRow;
            bar.close = closeRow;
            bar.high = std::max({highRow, openRow, closeRow});
            bar.low = std::min({lowRow, openRow, closeRow});
            bar.volume = std::round(volume);
            splitFlow(bar);
            out.push_back(bar);
        }
        closeRow = openRow;
    }
    std::reverse(out.begin(), out.end());
    if (statesDays && fromS < pinBeforeS) {
        const int64_t oldestS = anchorTimeS - kMaxBars * resolutionS;
        std::vector<Bar> days =
            stateDayBars(instrument, seed, resolutionS, std::max(fromS, oldestS), toS, pinBeforeS, sessionShiftS, pinBeforeS);
        out.insert(out.begin(), std::make_move_iterator(days.begin()), std::make_move_iterator(days.end()));
    }
    return out;
}

namespace {

// The span of a day's bars on the clock the hours are read on: a Globex day from the break
// before, a day that keeps the New York session from the end of the last after-hours (its
// range from the pre-market on, its open the regular open), the rest the UTC day.
struct DayWindow {
    int64_t beginS = 0;
    int64_t endS = 0;
    int64_t openAtS = INT64_MIN;
    int64_t closeAtS = INT64_MAX;
    int64_t rangeFromS = INT64_MIN;
};

bool ownDays(const Instrument& instrument)
{
    return keepsGlobexDay(instrument) || keepsRegularClose(instrument);
}

DayWindow windowOf(const Instrument& instrument, const QDate& day)
{
    // An index future settles at the regular close, a pit's market at its own settlement, the
    // rest of the Globex day at its end.
    if (keepsGlobexDay(instrument)) {
        const int64_t settlesMs = settlementMs(instrument, day);
        return {newYorkMs(openDayBefore(day), 17, 0) / 1000, newYorkMs(day, 17, 0) / 1000, INT64_MIN,
                settlesMs == INT64_MAX ? INT64_MAX : settlesMs / 1000, INT64_MIN};
    }
    if (keepsRegularClose(instrument))
        return {newYorkMs(openDayBefore(day), 20, 0) / 1000, newYorkMs(day, 20, 0) / 1000, newYorkMs(day, 9, 30) / 1000,
                regularCloseMs(day) / 1000, newYorkMs(day, 4, 0) / 1000};
    const int64_t dayS = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    return {dayS, dayS + kDayS, INT64_MIN, INT64_MAX, INT64_MIN};
}

QDate utcDateOf(int64_t timeS)
{
    return QDate(1970, 1, 1).addDays(floorDiv(timeS, kDayS));
}

// One day's minutes: a bridge through the day's waypoints (its open, high, low and close at
// times drawn from the date) in rows of the tick, inside the day's range. What tracks one index
// draws one path: the same moves at the same minutes, so the family walks together.
void drawDay(const Instrument& instrument, uint32_t seed, const QDate& day, const DayWindow& window, const Bar& daily,
             int64_t previousClose, int64_t shiftS, int64_t stepS, SessionClock& hours, std::vector<Bar>& out)
{
    const MarketClass market = marketClassOf(instrument);
    const QString pathName = market.index ? QString::fromLatin1(market.index) : instrument.key;
    const QByteArray pathKey = pathName.toLatin1();
    // The bars' minutes are whole minutes of their own clock, their hours read on the session's.
    const int64_t beginS = (floorDiv(window.beginS - shiftS - 1, stepS) + 1) * stepS + shiftS;
    const int64_t count = std::max<int64_t>(0, floorDiv(window.endS - beginS + stepS - 1, stepS));
    std::vector<char> open(size_t(count), 0);
    int64_t firstOpen = -1;
    int64_t lastOpen = -1;
    for (int64_t i = 0; i < count; ++i) {
        open[size_t(i)] = hours.open(beginS + i * stepS) ? 1 : 0;
        if (open[size_t(i)]) {
            firstOpen = firstOpen < 0 ? i : firstOpen;
            lastOpen = i;
        }
    }
    if (firstOpen < 0)
        return;
    // Where each stretch of open minutes ends: a tape ends each on the day's close (the break,
    // the end of the evening), so the path does too.
    std::vector<int64_t> shuts;
    for (int64_t i = firstOpen + 1; i <= count; ++i) {
        if (open[size_t(i - 1)] && (i == count || !open[size_t(i)]))
            shuts.push_back(i);
    }
    TapeRandom draws(tapeSeed(seed, pathName, kDayPathSalt + uint64_t(day.toJulianDay())));
    const auto indexAt = [&](int64_t atS) { return std::clamp<int64_t>(floorDiv(atS - beginS + stepS - 1, stepS), 0, count); };
    std::vector<std::pair<int64_t, double>> points;
    const bool session = window.openAtS != INT64_MIN || window.closeAtS != INT64_MAX;
    int64_t spanFrom = firstOpen;
    int64_t spanTo = lastOpen + 1;
    if (session) {
        // A stock gaps in from the close before to its regular open; a Globex day opens at its
        // first minute and stands about there at the regular open, where its family opens.
        const int64_t regularOpen = indexAt(newYorkMs(day, 9, 30) / 1000);
        // A Globex day opens at its first traded minute on the day's open, so the open its day
        // shows while it trades is the one its daily bar keeps after it.
        if (window.openAtS == INT64_MIN)
            points.push_back({firstOpen, double(daily.open)});
        else
            points.push_back({0, double(previousClose)});
        if (regularOpen > 0)
            points.push_back({regularOpen, double(daily.open)});
        // The extremes fall in the regular session, 09:30 to 16:00, one day's times for a family.
        spanFrom = indexAt(newYorkMs(day, 9, 30) / 1000);
        spanTo = indexAt(window.closeAtS);
    } else {
        points.push_back({firstOpen, double(daily.open)});
        // The extremes fall before the first break.
        spanTo = shuts.front();
    }
    if (spanTo - spanFrom >= 4) {
        int64_t first = spanFrom + 1 + draws.below(spanTo - spanFrom - 2);
        int64_t second = spanFrom + 1 + draws.below(spanTo - spanFrom - 3);
        if (second >= first)
            ++second;
        const bool highFirst = draws.uniform() < 0.5;
        points.push_back({std::min(first, second), double(highFirst ? daily.high : daily.low)});
        points.push_back({std::max(first, second), double(highFirst ? daily.low : daily.high)});
    }
    const int64_t closeIndex = session ? std::min(indexAt(window.closeAtS), lastOpen + 1) : shuts.front();
    if (closeIndex > points.back().first)
        points.push_back({closeIndex, double(daily.close)});
    for (const int64_t shut : shuts) {
        if (shut > points.back().first)
            points.push_back({shut, double(daily.close)});
    }
    if (count > points.back().first)
        points.push_back({count, double(daily.close)});

    // The move of each minute, hashed from the path and the minute so any reader draws it alike.
    const double sigma = barMove(instrument, double(daily.close) * instrument.tick, stepS) / instrument.tick;
    std::vector<double> path(size_t(count + 1), points.front().second);
    for (size_t p = 0; p + 1 < points.size(); ++p) {
        const auto [a, from] = points[p];
        const auto [b, to] = points[p + 1];
        std::vector<double> walked(size_t(b - a + 1), 0.0);
        for (int64_t i = a + 1; i <= b; ++i)
            walked[size_t(i - a)] = walked[size_t(i - a - 1)] + commonMove(seed, pathKey.constData(), -7777 - (stepS - 60), beginS - shiftS + (i - 1) * stepS);
        for (int64_t i = a; i <= b; ++i) {
            const double along = double(i - a) / double(b - a);
            path[size_t(i)] = from + (to - from) * along + sigma * (walked[size_t(i - a)] - walked.back() * along);
        }
    }
    const auto inRange = [&](int64_t i, double row) {
        if (beginS + std::min(i, count - 1) * stepS < window.rangeFromS)
            return std::max(1.0, row);
        // Reflected rather than clamped: a path pressed against the day's low or high keeps
        // moving instead of lying flat on it for an hour.
        const double low = double(daily.low);
        const double span = double(daily.high) - low;
        if (span <= 0)
            return low;
        double offset = std::fmod(row - low, 2 * span);
        if (offset < 0)
            offset += 2 * span;
        return low + (offset > span ? 2 * span - offset : offset);
    };
    // The day's volume shared among its traded minutes, each enough for its path's four points.
    std::vector<int64_t> tradedS;
    for (int64_t i = 0; i < count; ++i) {
        if (open[size_t(i)])
            tradedS.push_back(beginS + i * stepS);
    }
    const std::vector<double> volumes = shareDayVolume(instrument, seed, tradedS, daily.volume, kLeastPrints);
    size_t traded = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (!open[size_t(i)])
            continue;
        Bar bar;
        bar.timeS = beginS + i * stepS - shiftS;
        bar.open = roundHalfAway(inRange(i, path[size_t(i)]));
        bar.close = roundHalfAway(inRange(i, path[size_t(i + 1)]));
        bar.high = roundHalfAway(inRange(i, double(std::max(bar.open, bar.close)) + std::abs(draws.normal()) * sigma * 0.45));
        bar.low = roundHalfAway(inRange(i, double(std::min(bar.open, bar.close)) - std::abs(draws.normal()) * sigma * 0.45));
        bar.high = std::max({bar.high, bar.open, bar.close});
        bar.low = std::max<int64_t>(1, std::min({bar.low, bar.open, bar.close}));
        bar.volume = volumes[traded++];
        splitFlow(bar);
        out.push_back(bar);
    }
}

// The index future a fund of the same index follows outside the regular session: its
// pre-market trades on the future's night. None for anything else.
const Instrument* leaderOf(const Instrument& instrument)
{
    const MarketClass market = marketClassOf(instrument);
    if (!market.index || instrument.kind != InstrumentClass::Fund)
        return nullptr;
    for (const Instrument& listed : listedInstruments()) {
        if (listed.kind == InstrumentClass::Future && keepsGlobexDay(listed)) {
            const char* index = marketClassOf(listed).index;
            if (index && qstrcmp(index, market.index) == 0)
                return &listed;
        }
    }
    return nullptr;
}

// The fund's minutes before its regular open, `from` in `minutes`, as the future's of the same
// day scaled by their regular opens and kept inside the fund's day.
void followLeader(std::vector<Bar>& minutes, size_t from, const std::vector<Bar>& led, const Bar& daily, int64_t ledOpen,
                  int64_t regularOpenS)
{
    if (ledOpen <= 0)
        return;
    const double ratio = double(daily.open) / double(ledOpen);
    const auto scaled = [&](int64_t row) { return std::clamp<int64_t>(roundHalfAway(double(row) * ratio), daily.low, daily.high); };
    for (size_t i = from; i < minutes.size() && minutes[i].timeS < regularOpenS; ++i) {
        const auto it = std::lower_bound(led.begin(), led.end(), minutes[i].timeS,
                                         [](const Bar& bar, int64_t value) { return bar.timeS < value; });
        if (it == led.end() || it->timeS != minutes[i].timeS)
            continue;
        Bar& bar = minutes[i];
        bar.open = scaled(it->open);
        bar.close = scaled(it->close);
        bar.high = std::max({scaled(it->high), bar.open, bar.close});
        bar.low = std::min({scaled(it->low), bar.open, bar.close});
        splitFlow(bar);
    }
}

}  // namespace

std::vector<Bar> stateDayBars(const Instrument& instrument, uint32_t seed, int64_t resolutionS, int64_t fromS, int64_t toS,
                              int64_t beforeS, int64_t sessionShiftS, int64_t referenceS)
{
    std::vector<Bar> out;
    if (fromS >= toS || resolutionS < 60 || resolutionS >= kDayS || resolutionS % 60 != 0)
        return out;
    // The minutes of the bars asked.
    const int64_t firstS = (floorDiv(fromS - 1, resolutionS) + 1) * resolutionS;
    const int64_t endS = std::min((floorDiv(toS - 1, resolutionS) + 1) * resolutionS, floorDiv(beforeS, resolutionS) * resolutionS);
    if (firstS >= endS)
        return out;
    const MarketClass market = marketClassOf(instrument);
    SessionClock hours(market.hours);
    const QDate firstDay = utcDateOf(firstS + sessionShiftS).addDays(-1);
    const QDate lastDay = utcDateOf(endS + sessionShiftS).addDays(2);
    // A session day and the state's day it reads, stepped trading day by trading day.
    const auto trading = [&market](const QDate& d) { return tradingDay(market, d); };
    const auto lastTradingOnOrBefore = [&](QDate d) {
        for (int back = 0; back < 10 && !trading(d); ++back)
            d = d.addDays(-1);
        return d;
    };
    QDate sessionAt = lastTradingOnOrBefore(utcDateOf(referenceS + sessionShiftS));
    QDate stateAt = lastTradingOnOrBefore(utcDateOf(referenceS));
    const auto stepTo = [&](const QDate& target) {
        while (sessionAt < target) {
            sessionAt = sessionAt.addDays(1);
            if (trading(sessionAt)) {
                do
                    stateAt = stateAt.addDays(1);
                while (!trading(stateAt));
            }
        }
        while (sessionAt > target) {
            if (trading(sessionAt)) {
                do
                    stateAt = stateAt.addDays(-1);
                while (!trading(stateAt));
            }
            sessionAt = sessionAt.addDays(-1);
        }
        // A shut session day reads the state's last trading day before it.
        return stateAt;
    };
    stepTo(lastDay);
    const QDate lastState = stateAt;
    stepTo(firstDay);
    QHash<qint64, Bar> daily;
    for (const Bar& bar : stateDailyBars(instrument, seed, stateAt.addDays(-10), lastState.addDays(1)))
        daily.insert(floorDiv(bar.timeS, kDayS), bar);
    const Instrument* leader = leaderOf(instrument);
    QHash<qint64, Bar> leaderDaily;
    if (leader) {
        for (const Bar& bar : stateDailyBars(*leader, seed, stateAt.addDays(-10), lastState.addDays(1)))
            leaderDaily.insert(floorDiv(bar.timeS, kDayS), bar);
    }
    SessionClock leaderHours(TradingHours::Globex);
    // Every bar is made of the day's minutes, so no resolution shows a level its minutes have not traded.
    const int64_t stepS = 60;
    std::vector<Bar> minutes;
    for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
        const QDate stateDay = stepTo(day);
        // The history begins with the first day's bar: nothing is drawn before it.
        if (stateDay <= firstMarketDay())
            continue;
        if (ownDays(instrument) && isExchangeClosed(day))
            continue;
        const DayWindow window = windowOf(instrument, day);
        if (window.endS <= firstS + sessionShiftS || window.beginS >= endS + sessionShiftS)
            continue;
        const int64_t dayKey = QDate(1970, 1, 1).daysTo(stateDay);
        Bar bar;
        if (trading(day) && daily.contains(dayKey)) {
            bar = daily.value(dayKey);
        } else {
            // A day the state has no bar for (a currency on an exchange holiday) holds the close before.
            const int64_t row = std::max<int64_t>(1, instrument.rowOfPrice(everyDayCloseOn(instrument, seed, stateDay)));
            bar.open = bar.high = bar.low = bar.close = row;
            bar.volume = std::round(usualDayVolume(instrument) * dayVolumeShare(instrument, day));
        }
        const QDate before = market.weekends ? stateDay.addDays(-1) : openDayBefore(stateDay);
        const int64_t previousKey = QDate(1970, 1, 1).daysTo(before);
        const int64_t previousClose = daily.contains(previousKey) ? daily.value(previousKey).close : bar.open;
        const size_t dayFrom = minutes.size();
        drawDay(instrument, seed, day, window, bar, previousClose, sessionShiftS, stepS, hours, minutes);
        if (leader && leaderDaily.contains(dayKey) && trading(day)) {
            const Bar led = leaderDaily.value(dayKey);
            const int64_t ledPrevious = leaderDaily.contains(previousKey) ? leaderDaily.value(previousKey).close : led.open;
            std::vector<Bar> ledMinutes;
            drawDay(*leader, seed, day, windowOf(*leader, day), led, ledPrevious, sessionShiftS, stepS, leaderHours, ledMinutes);
            followLeader(minutes, dayFrom, ledMinutes, bar, led.open, newYorkMs(day, 9, 30) / 1000 - sessionShiftS);
        }
    }
    for (const Bar& minute : minutes) {
        if (minute.timeS < firstS || minute.timeS >= endS)
            continue;
        const int64_t openS = floorDiv(minute.timeS, resolutionS) * resolutionS;
        if (out.empty() || out.back().timeS != openS) {
            out.emplace_back();
            out.back().timeS = openS;
        }
        out.back().merge(minute, false);
    }
    return out;
}

StateAt stateRowAt(const Instrument& instrument, uint32_t seed, int64_t atUs, int64_t sessionShiftS)
{
    const int64_t minuteS = floorDiv(atUs, int64_t(60'000'000)) * 60;
    for (const int64_t backS : {int64_t(kDayS), int64_t(6 * kDayS)}) {
        const std::vector<Bar> minutes = stateDayBars(instrument, seed, 60, minuteS - backS, minuteS + 60, minuteS + 60, sessionShiftS, minuteS);
        if (minutes.empty())
            continue;
        const Bar& last = minutes.back();
        if (last.timeS != minuteS)
            return {last.close, last.close};
        return {minutePath(instrument, seed, last).rowAt(atUs), last.open};
    }
    const int64_t row = instrument.rowOfPrice(instrumentCloseOn(instrument, seed, marketDayAt(atUs / 1000)));
    return {row, row};
}


MinutePath minutePath(const Instrument& instrument, uint32_t seed, const Bar& minute)
{
    TapeRandom random(tapeSeed(seed, instrument.key, kPathSalt + uint64_t(minute.timeS) * 8));
    const int64_t openUs = minute.timeS * 1'000'000;
    // The extremes fall a second or more inside the minute, apart from each other.
    int64_t first = 1'000'000 + random.below(58'000'000);
    int64_t second = 1'000'000 + random.below(58'000'000);
    if (second < first)
        std::swap(first, second);
    if (second == first)
        ++second;
    const bool highFirst = random.uniform() < 0.5;
    MinutePath path;
    const int64_t times[4] = {openUs, openUs + first, openUs + second, openUs + 60'000'000 - 1};
    const int64_t rows[4] = {minute.open, highFirst ? minute.high : minute.low, highFirst ? minute.low : minute.high,
                             minute.close};
    std::copy(std::begin(times), std::end(times), path.timesUs);
    std::copy(std::begin(rows), std::end(rows), path.rows);
    return path;
}

int64_t MinutePath::rowAt(int64_t timeUs) const
{
    if (timeUs <= timesUs[0])
        return rows[0];
    for (int leg = 0; leg < 3; ++leg) {
        if (timeUs > timesUs[leg + 1])
            continue;
        const double along = double(timeUs - timesUs[leg]) / double(timesUs[leg + 1] - timesUs[leg]);
        return roundHalfAway(double(rows[leg]) + double(rows[leg + 1] - rows[leg]) * along);
    }
    return rows[3];
}

bool MinutePath::isWaypoint(int64_t timeUs) const
{
    return std::find(std::begin(timesUs), std::end(timesUs), timeUs) != std::end(timesUs);
}

int64_t MinutePath::waypointAfter(int64_t timeUs) const
{
    for (const int64_t at : timesUs) {
        if (at > timeUs)
            return at;
    }
    return INT64_MAX;
}

int64_t spreadTicks(const Instrument& instrument, int64_t timeUs, int64_t row, int64_t sessionShiftS)
{
    const int64_t minute = newYorkMinuteAt(floorDiv(timeUs, int64_t(1'000'000)) + sessionShiftS).minute;
    const bool regular = minute >= 9 * 60 + 30 && minute < 16 * 60;
    switch (instrument.kind) {
    case InstrumentClass::Equity:
    case InstrumentClass::Fund:
        // Outside the regular session a stock's book thins to a few cents on a hundred-dollar name.
        return regular ? 1 : std::max<int64_t>(3, roundHalfAway(instrument.priceOfRow(row) * 0.0004 / instrument.tick));
    case InstrumentClass::Future:
        return marketClassOf(instrument).index || regular || (minute >= 3 * 60 && minute < 17 * 60) ? 1 : 2;
    case InstrumentClass::Currency:
        return minute >= 17 * 60 && minute < 19 * 60 ? 3 : 1;
    default:
        return 1;
    }
}

std::pair<int64_t, int64_t> quoteAfter(const Instrument& instrument, const Print& last, int64_t sessionShiftS)
{
    const int64_t spread = spreadTicks(instrument, last.timeUs, last.row, sessionShiftS);
    const int64_t bid = std::max<int64_t>(1, last.buy ? last.row - spread : last.row);
    return {bid, bid + spread};
}

bool buysAgainst(const Instrument& instrument, const Print& last, int64_t row, int64_t sessionShiftS)
{
    const auto [bid, ask] = quoteAfter(instrument, last, sessionShiftS);
    if (row >= ask || row <= bid)
        return row >= ask;
    // Inside the spread, by the tick: over the last print a buy, under it a sell.
    return row == last.row ? last.buy : row > last.row;
}

std::vector<Print> minutePrints(const Instrument& instrument, uint32_t seed, const Bar& minute, const Print* before,
                                int64_t sessionShiftS)
{
    TapeRandom random(tapeSeed(seed, instrument.key, kMinuteSalt + uint64_t(minute.timeS) * 8));
    const MinutePath path = minutePath(instrument, seed, minute);
    const int64_t volume = std::max<int64_t>(kLeastPrints, int64_t(std::llround(minute.volume)));
    // A market that counts its prints has as many as its volume, each one; the rest a few dozen.
    const int drawn = 12 + int(random.below(36));
    const int count = int(countsPrints(instrument) ? volume : std::min<int64_t>(drawn, volume));

    // The path's four waypoints and prints at times drawn between them.
    std::vector<int64_t> times(std::begin(path.timesUs), std::end(path.timesUs));
    for (int k = 4; k < count; ++k)
        times.push_back(minute.timeS * 1'000'000 + random.below(60'000'000));
    std::sort(times.begin(), times.end());

    std::vector<double> weights(times.size());
    double weightSum = 0.0;
    for (double& weight : weights) {
        weight = 0.2 + random.uniform();
        weightSum += weight;
    }

    std::vector<Print> prints(times.size());
    // One each and the rest by the weights, rounded on the running total so they add up to the minute's.
    const int64_t rest = volume - int64_t(times.size());
    double running = 0.0;
    int64_t assigned = 0;
    Print previous = before ? *before : Print{0, minute.open, 0, minute.close >= minute.open};
    for (size_t k = 0; k < times.size(); ++k) {
        int64_t row = path.rowAt(times[k]);
        // Between the waypoints a print may trade a tick either side of the line.
        if (!path.isWaypoint(times[k]))
            row += random.below(3) - 1;
        row = std::clamp(row, minute.low, minute.high);

        Print& print = prints[k];
        print.timeUs = times[k];
        print.row = row;
        running += weights[k];
        const int64_t upTo = k + 1 == times.size() ? rest : std::min<int64_t>(rest, std::llround(double(rest) * running / weightSum));
        print.size = int32_t(1 + upTo - assigned);
        assigned = upTo;
        print.buy = buysAgainst(instrument, previous, row, sessionShiftS);
        previous = print;
    }
    return prints;
}

}  // namespace veltrane::standin
