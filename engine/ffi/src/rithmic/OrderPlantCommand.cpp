#include "rithmic/OrderPlantCommand.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane::ffi::rithmic {

namespace {

template <class Value, std::size_t N>
using WordTable = std::array<std::pair<std::string_view, Value>, N>;

constexpr WordTable<OrderSide, 4> kSides{{{"b", OrderSide::Buy},
                                          {"buy", OrderSide::Buy},
                                          {"s", OrderSide::Sell},
                                          {"sell", OrderSide::Sell}}};

constexpr WordTable<OrderType, 16> kOrderTypes{{{"lmt", OrderType::Limit},
                                                {"limit", OrderType::Limit},
                                                {"mkt", OrderType::Market},
                                                {"market", OrderType::Market},
                                                {"stplmt", OrderType::StopLimit},
                                                {"stoplimit", OrderType::StopLimit},
                                                {"stop_limit", OrderType::StopLimit},
                                                {"stp", OrderType::StopMarket},
                                                {"stopmarket", OrderType::StopMarket},
                                                {"stop_market", OrderType::StopMarket},
                                                {"mit", OrderType::MarketIfTouched},
                                                {"marketiftouched", OrderType::MarketIfTouched},
                                                {"market_if_touched", OrderType::MarketIfTouched},
                                                {"lit", OrderType::LimitIfTouched},
                                                {"limitiftouched", OrderType::LimitIfTouched},
                                                {"limit_if_touched", OrderType::LimitIfTouched}}};

constexpr WordTable<TimeInForce, 4> kTimesInForce{{{"day", TimeInForce::Day},
                                                   {"gtc", TimeInForce::Gtc},
                                                   {"ioc", TimeInForce::Ioc},
                                                   {"fok", TimeInForce::Fok}}};

bool equalsLowered(std::string_view word, std::string_view lower) {
    return word.size() == lower.size() && std::equal(word.begin(), word.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

template <class Value, std::size_t N>
std::optional<Value> lookUp(const WordTable<Value, N>& table, std::string_view word) {
    for (const auto& [lower, value] : table) {
        if (equalsLowered(word, lower)) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<OrderSide> parseOrderSide(std::string_view word) { return lookUp(kSides, word); }
std::optional<OrderType> parseOrderType(std::string_view word) { return lookUp(kOrderTypes, word); }
std::optional<TimeInForce> parseTimeInForce(std::string_view word) { return lookUp(kTimesInForce, word); }

std::string_view orderTypeName(OrderType type) {
    switch (type) {
    case OrderType::Limit: return "Limit";
    case OrderType::Market: return "Market";
    case OrderType::StopLimit: return "StopLimit";
    case OrderType::StopMarket: return "StopMarket";
    case OrderType::MarketIfTouched: return "MarketIfTouched";
    case OrderType::LimitIfTouched: return "LimitIfTouched";
    }
    return "Limit";
}

}  // namespace veltrane::ffi::rithmic
