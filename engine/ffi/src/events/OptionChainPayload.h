// The payload of both option-chain events ("ibkr.option_chain" and
// "tastytrade.option_chain"): one record, one writer, one set of number rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::ffi {

// One side of a strike; unknown values are 0. IV is in percent.
struct OptionChainSide {
    double bid = 0.0;
    double ask = 0.0;
    double last = 0.0;
    uint64_t volume = 0;
    uint64_t oi = 0;
    double iv = 0.0;
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
    double vega = 0.0;
};

// Written as one object: "strike", then the call's members as "call_bid" ...
// "call_vega", then the put's as "put_bid" ... "put_vega".
struct OptionChainRow {
    double strike = 0.0;
    OptionChainSide call;
    OptionChainSide put;
};

struct OptionChainEvent {
    std::string underlying;
    double underlying_price = 0.0;
    std::vector<std::string> expiries;  // the selected date alone, or none
    uint64_t selected_expiry = 0;
    int64_t last_updated_ms = 0;
    std::string data_state = "live";
    std::vector<OptionChainRow> entries;  // ascending strike
};

// The expiries member for one selected date: empty when the date is.
std::vector<std::string> expiries_for(const std::string& date);

// Compact JSON, members in the record's order; doubles shortest, null when not finite.
std::string write_option_chain_event(const OptionChainEvent& event);

// Volume and open interest: cut toward zero; negative and NaN give 0, too
// large gives the maximum.
uint64_t whole_number(double value);
// Implied volatility as a fraction -> percent: value * 100 when that lies in
// (0, 200], else 0.
double percent_value(double value);

}  // namespace veltrane::ffi
