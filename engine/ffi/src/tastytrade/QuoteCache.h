// The tastytrade feed's latest values per streamer symbol, and the chain and
// status events built from them. Owned by the feed driver's task; no locks.
#pragma once

#include "events/OptionChainPayload.h"
#include "veltrane/tastytrade/NestedChain.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace veltrane::ffi {

struct OptionQuote {
    double bid = 0.0;
    double ask = 0.0;
    double last = 0.0;
    double volume = 0.0;      // the day's volume
    double volatility = 0.0;  // a fraction, as the feed sends it
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
    double vega = 0.0;
};

using QuoteCache = std::unordered_map<std::string, OptionQuote>;

// One decoded feed event, each with its streamer symbol.
struct FeedEvent {
    struct Quote {
        std::string symbol;
        double bid_price = 0.0;
        double ask_price = 0.0;
    };
    struct Trade {
        std::string symbol;
        double price = 0.0;
        double day_volume = 0.0;
    };
    struct Greeks {
        std::string symbol;
        double volatility = 0.0;
        double delta = 0.0;
        double gamma = 0.0;
        double theta = 0.0;
        double vega = 0.0;
    };
    std::variant<Quote, Trade, Greeks> value;
};

// Quote and Trade values replace the cached ones only when above 0; Greeks
// always replace them.
void apply_feed_event(QuoteCache& cache, const FeedEvent& event);

// What a chain event shows: the symbol written as "underlying", the
// underlying's cache key, the selected expiration and its strike window.
struct ChainWindow {
    std::string symbol;
    std::string underlying_streamer_symbol;
    std::string expiration_date;
    std::vector<tastytrade::ChainStrike> strikes;  // ascending
};

// The chain event of the window at `nowMs`; absent quotes give zeros.
OptionChainEvent build_option_chain_event(const ChainWindow& window, const QuoteCache& cache, int64_t nowMs);

// "tastytrade.option_chain" with the event above, stamped now.
void emit_option_chain(const ChainWindow& window, const QuoteCache& cache);

// "tastytrade.status" with {"status":word}.
void emit_tastytrade_status(std::string_view word);

}  // namespace veltrane::ffi
