#include "Market.h"

#include "MarketState.h"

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

// What a tape trades: the instrument, opening where the market state closed the day before.
Instrument openingInstrument(const QString& symbol, uint32_t seed, int64_t startUs)
{
    Instrument instrument = instrumentFor(symbol);
    if (const std::optional<double> opening = heldOpening(instrument.key, marketStateAt(seed, startUs / 1000)))
        instrument.basePrice = instrument.priceOfRow(instrument.rowOfPrice(*opening));
    return instrument;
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
        auto created = std::make_shared<MarketTape>(openingInstrument(key, seedValue, *startUs), seedValue, rate, *startUs);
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
        tapes.insert(key, std::make_shared<MarketTape>(openingInstrument(key, seedValue, startUs), seedValue, rate, startUs));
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
