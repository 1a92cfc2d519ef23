// The account document as the engine reads it: at most one account.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace veltrane::ffi {

// Every key is declared with json::field, not json::required, so an account that lacks some keys
// still reads and those members keep the initial values given here. A balance of 0 may therefore
// mean either zero or not sent.
struct AccountJsonBody {
    std::string id;
    std::string type;
    double cash_balance = 0.0;
    double buying_power = 0.0;
    double equity = 0.0;
    double day_pnl_dollars = 0.0;
    double day_pnl_pct = 0.0;
    int64_t open_positions = 0;
    std::string currency;

    static constexpr std::string_view kJsonName = "AccountJsonBody";
    static constexpr auto jsonFields() {
        using B = AccountJsonBody;
        // Ties each JSON key to its member. A member added above but not here would never be
        // filled from the document.
        return std::tuple{
            json::field("id", &B::id),
            json::field("type", &B::type),
            json::field("cash_balance", &B::cash_balance),
            json::field("buying_power", &B::buying_power),
            json::field("equity", &B::equity),
            json::field("day_pnl_dollars", &B::day_pnl_dollars),
            json::field("day_pnl_pct", &B::day_pnl_pct),
            json::field("open_positions", &B::open_positions),
            json::field("currency", &B::currency),
        };
    }
};

// Wraps the account in an optional, so a document without one can be told apart from an account
// whose values are all zero.
struct AccountJsonRoot {
    // Missing and null both read as absent; the account workspace refuses that.
    std::optional<AccountJsonBody> account;

    static constexpr std::string_view kJsonName = "AccountJsonRoot";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("account", &AccountJsonRoot::account)};
    }
};

}  // namespace veltrane::ffi
