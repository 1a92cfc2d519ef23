// The scanner document as the engine reads it: a list of scanned symbols.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace veltrane::ffi {

struct ScannerJsonRow {
    std::string symbol;
    std::string sector;
    double last = 0.0;
    double change_abs = 0.0;
    double change_pct = 0.0;
    double volume = 0.0;
    double atr_pct = 0.0;
    double rsi = 0.0;
    double gap_pct = 0.0;
    int64_t updated_ms = 0;  // Unix milliseconds

    static constexpr std::string_view kJsonName = "ScannerJsonRow";
    static constexpr auto jsonFields() {
        using R = ScannerJsonRow;
        return std::tuple{
            json::field("symbol", &R::symbol),
            json::field("sector", &R::sector),
            json::field("last", &R::last),
            json::field("change_abs", &R::change_abs),
            json::field("change_pct", &R::change_pct),
            json::field("volume", &R::volume),
            json::field("atr_pct", &R::atr_pct),
            json::field("rsi", &R::rsi),
            json::field("gap_pct", &R::gap_pct),
            json::field("updated_ms", &R::updated_ms),
        };
    }
};

struct ScannerJsonRoot {
    std::vector<ScannerJsonRow> scanner;  // null is an error, missing is empty

    static constexpr std::string_view kJsonName = "ScannerJsonRoot";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("scanner", &ScannerJsonRoot::scanner)};
    }
};

}  // namespace veltrane::ffi
