// JSON requests of the Rithmic order commands and the current-orders list
// that the FIX modify and cancel commands check an order against.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi {

// Side, order type and time in force stay words here; the command decides
// which words it knows.
struct SubmitOrderJson {
    std::string symbol;
    std::string exchange;
    std::string accountId;
    std::string fcmId;
    std::string ibId;
    std::string side;
    int32_t quantity = 0;
    std::string orderType;
    std::optional<double> price;
    std::optional<double> triggerPrice;
    std::string timeInForce;
    std::optional<std::string> tradeRoute;
    std::string userTag;
    std::optional<bool> trailingStop;
    std::optional<int32_t> trailByTicks;

    static constexpr std::string_view kJsonName = "SubmitOrderJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("symbol", &SubmitOrderJson::symbol),
                          json::required("exchange", &SubmitOrderJson::exchange),
                          json::required("account_id", &SubmitOrderJson::accountId),
                          json::required("fcm_id", &SubmitOrderJson::fcmId),
                          json::required("ib_id", &SubmitOrderJson::ibId),
                          json::required("side", &SubmitOrderJson::side),
                          json::required("quantity", &SubmitOrderJson::quantity),
                          json::required("order_type", &SubmitOrderJson::orderType),
                          json::field("price", &SubmitOrderJson::price),
                          json::field("trigger_price", &SubmitOrderJson::triggerPrice),
                          json::required("time_in_force", &SubmitOrderJson::timeInForce),
                          json::field("trade_route", &SubmitOrderJson::tradeRoute),
                          json::required("user_tag", &SubmitOrderJson::userTag),
                          json::field("trailing_stop", &SubmitOrderJson::trailingStop),
                          json::field("trail_by_ticks", &SubmitOrderJson::trailByTicks)};
    }
};

struct ModifyOrderJson {
    std::string basketId;
    std::string symbol;
    std::string exchange;
    std::string fcmId;
    std::string ibId;
    std::string accountId;
    int32_t quantity = 0;
    std::string orderType;
    std::optional<double> price;
    std::optional<double> triggerPrice;
    std::optional<bool> trailingStop;
    std::optional<int32_t> trailByTicks;

    static constexpr std::string_view kJsonName = "ModifyOrderJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("basket_id", &ModifyOrderJson::basketId),
                          json::required("symbol", &ModifyOrderJson::symbol),
                          json::required("exchange", &ModifyOrderJson::exchange),
                          json::required("fcm_id", &ModifyOrderJson::fcmId),
                          json::required("ib_id", &ModifyOrderJson::ibId),
                          json::required("account_id", &ModifyOrderJson::accountId),
                          json::required("quantity", &ModifyOrderJson::quantity),
                          json::required("order_type", &ModifyOrderJson::orderType),
                          json::field("price", &ModifyOrderJson::price),
                          json::field("trigger_price", &ModifyOrderJson::triggerPrice),
                          json::field("trailing_stop", &ModifyOrderJson::trailingStop),
                          json::field("trail_by_ticks", &ModifyOrderJson::trailByTicks)};
    }
};

struct CancelOrderJson {
    std::string basketId;
    std::string fcmId;
    std::string ibId;
    std::string accountId;

    static constexpr std::string_view kJsonName = "CancelOrderJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("basket_id", &CancelOrderJson::basketId),
                          json::required("fcm_id", &CancelOrderJson::fcmId),
                          json::required("ib_id", &CancelOrderJson::ibId),
                          json::required("account_id", &CancelOrderJson::accountId)};
    }
};

// Its own namespace: the orders workspace reads a different record that
// reports the same name.
namespace current_orders {

struct OrderJsonRow {
    std::string id;
    std::string status;

    static constexpr std::string_view kJsonName = "OrderJsonRow";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("id", &OrderJsonRow::id), json::field("status", &OrderJsonRow::status)};
    }
};

struct OrdersJsonRoot {
    std::vector<OrderJsonRow> orders;

    static constexpr std::string_view kJsonName = "OrdersJsonRoot";
    static constexpr auto jsonFields() { return std::tuple{json::field("orders", &OrdersJsonRoot::orders)}; }
};

}  // namespace current_orders

}  // namespace veltrane::ffi
