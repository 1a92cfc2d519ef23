#include "Market.h"

#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "PriceWalk.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

namespace veltrane::standin {

std::optional<int64_t> TapeStarts::startOf(const QString& key, int64_t nowUs)
{
    const QMutexLocker locker(&mutex);
    const auto known = starts.constFind(key);
    if (known != starts.constEnd())
        return *known;
    if (starts.size() >= Market::kMaxTapes)
        return std::nullopt;
    starts.insert(key, nowUs);
    order.append({key, nowUs});
    return nowUs;
}

QList<QPair<QString, int64_t>> TapeStarts::all() const
{
    const QMutexLocker locker(&mutex);
    return order;
}

namespace {

// The close of the one-minute walk's last bar before `closeS`: 6 hours back, then 4 days (a
// long weekend); the tape's first print when none.
int64_t walkCloseBefore(const MarketTape& tape, int64_t closeS)
{
    const int64_t anchorS = floorDiv(tape.startUs(), 60'000'000) * 60;
    const PriceWalk walk = tape.walk(60, anchorS);
    for (const int64_t backS : {int64_t(6 * 3600), int64_t(4 * kDayS)}) {
        const std::vector<Bar> minutes = walk.bars(closeS - backS, closeS);
        if (!minutes.empty())
            return minutes.back().close;
    }
    return tape.startRow();
}

// The close a tape's day is measured from: what keeps the New York session from the last
// regular close, the rest from the end of the last trading day before the UTC day.
struct DayClose {
    int64_t closeS;
    QDate day;
};

DayClose dayCloseOf(const Instrument& instrument, int64_t startUs)
{
    if (keepsRegularClose(instrument)) {
        const QDate day = openDayBefore(equityQuoteDay(startUs / 1000));
        return {newYorkMs(day, 16, 0) / 1000, day};
    }
    return {utcDayBeginsS(marketClassOf(instrument), floorDiv(startUs, int64_t(kDayS) * 1'000'000) * kDayS),
            marketDayAt(startUs / 1000)};
}

// Where a pinned tape starts and by how much its history is pinned, found once: the request
// that starts a tape on a pool thread and the market that adopts it after walk the same
// minutes otherwise, the second time on the thread that paces the stream.
struct TapeOpening {
    double basePrice = 0;
    int64_t closeS = 0;
    int64_t miss = 0;
};

QMutex& openingsMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, TapeOpening>& openings()
{
    static QHash<QString, TapeOpening> known;
    return known;
}

// What keeps the Globex day: its history settles the day before at the regular close where
// the state closed it. Begun in a session it opens at that close; begun while shut (the break, a
// weekend) at the close of the session that ended.
std::shared_ptr<MarketTape> openGlobexDay(Instrument instrument, uint32_t seed, double rate, int64_t startUs,
                                          int64_t sessionShiftUs, TapeOpening& opened)
{
    const int64_t shiftS = floorDiv(sessionShiftUs, int64_t(1'000'000));
    const MarketTape probe(instrument, seed, rate, startUs, sessionShiftUs);
    const bool shut = probe.startUs() != startUs;
    // The state's days on the stand-in's clock, as every other reply reads them; the
    // settlement the quote measures from on the clock the hours are read on.
    const int64_t startS = floorDiv(probe.startUs(), int64_t(1'000'000));
    const QDate day = globexDayAt(startS);
    const QDate previous = openDayBefore(day);
    const int64_t closeS = newYorkMs(openDayBefore(globexDayAt(startS + shiftS)), 16, 0) / 1000 - shiftS;
    const int64_t closeRow = instrument.rowOfPrice(instrumentCloseOn(instrument, seed, previous));
    const auto openAt = [&](int64_t row) {
        instrument.basePrice = instrument.priceOfRow(std::max<int64_t>(1, row));
        return std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
    };
    std::shared_ptr<MarketTape> best = openAt(shut ? instrument.rowOfPrice(instrumentCloseOn(instrument, seed, day)) : closeRow);
    int64_t bestMiss = closeRow - walkCloseBefore(*best, closeS);
    // In a session the walk back from the first print shifts with it nearly tick for tick.
    for (int tries = 0; !shut && tries < 2 && bestMiss != 0; ++tries) {
        auto tape = openAt(best->startRow() + bestMiss);
        const int64_t miss = closeRow - walkCloseBefore(*tape, closeS);
        if (std::abs(miss) >= std::abs(bestMiss))
            break;
        best = tape;
        bestMiss = miss;
    }
    best->pinHistory(closeS, bestMiss);
    opened = {best->instrument().basePrice, closeS, bestMiss};
    return best;
}

// The tape opened at the state's close, its history pinned to meet it; `opened` says how.
std::shared_ptr<MarketTape> walkTapeOpen(Instrument instrument, uint32_t seed, double rate, int64_t startUs,
                                         int64_t sessionShiftUs, TapeOpening& opened)
{
    if (keepsGlobexDay(instrument))
        return openGlobexDay(instrument, seed, rate, startUs, sessionShiftUs, opened);
    const DayClose close = dayCloseOf(instrument, startUs);
    const double opening = instrumentCloseOn(instrument, seed, close.day);
    instrument.basePrice = instrument.priceOfRow(instrument.rowOfPrice(opening));
    opened.basePrice = instrument.basePrice;
    auto tape = std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
    const int64_t closeS = close.closeS;
    const QDate session = equityQuoteDay(startUs / 1000);
    if (keepsRegularClose(instrument) && startUs / 1000 >= newYorkMs(session, 16, 0)) {
        // Begun after a regular session's close (its evening, a weekend, Globex on a Sunday
        // night): it opens at that session's close in the state, and the day before closes
        // where the state closed it, the session opening with the night's gap between them.
        instrument.basePrice = instrument.priceOfRow(instrument.rowOfPrice(instrumentCloseOn(instrument, seed, session)));
        auto last = std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
        const int64_t miss = instrument.rowOfPrice(opening) - walkCloseBefore(*last, closeS);
        last->pinHistory(closeS, miss);
        opened = {instrument.basePrice, closeS, miss};
        return last;
    }
    if (closeS * 1'000'000 >= tape->startUs())
        return tape;
    // The walk back from the first print shifts with it nearly tick for tick.
    const int64_t closeRow = instrument.rowOfPrice(opening);
    const auto openAt = [&](int64_t row) {
        instrument.basePrice = instrument.priceOfRow(std::max<int64_t>(1, row));
        return std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
    };
    std::shared_ptr<MarketTape> best = tape;
    int64_t bestMiss = closeRow - walkCloseBefore(*tape, closeS);
    for (int tries = 0; tries < 2 && bestMiss != 0; ++tries) {
        tape = openAt(tape->startRow() + closeRow - walkCloseBefore(*tape, closeS));
        const int64_t miss = closeRow - walkCloseBefore(*tape, closeS);
        if (std::abs(miss) < std::abs(bestMiss)) {
            best = tape;
            bestMiss = miss;
        }
    }
    // Rounded on the grid the walk may step past it by a tick or two: its bars before the
    // close then lie that much higher or lower.
    best->pinHistory(closeS, bestMiss);
    opened = {best->instrument().basePrice, closeS, bestMiss};
    return best;
}

// A tape of `key`, at the market state's close of its last trading day (at the tape's start
// when that came first), so the day's change is measured from the close every other reply
// and the daily chart show. What trades every day of the week keeps a walk of its own.
std::shared_ptr<MarketTape> openTape(const QString& key, uint32_t seed, double rate, int64_t startUs,
                                     int64_t sessionShiftUs)
{
    Instrument instrument = instrumentFor(key);
    if (marketClassOf(instrument).weekends) {
        // It opens at the daily chart's close of the UTC day before and walks on from there.
        const QDate yesterday = QDateTime::fromMSecsSinceEpoch(startUs / 1000, Qt::UTC).date().addDays(-1);
        instrument.basePrice = instrument.priceOfRow(instrument.rowOfPrice(everyDayCloseOn(instrument, seed, yesterday)));
        return std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
    }
    const QString name = QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(key, QString::number(seed), QString::number(rate), QString::number(startUs),
                                  QString::number(sessionShiftUs));
    {
        const QMutexLocker locker(&openingsMutex());
        const auto known = openings().constFind(name);
        if (known != openings().constEnd()) {
            instrument.basePrice = known->basePrice;
            auto tape = std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
            if (known->closeS != 0)
                tape->pinHistory(known->closeS, known->miss);
            return tape;
        }
    }
    TapeOpening opened;
    auto tape = walkTapeOpen(instrument, seed, rate, startUs, sessionShiftUs, opened);
    const QMutexLocker locker(&openingsMutex());
    openings().insert(name, opened);
    return tape;
}

}  // namespace

Market::Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs, QObject* parent)
    : QObject(parent), seedValue(seed), rate(printsPerSecond), clock(std::move(clockMs)),
      starts(std::make_shared<TapeStarts>())
{
}

