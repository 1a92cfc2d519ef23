// Records of the gateway's answers, read with the engine's JSON rules: exact
// keys, unknown keys skipped, a repeated or missing required key an error.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ibkr {

// Only authenticated and connected are required. Without the other keys the defaults stay, so a
// false competing can also mean that the gateway did not send it.
struct AuthStatus {
    bool authenticated = false;
    bool established = false;
    bool connected = false;
    bool competing = false;
    std::string MAC;
    std::string message;
    std::string fail;

    static constexpr std::string_view kJsonName = "AuthStatus";
    // Ties each JSON key to the member it fills. A member added to the struct but not listed here
    // is never read and silently keeps its default; the same holds for the other records below.
    static constexpr auto jsonFields() {
        using R = AuthStatus;
        // Required, so an answer without this key is an error and not mistaken for a session that
        // is logged out.
        return std::tuple{json::required("authenticated", &R::authenticated), json::field("established", &R::established),
                          json::required("connected", &R::connected),         json::field("competing", &R::competing),
                          json::field("MAC", &R::MAC),                         json::field("message", &R::message),
                          json::field("fail", &R::fail)};
    }
};

struct IserverWrapper {
    AuthStatus authStatus;

    static constexpr std::string_view kJsonName = "IserverWrapper";
    static constexpr auto jsonFields() { return std::tuple{json::required("authStatus", &IserverWrapper::authStatus)}; }
};

// No key is required, so even an empty object reads successfully; callers must be ready for an
// empty session and a zero userId.
struct TickleResponse {
    std::string session;
    int64_t ssoExpires = 0;
    bool collission = false;  // the gateway's own spelling
    int64_t userId = 0;
    // Empty when the key is absent. When it is present, its authStatus is required, so an iserver
    // object without one is an error.
    std::optional<IserverWrapper> iserver;
    std::optional<json::RawValue> hmds;  // kept unread; null counts as absent

    static constexpr std::string_view kJsonName = "TickleResponse";
    static constexpr auto jsonFields() {
        using R = TickleResponse;
        return std::tuple{json::field("session", &R::session),       json::field("ssoExpires", &R::ssoExpires),
                          json::field("collission", &R::collission), json::field("userId", &R::userId),
                          json::field("iserver", &R::iserver),       json::field("hmds", &R::hmds)};
    }
};

// Only conid is required. A strike of 0.0 or an empty right may therefore mean that the key was
// missing, not that the gateway sent that value.
struct SecDefInfoEntry {
    int64_t conid = 0;
    std::string symbol;
    std::string right;
    double strike = 0.0;
    std::string maturityDate;
    std::string zorevavClass;
    std::string exchange;

    static constexpr std::string_view kJsonName = "SecDefInfoEntry";
    static constexpr auto jsonFields() {
        using R = SecDefInfoEntry;
        return std::tuple{json::required("conid", &R::conid),    json::field("symbol", &R::symbol),
                          json::field("right", &R::right),        json::field("strike", &R::strike),
                          json::field("maturityDate", &R::maturityDate), json::field("zorevavClass", &R::zorevavClass),
                          json::field("exchange", &R::exchange)};
    }
};

// Either side may be missing and is then an empty list, which cannot be told from a side sent
// without strikes.
struct StrikesResponse {
    std::vector<double> call;
    std::vector<double> put;

    static constexpr std::string_view kJsonName = "StrikesResponse";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("call", &StrikesResponse::call), json::field("put", &StrikesResponse::put)};
    }
};

// A listing needs both its conid and its exchange. isUS stays false when it is not sent, so false
// does not prove a foreign listing.
struct StockExchangeListing {
    int64_t conid = 0;
    std::string exchange;
    bool isUS = false;

    static constexpr std::string_view kJsonName = "StockExchangeListing";
    static constexpr auto jsonFields() {
        using R = StockExchangeListing;
        return std::tuple{json::required("conid", &R::conid), json::required("exchange", &R::exchange),
                          json::field("isUS", &R::isUS)};
    }
};

struct StockAsset {
    std::string name;
    std::string assetClass;
    // Stays empty when the key is missing, so check it before taking the first listing.
    std::vector<StockExchangeListing> contracts;

    static constexpr std::string_view kJsonName = "StockAsset";
    static constexpr auto jsonFields() {
        using R = StockAsset;
        return std::tuple{json::required("name", &R::name), json::field("assetClass", &R::assetClass),
                          json::field("contracts", &R::contracts)};
    }
};

// Symbol and conid are required; the other numbers stay 0 when absent, so 0 in expirationDate or
// ltd has to be read as unknown and not as a date.
struct FutureContract {
    std::string symbol;
    int64_t conid = 0;
    int64_t underlyingConid = 0;
    int64_t expirationDate = 0;
    int64_t ltd = 0;

    static constexpr std::string_view kJsonName = "FutureContract";
    static constexpr auto jsonFields() {
        using R = FutureContract;
        return std::tuple{json::required("symbol", &R::symbol), json::required("conid", &R::conid),
                          json::field("underlyingConid", &R::underlyingConid),
                          json::field("expirationDate", &R::expirationDate), json::field("ltd", &R::ltd)};
    }
};

using StocksResponse = std::map<std::string, std::vector<StockAsset>>;
using FuturesResponse = std::map<std::string, std::vector<FutureContract>>;

}  // namespace veltrane::ibkr
