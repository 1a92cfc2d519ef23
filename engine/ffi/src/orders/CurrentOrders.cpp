#include "orders/CurrentOrders.h"

#include "Guard.h"
#include "Text.h"
#include "records/OrderCommandJson.h"

#include <algorithm>
#include <array>
#include <string>

namespace veltrane::ffi::orders {

namespace {

constexpr std::array<std::string_view, 12> kFinalStatuses = {
    "CANCELLED", "Cancelled", "cancelled", "CANCELED", "Canceled", "canceled",
    "FILLED",    "Filled",    "filled",    "REJECTED", "Rejected", "rejected"};

bool isFinal(std::string_view status) {
    return std::find(kFinalStatuses.begin(), kFinalStatuses.end(), status) != kFinalStatuses.end();
}

}  // namespace

std::optional<std::string_view> checkCurrentOrders(std::string_view command, const char* currentOrdersJson) {
    if (!currentOrdersJson) return std::nullopt;
    std::string_view text;
    if (checkCString(currentOrdersJson, text) != TextCheck::Ok) {
        fail(kInvalidUtf8, std::string(command) + ": current_orders_json is not UTF-8");
    }
    return text;
}

OrderState lookUpOrder(std::string_view currentOrdersJson, std::string_view orderId) {
    current_orders::OrdersJsonRoot list;
    try {
        list = json::read<current_orders::OrdersJsonRoot>(currentOrdersJson);
    } catch (const json::ReadError&) {
        return OrderState::Unknown;
    }
    const auto row = std::find_if(list.orders.begin(), list.orders.end(),
                                  [&](const current_orders::OrderJsonRow& r) { return r.id == orderId; });
    if (row == list.orders.end()) return OrderState::Unknown;
    return isFinal(row->status) ? OrderState::Final : OrderState::Live;
}

}  // namespace veltrane::ffi::orders
