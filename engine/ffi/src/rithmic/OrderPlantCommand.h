// Commands for a Rithmic order plant's driver, and the request words they
// are parsed from.
#pragma once

#include "rithmic/PlantCommands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace veltrane::ffi::rithmic {

enum class OrderSide { Buy, Sell };
enum class OrderType { Limit, Market, StopLimit, StopMarket, MarketIfTouched, LimitIfTouched };
enum class TimeInForce { Day, Gtc, Ioc, Fok };

// Words match after ASCII lower-casing; nothing else is normalised.
std::optional<OrderSide> parseOrderSide(std::string_view word);
std::optional<OrderType> parseOrderType(std::string_view word);
std::optional<TimeInForce> parseTimeInForce(std::string_view word);

// The name written into validation messages ("StopLimit").
std::string_view orderTypeName(OrderType type);

struct SubmitOrder {
    std::string symbol;
    std::string exchange;
    std::string accountId;
    std::string fcmId;
    std::string ibId;
    std::string userTag;
    std::optional<std::string> tradeRoute;
    OrderSide side = OrderSide::Buy;
    OrderType orderType = OrderType::Limit;
    TimeInForce timeInForce = TimeInForce::Day;
    int32_t quantity = 0;
    std::optional<double> price;
    std::optional<double> triggerPrice;
    std::optional<bool> trailingStop;
    std::optional<int32_t> trailByTicks;
};

struct ModifyOrder {
    std::string basketId;
    std::string symbol;
    std::string exchange;
    std::string fcmId;
    std::string ibId;
    std::string accountId;
    OrderType orderType = OrderType::Limit;
    std::optional<int32_t> quantity;
    std::optional<double> price;
    std::optional<double> triggerPrice;
    std::optional<bool> trailingStop;
    std::optional<int32_t> trailByTicks;
};

struct CancelOrder {
    std::string basketId;
    std::string fcmId;
    std::string ibId;
    std::string accountId;
};

using OrderPlantCommand = std::variant<SubmitOrder, ModifyOrder, CancelOrder, ManualReconnect>;

}  // namespace veltrane::ffi::rithmic
