// The options-chain document as the engine reads it. Broker clients add
// "data_state" and similar keys; undeclared keys are skipped.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi {

// One strike of the chain, with the call and the put side by side in a single entry. No key is
// required: a side the document leaves out keeps its zeros, which look the same as quotes that
// really are zero.
struct ChainJsonEntry {
    double strike = 0.0;
    double call_bid = 0.0;
    double call_ask = 0.0;
    double call_last = 0.0;
    // Volumes and open interest are unsigned 32-bit counts, unlike the prices and greeks around
    // them, which are doubles.
    uint32_t call_volume = 0;
    uint32_t call_oi = 0;
    double call_iv = 0.0;
    double call_delta = 0.0;
    double call_gamma = 0.0;
    double call_theta = 0.0;
    double call_vega = 0.0;
    double put_bid = 0.0;
    double put_ask = 0.0;
    double put_last = 0.0;
    uint32_t put_volume = 0;
    uint32_t put_oi = 0;
    double put_iv = 0.0;
    double put_delta = 0.0;
    double put_gamma = 0.0;
    double put_theta = 0.0;
    double put_vega = 0.0;

    static constexpr std::string_view kJsonName = "ChainJsonEntry";
    static constexpr auto jsonFields() {
        using E = ChainJsonEntry;
        // Key and member are paired by hand. Most members share the type double, so pairing
        // "put_bid" with call_bid would still compile and would quietly swap the sides.
        return std::tuple{
            json::field("strike", &E::strike),
            json::field("call_bid", &E::call_bid),
            json::field("call_ask", &E::call_ask),
            json::field("call_last", &E::call_last),
            json::field("call_volume", &E::call_volume),
            json::field("call_oi", &E::call_oi),
            json::field("call_iv", &E::call_iv),
            json::field("call_delta", &E::call_delta),
            json::field("call_gamma", &E::call_gamma),
            json::field("call_theta", &E::call_theta),
            json::field("call_vega", &E::call_vega),
            json::field("put_bid", &E::put_bid),
            json::field("put_ask", &E::put_ask),
            json::field("put_last", &E::put_last),
            json::field("put_volume", &E::put_volume),
            json::field("put_oi", &E::put_oi),
            json::field("put_iv", &E::put_iv),
            json::field("put_delta", &E::put_delta),
            json::field("put_gamma", &E::put_gamma),
            json::field("put_theta", &E::put_theta),
            json::field("put_vega", &E::put_vega),
        };
    }
};

// One set of entries goes with the whole list of expiries: an entry has no expiry of its own, and
// selected_expiry is the only link between the two.
struct ChainJsonRoot {
    std::optional<std::string> underlying;  // null reads as absent
    double underlying_price = 0.0;
    std::vector<ChainJsonEntry> entries;
    std::vector<std::string> expiries;      // year-month-day texts
    // The default 0 picks the first expiry, but with an empty list it points at nothing. With
    // three expiries the usable values are 0 to 2, and since the type is signed, a range check has
    // to cover negative values as well.
    int64_t selected_expiry = 0;            // index into expiries
    int64_t last_updated_ms = 0;

    static constexpr std::string_view kJsonName = "ChainJsonRoot";
    static constexpr auto jsonFields() {
        using R = ChainJsonRoot;
        // A key missing from this list counts as undeclared and is skipped without an error, so a
        // new member needs its line here too.
        return std::tuple{
            json::field("underlying", &R::underlying),
            json::field("underlying_price", &R::underlying_price),
            json::field("entries", &R::entries),
            json::field("expiries", &R::expiries),
            json::field("selected_expiry", &R::selected_expiry),
            json::field("last_updated_ms", &R::last_updated_ms),
        };
    }
};

}  // namespace veltrane::ffi
