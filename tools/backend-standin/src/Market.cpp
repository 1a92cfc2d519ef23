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

// A tape of `key` that begins where the state's day stands at its start (at the end of its
// last session when its market is shut then), its history the state's days: a tape started at
// any minute reads the closes, opens and ranges every other reply and the daily chart read.
std::shared_ptr<MarketTape> openTape(const QString& key, uint32_t seed, double rate, int64_t startUs,
                                     int64_t sessionShiftUs)
{
    Instrument instrument = instrumentFor(key);
    const MarketTape probe(instrument, seed, rate, startUs, sessionShiftUs);
    const StateAt at = stateRowAt(instrument, seed, probe.startUs(), floorDiv(sessionShiftUs, int64_t(1'000'000)));
    instrument.basePrice = instrument.priceOfRow(std::max<int64_t>(1, at.row));
    auto tape = std::make_shared<MarketTape>(instrument, seed, rate, startUs, sessionShiftUs);
    tape->pinHistory(floorDiv(tape->startUs(), int64_t(60'000'000)) * 60);
    tape->followState();
    tape->joinHistory();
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
