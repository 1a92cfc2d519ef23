// The chain the options driver holds between subscriptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::ffi {

struct ResolvedStrike {
    double strike = 0.0;
    std::optional<int64_t> call_conid;  // at least one of the two is present
    std::optional<int64_t> put_conid;
};

struct ResolvedChain {
    std::string underlying;               // the subscribed symbol, unchanged
    std::string expiry;                   // "2025-01-17", possibly empty
    std::vector<ResolvedStrike> strikes;  // ascending, never empty
    int64_t underlying_conid = 0;
};

}  // namespace veltrane::ffi
