// The orders, positions and alerts documents as the engine reads them. Words
// such as status, side or alert state stay plain text here; the workspaces
// map them to codes.
//
// These live in their own namespace: the FIX commands read an unrelated
// current-orders list that reports the same record name, OrdersJsonRoot.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi::v2 {

struct OrdersJsonRow {
    std::string id;
    std::string symbol;
    std::string side;
    double qty = 0.0;
    double filled = 0.0;
    std::string type;
    double limit = 0.0;
    double stop = 0.0;
    double avg_fill = 0.0;
    std::string status;
    std::string tif;
    int64_t placed_ms = 0;  // Unix milliseconds

    static constexpr std::string_view kJsonName = "OrdersJsonRow";
    static constexpr auto jsonFields() {
        using R = OrdersJsonRow;
        return std::tuple{
            json::field("id", &R::id),
            json::field("symbol", &R::symbol),
            json::field("side", &R::side),
            json::field("qty", &R::qty),
            json::field("filled", &R::filled),
            json::field("type", &R::type),
            json::field("limit", &R::limit),
            json::field("stop", &R::stop),
            json::field("avg_fill", &R::avg_fill),
            json::field("status", &R::status),
            json::field("tif", &R::tif),
            json::field("placed_ms", &R::placed_ms),
        };
    }
};

struct OrdersJsonRoot {
    std::vector<OrdersJsonRow> orders;

    static constexpr std::string_view kJsonName = "OrdersJsonRoot";
    static constexpr auto jsonFields() { return std::tuple{json::field("orders", &OrdersJsonRoot::orders)}; }
};

struct PositionsJsonRow {
    std::string symbol;
    double qty = 0.0;  // signed
    double avg = 0.0;
    double mark = 0.0;
    double pnl_u = 0.0;
    double pnl_r = 0.0;
    double mult = 1.0;
    std::string kind;  // call, put, or anything else for a non-option
    double strike = 0.0;
    double dte = 0.0;
    double iv = 0.0;
    double spot = 0.0;
    double rate = 0.05;

    static constexpr std::string_view kJsonName = "PositionsJsonRow";
    static constexpr auto jsonFields() {
        using R = PositionsJsonRow;
        return std::tuple{
            json::field("symbol", &R::symbol),
            json::field("qty", &R::qty),
            json::field("avg", &R::avg),
            json::field("mark", &R::mark),
            json::field("pnl_u", &R::pnl_u),
            json::field("pnl_r", &R::pnl_r),
            json::field("mult", &R::mult),
            json::field("kind", &R::kind),
            json::field("strike", &R::strike),
            json::field("dte", &R::dte),
            json::field("iv", &R::iv),
            json::field("spot", &R::spot),
            json::field("rate", &R::rate),
        };
    }
};

struct PositionsJsonRoot {
    std::vector<PositionsJsonRow> positions;

    static constexpr std::string_view kJsonName = "PositionsJsonRoot";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("positions", &PositionsJsonRoot::positions)};
    }
};

struct AlertsJsonRow {
    std::string id;
    std::string symbol;
    std::string op;
    double threshold = 0.0;
    std::optional<std::string> state;  // missing or null is absent; "" is present
    bool armed = true;
    bool fired = false;
    std::string kind;
    std::vector<json::RawValue> conditions;  // kept only to be counted
    double current_value = 0.0;
    int64_t created_ms = 0;
    int64_t triggered_ms = 0;  // 0: never

    static constexpr std::string_view kJsonName = "AlertsJsonRow";
    static constexpr auto jsonFields() {
        using R = AlertsJsonRow;
        return std::tuple{
            json::field("id", &R::id),
            json::field("symbol", &R::symbol),
            json::field("op", &R::op),
            json::field("threshold", &R::threshold),
            json::field("state", &R::state),
            json::field("armed", &R::armed),
            json::field("fired", &R::fired),
            json::field("kind", &R::kind),
            json::field("conditions", &R::conditions),
            json::field("current_value", &R::current_value),
            json::field("created_ms", &R::created_ms),
            json::field("triggered_ms", &R::triggered_ms),
        };
    }
};

struct AlertsJsonRoot {
    std::vector<AlertsJsonRow> alerts;

    static constexpr std::string_view kJsonName = "AlertsJsonRoot";
    static constexpr auto jsonFields() { return std::tuple{json::field("alerts", &AlertsJsonRoot::alerts)}; }
};

}  // namespace veltrane::ffi::v2
