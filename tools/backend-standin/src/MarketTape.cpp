#include "MarketTape.h"

#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "TradedVolume.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane::standin {
namespace {

constexpr uint64_t kDepthSalt = 1;
constexpr int64_t kMinuteUs = 60'000'000;
constexpr int64_t kSecondUs = 1'000'000;

// The usual resting size at the top of a book and the lot it comes in: an index future hundreds
// of contracts, a stock round lots of a hundred shares, a coin a few.
struct BookShape {
    int32_t lot = 1;
    int32_t topLow = 1;
    int32_t topHigh = 5;
};

BookShape shapeOf(const Instrument& instrument)
{
    switch (instrument.kind) {
    case InstrumentClass::Future:
        if (instrument.key == QLatin1String("ES"))
            return {1, 150, 450};
        if (instrument.key == QLatin1String("ZN") || instrument.key == QLatin1String("ZF") || instrument.key == QLatin1String("ZT"))
            return {1, 300, 1200};
        return {1, marketClassOf(instrument).index ? 8 : 10, marketClassOf(instrument).index ? 30 : 45};
    case InstrumentClass::Equity: return {100, 2, 12};
    case InstrumentClass::Fund: return {100, 5, 40};
    case InstrumentClass::Currency: return {1, 2, 12};
    case InstrumentClass::Crypto: return {1, 1, 15};
    default: return {1, 1, 5};
    }
}

std::vector<BookLevel> side(const BookShape& shape, int64_t best, int direction, TapeRandom& random)
{
    std::vector<BookLevel> levels;
    levels.reserve(kBookDepth);
    for (int i = 0; i < kBookDepth; ++i) {
        const int64_t row = best + direction * i;
        // Deeper levels rest more, each a draw about the top's size.
        const double lots = (shape.topLow + random.uniform() * (shape.topHigh - shape.topLow)) * (1.0 + 0.3 * i) *
                            (0.6 + 0.8 * random.uniform());
        const int32_t size = shape.lot * std::max<int32_t>(1, int32_t(std::lround(lots)));
        if (row >= 1)
            levels.push_back({row, size});
    }
    return levels;
}

// A print's move in ticks with the variance sigma² per print. Below a tick of deviation a
// rounded normal would lose most of that variance, so the price moves one tick or none.
int64_t tickStep(TapeRandom& random, double sigma, double drift)
{
    if (sigma >= 1.0)
        return roundHalfAway(random.normal() * sigma + drift);
    const double up = std::clamp(0.5 * sigma * sigma + 0.5 * drift, 0.0, 1.0);
    const double down = std::clamp(0.5 * sigma * sigma - 0.5 * drift, 0.0, 1.0);
    const double draw = random.uniform();
    return draw < up ? 1 : draw < up + down ? -1 : 0;
}

void joinMinute(Bar& bar, int64_t openRow)
{
    bar.open = openRow;
    bar.high = std::max(bar.high, openRow);
    bar.low = std::min(bar.low, openRow);
}

}  // namespace

Book bookAround(const Instrument& instrument, const Print& last, TapeRandom& random, int64_t sessionShiftS)
{
    const auto [bid, ask] = quoteAfter(instrument, last, sessionShiftS);
    const BookShape shape = shapeOf(instrument);
    Book book;
    book.bids = side(shape, bid, -1, random);
    book.asks = side(shape, ask, +1, random);
    return book;
}

