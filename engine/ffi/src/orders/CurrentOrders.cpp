/*
 * Decides from the caller's own order list whether an order may still be acted on. The text is
 * first checked for UTF-8, then read as JSON in either of two shapes, and the row with the wanted
 * id is judged by its status. An unreadable list and a missing row are kept apart: the first gives
 * Live, the second Unknown.
 */
#include "orders/CurrentOrders.h"

#include "Guard.h"
#include "Text.h"
#include "records/OrderCommandJson.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace veltrane::ffi::orders {

namespace {

// Compared byte for byte, so only these spellings are final; any other status, "FiLLeD" or an
// empty one included, leaves the order live.
constexpr std::array<std::string_view, 12> kFinalStatuses = {
    "CANCELLED", "Cancelled", "cancelled", "CANCELED", "Canceled", "canceled",
    "FILLED",    "Filled",    "filled",    "REJECTED", "Rejected", "rejected"};

bool isFinal(std::string_view status) {
    return std::find(kFinalStatuses.begin(), kFinalStatuses.end(), status) != kFinalStatuses.end();
}

// Looks past JSON whitespace to the first byte to choose the shape; an empty or blank text counts
// as not an array and goes to the object reader.
bool startsAsArray(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '[';
}

// The rows of {"orders": [...]} or of a bare array; nullopt when the text
// does not read as either.
std::optional<std::vector<current_orders::OrderJsonRow>> readRows(std::string_view currentOrdersJson) {
    try {
        if (startsAsArray(currentOrdersJson)) {
            return json::read<std::vector<current_orders::OrderJsonRow>>(currentOrdersJson);
        }
        return json::read<current_orders::OrdersJsonRoot>(currentOrdersJson).orders;
    } catch (const json::ReadError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string_view> checkCurrentOrders(std::string_view command, const char* currentOrdersJson) {
    // Null means no list at all, whereas an empty string is a list that goes on to be looked up.
    if (!currentOrdersJson) return std::nullopt;
    std::string_view text;
    if (checkCString(currentOrdersJson, text) != TextCheck::Ok) {
        fail(kInvalidUtf8, std::string(command) + ": current_orders_json is not UTF-8");
    }
    return text;
}

OrderState lookUpOrder(std::string_view currentOrdersJson, std::string_view orderId) {
    const std::optional<std::vector<current_orders::OrderJsonRow>> rows = readRows(currentOrdersJson);
    if (!rows) return OrderState::Live;
    const auto row = std::find_if(rows->begin(), rows->end(),
                                  [&](const current_orders::OrderJsonRow& r) { return r.id == orderId; });
    if (row == rows->end()) return OrderState::Unknown;
    return isFinal(row->status) ? OrderState::Final : OrderState::Live;
}

}  // namespace veltrane::ffi::orders
