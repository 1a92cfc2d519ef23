// The tape document as the engine reads it: an optional symbol and the prints.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi {

struct TapeJsonPrint {
    int64_t ts = 0;  // milliseconds since the Unix epoch
    double p = 0.0;
    uint32_t s = 0;
    std::string side;  // classified by the time-and-sales computation

    static constexpr std::string_view kJsonName = "TapeJsonPrint";
    static constexpr auto jsonFields() {
        using P = TapeJsonPrint;
        return std::tuple{
            json::field("ts", &P::ts),
            json::field("p", &P::p),
            json::field("s", &P::s),
            json::field("side", &P::side),
        };
    }
};

struct TapeJsonRoot {
    std::optional<std::string> symbol;  // null reads as absent; "" is present
    std::vector<TapeJsonPrint> prints;

    static constexpr std::string_view kJsonName = "TapeJsonRoot";
    static constexpr auto jsonFields() {
        using R = TapeJsonRoot;
        return std::tuple{
            json::field("symbol", &R::symbol),
            json::field("prints", &R::prints),
        };
    }
};

}  // namespace veltrane::ffi
