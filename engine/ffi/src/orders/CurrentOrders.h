// The caller's current-orders list, against which modify and cancel check
// the order they act on.
#pragma once

#include <optional>
#include <string_view>

namespace veltrane::ffi::orders {

enum class OrderState { Live, Unknown, Final };

// Null when no list was given (the order is then not looked up); throws
// "<command>: current_orders_json is not UTF-8" for a text that is not UTF-8.
std::optional<std::string_view> checkCurrentOrders(std::string_view command, const char* currentOrdersJson);

// The first row with this id decides. A list that cannot be read counts the
// order as live: a damaged snapshot must never keep a cancel from going out.
OrderState lookUpOrder(std::string_view currentOrdersJson, std::string_view orderId);

}  // namespace veltrane::ffi::orders
