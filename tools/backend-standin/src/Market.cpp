#include "Market.h"

namespace veltrane::standin {

Market::Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs, QObject* parent)
    : QObject(parent), seedValue(seed), rate(printsPerSecond), clock(std::move(clockMs))
{
}

Market::~Market() = default;

MarketTape* Market::tape(const QString& symbol)
{
    if (!isAcceptableSymbol(symbol))
        return nullptr;
    const Instrument instrument = instrumentFor(symbol);
    if (MarketTape* known = existingTape(instrument.key))
        return known;
    if (tapes.size() >= kMaxTapes)
        return nullptr;
    auto created = std::make_shared<MarketTape>(instrument, seedValue, rate, clock() * 1000);
    tapes.insert(instrument.key, created);
    order.append(instrument.key);
    // The opening print goes out like any other.
    emit printsMade(instrument.key, 1);
    return created.get();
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
