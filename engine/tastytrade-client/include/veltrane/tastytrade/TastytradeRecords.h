// The records the tastytrade API answers with, read by the engine's record
// reader: unknown members ignored, a member given twice is an error.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::tastytrade {

// Every answer wraps its record in a "data" member.
template <class T>
struct Envelope {
    // Value-initialized, so a scalar or pointer T starts at zero rather than holding an
    // indeterminate value.
    T data{};
    static constexpr std::string_view kJsonName = "Envelope";
    // An answer without the wrapper is an error, not an empty record: {"items":[]} fails with
    // "missing field `data`".
    static constexpr auto jsonFields() { return std::tuple{json::required("data", &Envelope::data)}; }
};

struct SessionData {
    std::string session_token;
    static constexpr std::string_view kJsonName = "SessionData";
    static constexpr auto jsonFields() {
        // The hyphenated wire name is spelled out here, so renaming the C++ member leaves the JSON
        // side unchanged.
        return std::tuple{json::required("session-token", &SessionData::session_token)};
    }
};

// Both members are required, so a caller gets the token and the stream address together or a
// json::ReadError.
struct QuoteTokenData {
    std::string token;
    std::string dxlink_url;
    static constexpr std::string_view kJsonName = "QuoteTokenData";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("token", &QuoteTokenData::token),
                          json::required("dxlink-url", &QuoteTokenData::dxlink_url)};
    }
};

// An entry of the customer's account list: {"account": {"account-number": ...}}.
struct AccountNumberRef {
    std::string account_number;
    static constexpr std::string_view kJsonName = "AccountNumberRef";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("account-number", &AccountNumberRef::account_number)};
    }
};

// The number sits one level down: an entry's number is read as account.account_number.
struct CustomerAccount {
    AccountNumberRef account;
    static constexpr std::string_view kJsonName = "CustomerAccount";
    static constexpr auto jsonFields() { return std::tuple{json::required("account", &CustomerAccount::account)}; }
};

// A list answer's "data": {"items": [...]}.
template <class T>
struct ItemsData {
    // {"items":[]} reads as an empty list, while a missing "items" is an error, so empty here
    // means the service sent no entries.
    std::vector<T> items;
    static constexpr std::string_view kJsonName = "ItemsData";
    static constexpr auto jsonFields() { return std::tuple{json::required("items", &ItemsData::items)}; }
};

// Every member is optional. An absent price stays "", which process_nested_chain reads as 0 and
// drops along with the strike. A price sent as the JSON number 400 is a read error, since the
// member is text.
struct RawStrike {
    std::string strike_price;  // a decimal number as text
    std::string call_streamer_symbol;
    std::string put_streamer_symbol;
    static constexpr std::string_view kJsonName = "RawStrike";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("strike-price", &RawStrike::strike_price),
                          json::field("call-streamer-symbol", &RawStrike::call_streamer_symbol),
                          json::field("put-streamer-symbol", &RawStrike::put_streamer_symbol)};
    }
};

struct RawExpiration {
    std::string expiration_date;  // kept as sent, never parsed
    // Signed, since expired entries come as negative days. An absent member gives 0, but the text
    // "3" or the fraction 3.5 is a read error.
    int64_t days_to_expiration = 0;
    // In received order and unfiltered; process_nested_chain drops the unusable strikes and sorts
    // the rest.
    std::vector<RawStrike> strikes;
    static constexpr std::string_view kJsonName = "RawExpiration";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("expiration-date", &RawExpiration::expiration_date),
                          json::field("days-to-expiration", &RawExpiration::days_to_expiration),
                          json::field("strikes", &RawExpiration::strikes)};
    }
};

// Absent members read as empty, but a null symbol is an error. process_nested_chain uses only the
// first of these items.
struct NestedChainItem {
    std::string underlying_symbol;
    std::vector<RawExpiration> expirations;
    static constexpr std::string_view kJsonName = "NestedChainItem";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("underlying-symbol", &NestedChainItem::underlying_symbol),
                          json::field("expirations", &NestedChainItem::expirations)};
    }
};

struct NestedChainData {
    // An empty list passes the reader and is turned down later, by process_nested_chain, with a
    // Protocol error.
    std::vector<NestedChainItem> items;
    static constexpr std::string_view kJsonName = "NestedChainData";
    static constexpr auto jsonFields() { return std::tuple{json::required("items", &NestedChainData::items)}; }
};

}  // namespace veltrane::tastytrade
