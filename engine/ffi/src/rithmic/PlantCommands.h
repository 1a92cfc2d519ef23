// Commands of the ticker, history and PnL plants' drivers. The order plant's
// are in OrderPlantCommand.h.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace veltrane::ffi::rithmic {

struct ManualReconnect {};

struct TickerSubscribe {
    std::string symbol;
    std::string exchange;
};

struct TickerUnsubscribe {
    std::string symbol;
    std::string exchange;
};

using TickerPlantCommand = std::variant<TickerSubscribe, TickerUnsubscribe, ManualReconnect>;

enum class BarType { Second, Minute, Daily, Weekly };

struct RequestBars {
    std::string symbol;
    std::string exchange;
    BarType barType = BarType::Minute;
    int32_t barTypePeriod = 1;
    int32_t startIndex = 0;
    int32_t finishIndex = 0;
};

using HistoryPlantCommand = std::variant<RequestBars, ManualReconnect>;

using PnlPlantCommand = std::variant<ManualReconnect>;

}  // namespace veltrane::ffi::rithmic
