#include "veltrane/tastytrade/NestedChain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace veltrane::tastytrade {
namespace {

// The whole text as one decimal number (optional sign, fraction, exponent,
// or the infinity and not-a-number words); anything else is 0.
double parseStrikePrice(std::string_view text) {
    // from_chars takes "-" but not "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return 0.0;
    return value;
}

// Positive and finite only: an infinite strike is as unreadable as NaN.
bool isUsableStrike(double value) { return std::isfinite(value) && value > 0.0; }

ChainExpiration toExpiration(RawExpiration raw) {
    ChainExpiration out{std::move(raw.expiration_date), raw.days_to_expiration, {}};
    out.strikes.reserve(raw.strikes.size());
    for (RawStrike& strike : raw.strikes) {
        const double value = parseStrikePrice(strike.strike_price);
        if (!isUsableStrike(value)) continue;
        out.strikes.push_back({value, std::move(strike.call_streamer_symbol), std::move(strike.put_streamer_symbol)});
    }
    std::stable_sort(out.strikes.begin(), out.strikes.end(),
                     [](const ChainStrike& a, const ChainStrike& b) { return a.strike < b.strike; });
    return out;
}

}  // namespace

Expected<OptionChain, TtError> process_nested_chain(NestedChainData data) {
    if (data.items.empty()) return unexpected(TtError{TtError::Kind::Protocol, "nested chain has no items"});
    NestedChainItem& item = data.items.front();

    OptionChain chain{std::move(item.underlying_symbol), {}};
    chain.expirations.reserve(item.expirations.size());
    for (RawExpiration& raw : item.expirations) chain.expirations.push_back(toExpiration(std::move(raw)));
    // Expired ones (negative days) count as day 0.
    const auto key = [](const ChainExpiration& e) { return std::max<int64_t>(e.days_to_expiration, 0); };
    std::stable_sort(chain.expirations.begin(), chain.expirations.end(),
                     [&](const ChainExpiration& a, const ChainExpiration& b) { return key(a) < key(b); });
    return chain;
}

}  // namespace veltrane::tastytrade
