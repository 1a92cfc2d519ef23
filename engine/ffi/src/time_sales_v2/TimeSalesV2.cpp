// veltrane_time_sales_v2_compute; its results are released by
// veltrane_options_chain_v2_free through the shared owned tail.
#include "veltrane/time_sales_v2.h"

#include "Guard.h"
#include "ComputeInput.h"
#include "options_chain_v2/OwnedTail.h"
#include "records/TapeJson.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace veltrane::ffi {

namespace {

constexpr std::string_view kTimeSalesV2Prefix = "time_sales_v2: ";

constexpr std::array<std::string_view, 5> kBuyTexts{"B", "b", "buy", "BUY", "Buy"};
constexpr std::array<std::string_view, 5> kSellTexts{"S", "s", "sell", "SELL", "Sell"};

// Byte-for-byte: any other spelling, the empty text included, is neither side.
uint8_t sideOf(std::string_view text) {
    if (std::find(kBuyTexts.begin(), kBuyTexts.end(), text) != kBuyTexts.end()) return TIME_SALES_V2_BUY;
    if (std::find(kSellTexts.begin(), kSellTexts.end(), text) != kSellTexts.end()) return TIME_SALES_V2_SELL;
    return TIME_SALES_V2_NEITHER;
}

struct TapeSummary {
    double priceLow = std::numeric_limits<double>::infinity();
    double priceHigh = -std::numeric_limits<double>::infinity();
    double netDelta = 0.0;
    double totalSize = 0.0;

    void add(const TimeSalesV2Print& print) {
        const double size = print.size;
        if (print.side == TIME_SALES_V2_BUY) netDelta += size;
        if (print.side == TIME_SALES_V2_SELL) netDelta -= size;
        totalSize += size;
        if (print.price > 0.0) {
            priceLow = std::min(priceLow, print.price);
            priceHigh = std::max(priceHigh, print.price);
        }
    }
};

// A bound no positive price reached reads as 0.
double finiteOrZero(double bound) { return std::isinf(bound) ? 0.0 : bound; }

TimeSalesV2Result* computeTimeSales(const char* symbol, const char* tapeJson) {
    const std::string_view symbolText = requireText(kTimeSalesV2Prefix, symbol, "symbol");
    const std::string_view json = requireText(kTimeSalesV2Prefix, tapeJson, "tape_json");
    const TapeJsonRoot root = readDocument<TapeJsonRoot>(kTimeSalesV2Prefix, json);
    if (root.prints.empty()) fail(kInvalidArgument, "time_sales_v2: tape has zero prints");

    const std::size_t count = root.prints.size();
    EngineArray<TimeSalesV2Print> prints(count);
    TapeSummary summary;
    for (std::size_t i = 0; i < count; ++i) {
        const TapeJsonPrint& in = root.prints[i];
        prints[i] = TimeSalesV2Print{in.ts, in.p, in.s, sideOf(in.side)};
        summary.add(prints[i]);
    }

    // Only the document's symbol can hold a NUL (as an escape); the argument cannot.
    const std::string_view label = root.symbol ? std::string_view(*root.symbol) : symbolText;
    refuseInteriorNul(label, kTimeSalesV2Prefix);

    auto* result = newTailedResult<TimeSalesV2Result>(std::move(prints), copyToEngine(label));
    result->symbol = result->engine_private.text_start;
    result->prints = static_cast<const TimeSalesV2Print*>(result->engine_private.array_start);
    result->print_count = count;
    result->price_low = finiteOrZero(summary.priceLow);
    result->price_high = finiteOrZero(summary.priceHigh);
    result->net_delta = summary.netDelta;
    result->total_size = summary.totalSize;
    return result;
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

TimeSalesV2Result* veltrane_time_sales_v2_compute(const char* symbol, const char* tape_json) {
    return ffi::guarded<TimeSalesV2Result*>(
        nullptr, [&] { return ffi::computeTimeSales(symbol, tape_json); }, ffi::kTimeSalesV2Prefix);
}

}  // extern "C"
