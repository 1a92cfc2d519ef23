/*
 * Answers mid prices from a mutex-guarded table keyed by upper-case symbol.
 */
#include "veltrane/core/state/QuoteTable.h"

#include <algorithm>

namespace veltrane::core {

namespace {

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    // Changes only a to z, whatever the locale; other bytes pass through.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper;
}

}  // namespace

std::optional<double> QuoteTable::midPrice(std::string_view symbol) const {
    // Upper-cased before the lock so the lock covers only the lookup.
    const std::string key = asciiUpper(symbol);
    const std::lock_guard lock(mutex_);
    const auto it = quotes_.find(key);
    if (it == quotes_.end()) return std::nullopt;
    // A bid of 100 and an ask of 101 give 100.5.
    return (it->second.bid + it->second.ask) * 0.5;
}

// The symbol is stored as given, so one not in upper case would never be found by midPrice; an
// existing quote is overwritten.
void QuoteTable::putForTesting(std::string upperSymbol, double bid, double ask) {
    const std::lock_guard lock(mutex_);
    quotes_[std::move(upperSymbol)] = Quote{bid, ask};
}

}  // namespace veltrane::core
