// What the IBKR C functions read: the client configuration, the subscribe
// requests, and the checks that keep user texts out of the sbd command.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace veltrane::ffi {

inline constexpr std::string_view kDefaultGatewayUrl = "https://127.0.0.1:5000/v1/api";

struct IbkrConfigJson {
    std::optional<std::string> gateway_url;
    std::string account_id;

    static constexpr std::string_view kJsonName = "IbkrConfigJson";
    // The array form holds the gateway's place (null for the default), so "[]" is short by both.
    static constexpr auto jsonFields() {
        return std::tuple{json::nullable("gateway_url", &IbkrConfigJson::gateway_url),
                          json::required("account_id", &IbkrConfigJson::account_id)};
    }
};

// Members kept raw: a member of the wrong type is not a parse error (a
// bad symbol is refused as an argument, a bad conid falls back to the table,
// a bad exchange means none).
struct DepthSubscribeJson {
    json::RawValue symbol;
    json::RawValue conid;
    json::RawValue exchange;

    static constexpr std::string_view kJsonName = "DepthSubscribeJson";
    static constexpr auto jsonFields() {
        using R = DepthSubscribeJson;
        return std::tuple{json::field("symbol", &R::symbol), json::field("conid", &R::conid),
                          json::field("exchange", &R::exchange)};
    }
};

// The symbol is kept raw: anything but a non-empty JSON string is refused
// with the argument error rather than a parse error.
struct OptionsSubscribeJson {
    json::RawValue symbol;

    static constexpr std::string_view kJsonName = "OptionsSubscribeJson";
    static constexpr auto jsonFields() { return std::tuple{json::field("symbol", &OptionsSubscribeJson::symbol)}; }
};

// `gateway_url` untrimmed when it holds more than whitespace, else the default.
std::string chooseGatewayUrl(const IbkrConfigJson& config);

// Contract ids of a few widely traded US equities, so a depth subscribe may
// name the symbol alone. Exact and case-sensitive.
std::optional<int64_t> known_equity_conid(std::string_view symbol);

}  // namespace veltrane::ffi
