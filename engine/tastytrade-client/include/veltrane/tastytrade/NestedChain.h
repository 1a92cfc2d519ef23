// tastytrade's nested option chain, sorted for the feed: expirations by
// days to go, strikes ascending, each stable so equal keys keep their order.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/tastytrade/TastytradeRecords.h"
#include "veltrane/tastytrade/TtError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::tastytrade {

struct ChainStrike {
    double strike = 0.0;  // always > 0
    std::string call_streamer_symbol;
    std::string put_streamer_symbol;
};

struct ChainExpiration {
    std::string expiration_date;
    int64_t days_to_expiration = 0;
    std::vector<ChainStrike> strikes;  // ascending, possibly empty
};

struct OptionChain {
    std::string underlying_symbol;
    std::vector<ChainExpiration> expirations;  // by max(days, 0)
};

// The first item only; an empty "items" is Protocol "nested chain has no items".
Expected<OptionChain, TtError> process_nested_chain(NestedChainData data);

}  // namespace veltrane::tastytrade
