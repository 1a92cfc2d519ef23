/*
 * Keeps the latest market values per streamer symbol and turns them into the option chain event.
 * Feed events are merged one at a time into the cache; separately, the strike window is joined
 * with the cache by symbol to give one row per strike, which is stamped with the time, written as
 * text and emitted. The cache has no lock here, so merging and emitting must not run at the same
 * time on the same cache.
 */
#include "tastytrade/QuoteCache.h"

#include "BrokerEvents.h"
#include "events/EventChannel.h"

#include <type_traits>

namespace veltrane::ffi {
namespace {

// Not-a-number fails the comparison and leaves the value as it was.
void takeIfPositive(double& slot, double value) {
    // The decoder turns unreadable numbers into 0, so this test also keeps a gap in the feed from
    // erasing a known price.
    if (value > 0.0) slot = value;
}

const OptionQuote* find(const QuoteCache& cache, const std::string& symbol) {
    const auto it = cache.find(symbol);
    return it == cache.end() ? nullptr : &it->second;
}

double underlyingPrice(const OptionQuote* quote) {
    if (!quote) return 0.0;
    // The last trade wins; the midpoint is used only until one is seen: bid 10 and ask 11 give
    // 10.5.
    if (quote->last > 0.0) return quote->last;
    const double sum = quote->bid + quote->ask;
    return sum > 0.0 ? sum * 0.5 : 0.0;
}

// The feed carries no open interest: it stays 0.
OptionChainSide sideFrom(const OptionQuote* quote) {
    // A leg with no data yet gives a side of default values, so its row still appears.
    if (!quote) return {};
    OptionChainSide side;
    side.bid = quote->bid;
    side.ask = quote->ask;
    side.last = quote->last;
    side.volume = whole_number(quote->volume);
    side.iv = percent_value(quote->volatility);
    side.delta = quote->delta;
    side.gamma = quote->gamma;
    side.theta = quote->theta;
    side.vega = quote->vega;
    return side;
}

OptionChainRow rowFor(const tastytrade::ChainStrike& strike, const QuoteCache& cache) {
    return {strike.strike, sideFrom(find(cache, strike.call_streamer_symbol)),
            sideFrom(find(cache, strike.put_streamer_symbol))};
}

}  // namespace

void apply_feed_event(QuoteCache& cache, const FeedEvent& event) {
    std::visit(
        [&](const auto& e) {
            // Creates the entry on the first event for a symbol; later events of other kinds fill
            // in the same entry.
            OptionQuote& quote = cache[e.symbol];
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, FeedEvent::Quote>) {
                takeIfPositive(quote.bid, e.bid_price);
                takeIfPositive(quote.ask, e.ask_price);
            } else if constexpr (std::is_same_v<E, FeedEvent::Trade>) {
                takeIfPositive(quote.last, e.price);
                takeIfPositive(quote.volume, e.day_volume);
            } else {
                // Greeks are overwritten as a set, without the positive test, because values such
                // as a put's delta are negative by nature.
                quote.volatility = e.volatility;
                quote.delta = e.delta;
                quote.gamma = e.gamma;
                quote.theta = e.theta;
                quote.vega = e.vega;
            }
        },
        event.value);
}

OptionChainEvent build_option_chain_event(const ChainWindow& window, const QuoteCache& cache, int64_t nowMs) {
    OptionChainEvent event;
    event.underlying = window.symbol;
    // The price is looked up by the streamer symbol, which may differ from the symbol shown as the
    // underlying.
    event.underlying_price = underlyingPrice(find(cache, window.underlying_streamer_symbol));
    event.expiries = expiries_for(window.expiration_date);
    event.last_updated_ms = nowMs;
    event.entries.reserve(window.strikes.size());
    // Rows follow the window's order, whatever the order in the cache.
    for (const tastytrade::ChainStrike& strike : window.strikes) event.entries.push_back(rowFor(strike, cache));
    return event;
}

void emit_option_chain(const ChainWindow& window, const QuoteCache& cache) {
    // Wall clock time, since the stamp counts from the epoch; the driver's own intervals use the
    // steady clock.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const std::string payload = write_option_chain_event(build_option_chain_event(window, cache, nowMs));
    emitEvent("tastytrade.option_chain", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

void emit_tastytrade_status(std::string_view word) { emitStatusEvent("tastytrade.status", word); }

}  // namespace veltrane::ffi