MarketTape::MarketTape(const Instrument& instrument, uint32_t seed, double printsPerSecond, int64_t startUs,
                       int64_t sessionShiftUs)
    : instr(instrument), hours(marketClassOf(instrument).hours), sessionShiftUs(sessionShiftUs), tapeSeedBase(seed),
      rate(std::clamp(printsPerSecond, 0.01, 100'000.0)), start(startUs),
      baseRow(std::max<int64_t>(1, instrument.rowOfPrice(instrument.basePrice))), firstRow(baseRow),
      random(tapeSeed(seed, instrument.key)), depthRandom(tapeSeed(seed, instrument.key, kDepthSalt)), row(baseRow),
      nextUs(startUs), heldUntilUs(startUs)
{
    // Per print, a share of the one-minute walk's volatility; drift back to the base over about an hour.
    const double printsPerMinute = 60.0 * rate;
    sigmaTicks = barMove(instrument, instrument.basePrice, 60) / instrument.tick / std::sqrt(printsPerMinute);
    reversion = 0.02 / printsPerMinute;
    // Begun while shut, the tape's first print is the last session's close.
    if (!trades(start))
        start = nextUs = lastSessionEndUs(start) - 1;
    makePrint(start);
    scheduleNext();
}

PriceWalk MarketTape::walk(int64_t resolutionS, int64_t anchorS) const
{
    // The bars before the tape keep the hours its prints keep.
    PriceWalk made(instr, tapeSeedBase, resolutionS, anchorS, firstRow, sessionShiftS());
    if (resolutionS == 60)
        made.pinned(pinBeforeS);
    return made;
}

void MarketTape::pinHistory(int64_t beforeS)
{
    pinBeforeS = beforeS;
}

bool MarketTape::trades(int64_t timeUs) const
{
    return hours.open(floorDiv(timeUs + sessionShiftUs, kSecondUs));
}

int64_t MarketTape::lastSessionEndUs(int64_t timeUs) const
{
    if (trades(timeUs))
        return timeUs;
    return hours.lastCloseS(floorDiv(timeUs + sessionShiftUs, kSecondUs)) * kSecondUs - sessionShiftUs;
}

int64_t MarketTape::advanceTo(int64_t nowUs)
{
    heldUntilUs = std::max(heldUntilUs, nowUs);
    int64_t count = 0;
    while (nextUs <= nowUs) {
        makePrint(nextUs);
        scheduleNext();
        ++count;
    }
    settleEndedMinutes(nowUs);
    return count;
}

void MarketTape::followState()
{
    following = true;
}

const Bar* MarketTape::stateMinute(int64_t minuteS)
{
    if (minuteS < stateFromS || minuteS >= stateToS) {
        // A day's minutes at a time, read on the day mapping the history before the tape keeps.
        stateFromS = floorDiv(minuteS, int64_t(kDayS)) * kDayS - 3600;
        stateToS = stateFromS + kDayS + 2 * 3600;
        const int64_t referenceS = pinBeforeS == INT64_MIN ? floorDiv(start, kSecondUs) : pinBeforeS;
        stateMinutes = stateDayBars(instr, tapeSeedBase, 60, stateFromS, stateToS, stateToS, sessionShiftS(), referenceS);
    }
    const auto it = std::lower_bound(stateMinutes.begin(), stateMinutes.end(), minuteS,
                                     [](const Bar& bar, int64_t value) { return bar.timeS < value; });
    return it != stateMinutes.end() && it->timeS == minuteS ? &*it : nullptr;
}

void MarketTape::settleEndedMinutes(int64_t nowUs)
{
    if (!following)
        return;
    const int64_t currentMinute = floorDiv(nowUs, kMinuteUs);
    for (; settled < minutes.size() && minutes[settled].minute < currentMinute; ++settled) {
        // The volume and the footprint stay the prints'; the prices are the state's minute.
        Bar& bar = minutes[settled].bar;
        const Bar* state = stateMinute(minutes[settled].minute * 60);
        if (!state)
            continue;
        bar.open = state->open;
        // The minute of the newest print closes on it, the last price, until a later one comes.
        const bool newest = settled + 1 == minutes.size();
        bar.high = newest ? std::max(state->high, bar.close) : state->high;
        bar.low = newest ? std::min(state->low, bar.close) : state->low;
        if (newest)
            return;
        bar.close = state->close;
    }
}

void MarketTape::makePrint(int64_t timeUs)
{
    Print print;
    print.timeUs = timeUs;
    if (made == 0) {
        print.row = firstRow;
        print.buy = true;
    } else if (closingDue && closeRow > 0) {
        // The session's last print is the market state's close of its day, so every reply
        // reads one close for the day whether it asks the tape or the state.
        print.buy = buysAgainst(instr, lastPrint(), closeRow, sessionShiftS());
        row = closeRow;
        print.row = row;
    } else if (const Bar* state = following ? stateMinute(floorDiv(timeUs, kMinuteUs) * 60) : nullptr) {
        aimAtClose(timeUs);
        // On the state's minute's path, its waypoints exactly, a tick either side of it between.
        const MinutePath& path = pathOf(*state);
        int64_t next = path.rowAt(timeUs);
        if (!path.isWaypoint(timeUs))
            next = std::clamp<int64_t>(next + int64_t(random.below(3)) - 1, state->low, state->high);
        print.buy = buysAgainst(instr, lastPrint(), next, sessionShiftS());
        row = std::max<int64_t>(1, next);
        print.row = row;
    } else {
        aimAtClose(timeUs);
        // A bridge to the state's close: the pull grows as the session's prints run out.
        double drift = -double(row - baseRow) * reversion;
        if (closeRow > 0) {
            const double printsLeft = std::max(1.0, double(sessionEndUs - timeUs) * rate / 1e6);
            drift = double(closeRow - row) / printsLeft;
        }
        const int64_t step = tickStep(random, sigmaTicks, drift);
        print.buy = buysAgainst(instr, lastPrint(), std::max<int64_t>(1, row + step), sessionShiftS());
        row = std::max<int64_t>(1, row + step);
        print.row = row;
    }
    // One plus a rounded-down exponential of mean 2.5, about 3.03 on average, scaled so the
    // prints trade the minute's usual volume at the tape's rate; one where the prints are counted.
    constexpr double kMeanDrawn = 3.03;
    const int64_t drawn = std::min<int64_t>(200, 1 + int64_t(-std::log(1.0 - random.uniform()) * 2.5));
    const int64_t sessionMinute = floorDiv(timeUs + sessionShiftUs, kMinuteUs);
    if (sessionMinute != sizedMinute) {
        sizedMinute = sessionMinute;
        sizeScale = countsPrints(instr) ? 0.0 : usualMinuteVolume(instr, sessionMinute * 60) / (rate * 60.0 * kMeanDrawn);
    }
    print.size = sizeScale <= 0 ? 1 : int32_t(std::clamp<int64_t>(std::llround(double(drawn) * sizeScale), 1, INT32_MAX));
    record(print);
}

void MarketTape::aimAtClose(int64_t timeUs)
{
    if (timeUs < sessionEndUs)
        return;
    // The first minute the market is shut after timeUs; none within a week: it never shuts.
    const int64_t firstMinuteUs = (floorDiv(timeUs, kMinuteUs) + 1) * kMinuteUs;
    sessionEndUs = INT64_MAX;
    closeRow = 0;
    const MarketClass market = marketClassOf(instr);
    QDate day;
    // What trades through the week never shuts: its day is the UTC day.
    for (int64_t m = 0; !market.weekends && m < 8 * 1440; ++m) {
        const int64_t atUs = firstMinuteUs + m * kMinuteUs;
        if (!trades(atUs)) {
            sessionEndUs = atUs;
            day = newYorkDate(floorDiv(atUs - 1, int64_t(1000)));
            break;
        }
    }
    if (keepsGlobexDay(instr)) {
        // The Globex day ends at 17:00 New York, where the currencies roll without a break.
        const QDate globexDay = globexDayAt(floorDiv(timeUs + sessionShiftUs, kSecondUs));
        const int64_t endsUs = newYorkMs(globexDay, 17, 0) * 1000 - sessionShiftUs;
        if (endsUs > timeUs && endsUs < sessionEndUs) {
            sessionEndUs = endsUs;
            day = globexDay;
        }
    } else if (!keepsRegularClose(instr)) {
        // What quotes the UTC day (crypto) closes each UTC day where its daily bar does.
        const int64_t dayUs = int64_t(kDayS) * kSecondUs;
        const int64_t midnightUs = (floorDiv(timeUs, dayUs) + 1) * dayUs;
        if (midnightUs < sessionEndUs) {
            sessionEndUs = midnightUs;
            day = QDateTime::fromMSecsSinceEpoch(floorDiv(midnightUs - 1, int64_t(1000)), Qt::UTC).date();
        }
    }
    // An index future, a stock, a fund and a cash index settle at the regular close on the
    // state's close, a pit's market at its own settlement, and end the session there again
    // when it shuts (the break, the end of after-hours): the next day is measured from that print.
    if (sessionEndUs != INT64_MAX) {
        const QDate sessionDay = newYorkDate(floorDiv(sessionEndUs - 1 + sessionShiftUs, int64_t(1000)));
        const int64_t settlesMs = settlementMs(instr, sessionDay);
        const int64_t settlesUs = settlesMs == INT64_MAX ? INT64_MAX : settlesMs * 1000 - sessionShiftUs;
        if (timeUs < settlesUs - 1 && settlesUs < sessionEndUs)
            sessionEndUs = settlesUs;
    }
    if (day.isValid())
        closeRow = std::max<int64_t>(1, instr.rowOfPrice(everyDayCloseOn(instr, tapeSeedBase, day)));
}

void MarketTape::scheduleNext()
{
    const int64_t madeUs = nextUs;
    closingDue = false;
    // A session (or a UTC day) that ends before the next print closes first with its closing
    // print; a print that would fall while the market is shut comes as long after its next open.
    if (made > 0)
        aimAtClose(madeUs);
    const int64_t closingUs = sessionEndUs == INT64_MAX ? INT64_MAX : sessionEndUs - 1;
    if (madeUs >= drawnUs) {
        // Poisson arrivals at the rate, with now and then a burst of prints a millisecond or so apart.
        int64_t gapUs = 0;
        if (burstLeft > 0) {
            --burstLeft;
            gapUs = 300 + random.below(1700);
        } else {
            if (random.uniform() < 0.03)
                burstLeft = 3 + int(random.below(10));
            gapUs = int64_t(-std::log(1.0 - random.uniform()) / rate * 1e6);
        }
        drawnUs = madeUs + std::max<int64_t>(1, gapUs);
        drawnCloses = closeRow > 0 && drawnUs > closingUs && closingUs > madeUs;
        for (int hop = 0; hop < 8 && !trades(drawnUs); ++hop) {
            const int64_t shutUs = lastSessionEndUs(drawnUs);
            const int64_t opensUs = hours.nextOpenS(floorDiv(drawnUs + sessionShiftUs, kSecondUs)) * kSecondUs - sessionShiftUs;
            drawnUs = opensUs + (drawnUs - shutUs);
        }
    }
    nextUs = drawnUs;
    if (drawnCloses && closingUs > madeUs) {
        closingDue = true;
        nextUs = closingUs;
    }
    // Each minute's waypoints are printed whatever the rate, so its prints trade its open,
    // high, low and close.
    const int64_t waypointUs = following ? waypointBetween(madeUs, nextUs) : INT64_MAX;
    if (waypointUs < nextUs) {
        closingDue = false;
        nextUs = waypointUs;
    }
}

const MinutePath& MarketTape::pathOf(const Bar& minute)
{
    if (pathMinuteS != minute.timeS) {
        pathMinuteS = minute.timeS;
        path = minutePath(instr, tapeSeedBase, minute);
    }
    return path;
}

int64_t MarketTape::waypointBetween(int64_t afterUs, int64_t beforeUs)
{
    const int64_t lastMinute = floorDiv(beforeUs - 1, kMinuteUs);
    for (int64_t minute = floorDiv(afterUs, kMinuteUs); minute <= lastMinute; ++minute) {
        if (!trades(minute * kMinuteUs))
            continue;
        const Bar* state = stateMinute(minute * 60);
        if (!state)
            continue;
        const int64_t atUs = pathOf(*state).waypointAfter(afterUs);
        if (atUs < beforeUs)
            return atUs;
        if (atUs != INT64_MAX)
            return INT64_MAX;
    }
    return INT64_MAX;
}

void MarketTape::record(const Print& print)
{
    ++made;
    recent.push_back(print);
    if (recent.size() > kRecentPrints) {
        droppedBeforeUs = recent.front().timeUs + 1;
        recent.pop_front();
    }
    const int64_t minute = floorDiv(print.timeUs, kMinuteUs);
    const bool opens = minutes.empty() || minutes.back().minute != minute;
    if (opens) {
        Minute entry;
        entry.minute = minute;
        entry.bar.timeS = minute * 60;
        minutes.push_back(entry);
    }
    minutes.back().bar.add(print, true);
    // A minute a later print opens opens where the state's minute does.
    if (opens && following && made > 1) {
        if (const Bar* state = stateMinute(minute * 60))
            joinMinute(minutes.back().bar, state->open);
        settleEndedMinutes(print.timeUs);
    }
}

void MarketTape::joinHistory()
{
    const Bar* state = following ? stateMinute(floorDiv(start, kMinuteUs) * 60) : nullptr;
    if (!state)
        return;
    // The book the minute before left.
    const Bar* before = stateMinute(floorDiv(start, kMinuteUs) * 60 - 60);
    const std::vector<Print> previous = before ? minutePrints(instr, tapeSeedBase, *before, nullptr, sessionShiftS()) : std::vector<Print>();
    Bar head;
    head.timeS = minutes.front().bar.timeS;
    for (const Print& print : minutePrints(instr, tapeSeedBase, *state, previous.empty() ? nullptr : &previous.back(), sessionShiftS())) {
        if (print.timeUs >= start)
            break;
        head.add(print, true);
        headPrints.push_back(print);
    }
    // The first print hits the book the history's last print left.
    const Print* last = !headPrints.empty() ? &headPrints.back() : !previous.empty() ? &previous.back() : nullptr;
    if (!last || recent.size() != 1 || minutes.size() != 1) {
        if (!head.isEmpty())
            head.merge(minutes.front().bar, true);
        if (head.isEmpty())
            return;
    } else {
        recent.front().buy = buysAgainst(instr, *last, recent.front().row, sessionShiftS());
        head.add(recent.front(), true);
    }
    minutes.front().bar = std::move(head);
}

Book MarketTape::nextBook()
{
    Book book = bookAround(instr, lastPrint(), depthRandom, sessionShiftS());
    book.seq = ++depthSeq;
    return book;
}

std::vector<Bar> MarketTape::sessionBars(int64_t resolutionS, int64_t fromS, int64_t toS, bool withLevels) const
{
    std::vector<Bar> bars;
    const auto first = std::lower_bound(minutes.begin(), minutes.end(), floorDiv(fromS, 60),
                                        [](const Minute& entry, int64_t value) { return entry.minute < value; });
    for (auto it = first; it != minutes.end(); ++it) {
        const int64_t openS = floorDiv(it->bar.timeS, resolutionS) * resolutionS;
        if (openS < fromS)
            continue;
        if (openS >= toS)
            break;
        if (bars.empty() || bars.back().timeS != openS) {
            bars.emplace_back();
            bars.back().timeS = openS;
        }
        bars.back().merge(it->bar, withLevels);
    }
    return bars;
}

std::vector<Print> MarketTape::prints(int64_t fromUs, int64_t toUs, size_t limit, bool* truncated,
                                      bool* clamped) const
{
    *truncated = false;
    *clamped = false;
    std::vector<Print> out;
    const auto full = [&] {
        if (out.size() < limit)
            return false;
        *truncated = true;
        return true;
    };

    // The prints of [fromUs, endUs) in `prints`; false once the limit is reached.
    const auto take = [&](const std::vector<Print>& prints, int64_t endUs) {
        for (const Print& print : prints) {
            if (print.timeUs < fromUs || print.timeUs >= endUs)
                continue;
            if (full())
                return false;
            out.push_back(print);
        }
        return true;
    };

    // Before the tape: the one-minute walk's synthetic prints.
    if (fromUs < start) {
        const int64_t firstMinute = floorDiv(start, kMinuteUs) * 60;
        const PriceWalk walk = this->walk(60, firstMinute);
        const int64_t endUs = std::min(toUs, start);
        // From half an hour before the window, so its first prints hit the book the ones before
        // left: a print at the price before keeps its side, however flat the minutes before it.
        std::optional<Print> before;
        for (const Bar& minute : walk.bars(floorDiv(fromUs, kMinuteUs) * 60 - 30 * 60, floorDiv(endUs - 1, kMinuteUs) * 60 + 60)) {
            const std::vector<Print> made = minutePrints(instr, tapeSeedBase, minute, before ? &*before : nullptr, sessionShiftS());
            before = made.back();
            if (!take(made, endUs))
                return out;
        }
        if (!take(headPrints, endUs))
            return out;
        if (firstMinute - floorDiv(fromUs, kMinuteUs) * 60 > PriceWalk::kMaxBars * 60)
            *clamped = true;
    }
    if (toUs <= start)
        return out;

    const int64_t sessionFrom = std::max(fromUs, start);
    if (sessionFrom < droppedBeforeUs)
        *clamped = true;
    // Trading, nothing comes before the next print; shut, the clock is as far as it knows.
    if (toUs > (trades(heldUntilUs) ? nextUs : heldUntilUs + 1))
        *clamped = true;
    const auto first = std::lower_bound(recent.begin(), recent.end(), sessionFrom,
                                        [](const Print& print, int64_t value) { return print.timeUs < value; });
    for (auto it = first; it != recent.end() && it->timeUs < toUs; ++it) {
        if (full())
            return out;
        out.push_back(*it);
    }
    return out;
}

}  // namespace veltrane::standin
