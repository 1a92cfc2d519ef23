/*
 * Chooses the gateway URL from the configuration or the default, and looks up contract ids in a
 * fixed table; it keeps no changing state.
 */
#include "ibkr/IbkrConfig.h"

#include "Text.h"

#include "veltrane/core/net/Http.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane::ffi {
namespace {

// The size is spelled out and must follow the rows: a larger number would compile and add entries
// with an empty name and id 0.
constexpr std::array<std::pair<std::string_view, int64_t>, 24> kKnownEquities{{
    {"AAPL", 265598},     {"MSFT", 272093},    {"NVDA", 4815747},    {"AMZN", 3691937},  {"META", 107113386},
    {"GOOGL", 208813720}, {"GOOG", 208813719}, {"TSLA", 76792991},   {"AVGO", 11996949}, {"JPM", 9599491},
    {"V", 81774538},      {"IWM", 9579970},    {"MA", 28413837},     {"JNJ", 256099},    {"WMT", 10885096},
    {"PG", 9590},         {"HD", 45556400},    {"KO", 14094},        {"PEP", 15016059},  {"UNH", 31784},
    {"XOM", 13977},       {"SPY", 756733},     {"QQQ", 320227571},   {"DIA", 1637665},
}};

}  // namespace

std::string chooseGatewayUrl(const IbkrConfigJson& config) {
    if (config.gateway_url && !isBlank(*config.gateway_url)) return *config.gateway_url;
    return std::string(kDefaultGatewayUrl);
}

// "AAPL" gives 265598, while "aapl" gives nothing.
std::optional<int64_t> known_equity_conid(std::string_view symbol) {
    for (const auto& [name, conid] : kKnownEquities) {
        if (name == symbol) return conid;
    }
    return std::nullopt;
}

}  // namespace veltrane::ffi
