/*
 * Keeps one process-wide table of the finest step seen per instrument. Writing and reading reduce
 * a symbol to the same key, the pair for crypto and the symbol without its month code otherwise,
 * and share one reader-writer lock. A kept step only gets finer until the table is cleared.
 */
#include "marketdata/InstrumentTicks.h"

#include "marketdata/Symbols.h"

#include <QHash>

#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace veltrane {

namespace {

constexpr double kSmallestTick = 1e-8;
// Level differences carry float noise (0.49999999998): a tick is whole in units of 1e-10.
constexpr double kTickQuantum = 1e10;

struct FeedTicks {
    std::shared_mutex lock;
    QHash<QString, double> ticks;
};

FeedTicks& feedTicks() {
    static FeedTicks table;
    return table;
}

// One key for every spelling of one instrument: BTC-PERP, BTCUSDT-PERP and XBT-PERP alike.
QString instrumentKey(const QString& symbol) {
    if (isCryptoSymbol(symbol))
        return cryptoPairKey(symbol);
    return stripFuturesMonthCode(symbol);
}

}  // namespace

void noteFeedTick(const QString& symbol, double step) {
    // The smallest step let through is 100 quanta, so rounding can't make it 0, which
    // `feedTickFor` answers for "none".
    if (!std::isfinite(step) || step < kSmallestTick)
        return;
    const QString key = instrumentKey(symbol);
    if (key.isEmpty())
        return;
    // 0.49999999998 becomes 4999999999.8 quanta, rounds to 5000000000 and is kept as 0.5.
    const double tick = std::round(step * kTickQuantum) / kTickQuantum;
    FeedTicks& table = feedTicks();
    {
        std::shared_lock read(table.lock);
        const auto it = table.ticks.constFind(key);
        if (it != table.ticks.cend() && it.value() <= tick)
            return;
    }
    std::unique_lock write(table.lock);
    // Looked up again: another thread may have stored a finer step between the two locks.
    auto it = table.ticks.find(key);
    if (it == table.ticks.end())
        table.ticks.insert(key, tick);
    else if (tick < it.value())
        it.value() = tick;
}

double feedTickFor(const QString& symbol) {
    const QString key = instrumentKey(symbol);
    if (key.isEmpty())
        return 0.0;
    FeedTicks& table = feedTicks();
    std::shared_lock read(table.lock);
    return table.ticks.value(key, 0.0);
}

void forgetFeedTicks() {
    FeedTicks& table = feedTicks();
    std::unique_lock write(table.lock);
    table.ticks.clear();
}

}  // namespace veltrane
