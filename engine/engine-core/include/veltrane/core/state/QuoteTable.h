// Bid and ask per upper-case symbol, behind the live tag price.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltrane::core {

class QuoteTable {
public:
    // (bid + ask) / 2 of the symbol's entry, matched after ASCII upper-casing;
    // a NaN in the entry passes through.
    std::optional<double> midPrice(std::string_view symbol) const;

    // No engine feed writes quotes yet; tests fill a table of their own.
    void putForTesting(std::string upperSymbol, double bid, double ask);

private:
    struct Quote {
        double bid = 0.0;
        double ask = 0.0;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Quote> quotes_;
};

}  // namespace veltrane::core
