#include "ibkr/IbkrConfig.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace veltrane::ffi {
namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

constexpr std::array<std::pair<std::string_view, int64_t>, 7> kKnownEquities{{
    {"AAPL", 265598},
    {"MSFT", 272093},
    {"AMZN", 3691937},
    {"NVDA", 4815747},
    {"TSLA", 76792991},
    {"SPY", 756733},
    {"QQQ", 320227655},
}};

}  // namespace

bool isBlank(std::string_view text) noexcept { return trimmed(text).empty(); }

std::string chooseGatewayUrl(const IbkrConfigJson& config) {
    if (config.gateway_url && !isBlank(*config.gateway_url)) return *config.gateway_url;
    return std::string(kDefaultGatewayUrl);
}

std::optional<int64_t> knownEquityConid(std::string_view symbol) {
    const std::string_view wanted = trimmed(symbol);
    for (const auto& [name, conid] : kKnownEquities) {
        if (equalsIgnoringCase(name, wanted)) return conid;
    }
    return std::nullopt;
}

}  // namespace veltrane::ffi