Market::Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs,
               std::shared_ptr<TapeStarts> tapeStarts, bool catchUp)
    : seedValue(seed), rate(printsPerSecond), clock(std::move(clockMs)), starts(std::move(tapeStarts)),
      catchUp(catchUp)
{
}

Market::~Market() = default;

MarketTape* Market::tape(const QString& symbol)
{
    if (!isAcceptableSymbol(symbol))
        return nullptr;
    const QString key = instrumentFor(symbol).key;
    MarketTape* known = existingTape(key);
    if (!known) {
        const std::optional<int64_t> startUs = starts->startOf(key, clock() * 1000);
        if (!startUs)
            return nullptr;
        auto created = openTape(key, seedValue, rate, *startUs, sessionShiftMs * 1000);
        tapes.insert(key, created);
        order.append(key);
        // The opening print goes out like any other.
        emit printsMade(key, 1);
        known = created.get();
    }
    if (catchUp)
        known->advanceTo(clock() * 1000);
    return known;
}

MarketTape* Market::existingTape(const QString& key) const
{
    const auto it = tapes.constFind(key);
    return it == tapes.constEnd() ? nullptr : it->get();
}

QStringList Market::tapeKeys() const
{
    return order;
}

void Market::adoptStartedTapes()
{
    for (const auto& [key, startUs] : starts->all()) {
        if (tapes.contains(key))
            continue;
        tapes.insert(key, openTape(key, seedValue, rate, startUs, sessionShiftMs * 1000));
        order.append(key);
        emit printsMade(key, 1);
    }
}

void Market::advance()
{
    const int64_t nowUs = clock() * 1000;
    for (const QString& key : std::as_const(order)) {
        const int64_t count = tapes.value(key)->advanceTo(nowUs);
        if (count > 0)
            emit printsMade(key, count);
    }
}

}  // namespace veltrane::standin
