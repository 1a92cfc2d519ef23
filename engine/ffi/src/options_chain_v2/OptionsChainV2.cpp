// veltrane_options_chain_v2_compute and the release shared with time and sales.
#include "veltrane/options_chain_v2.h"

#include "Guard.h"
#include "options_chain_v2/ChainMath.h"
#include "ComputeInput.h"
#include "options_chain_v2/OwnedTail.h"
#include "records/ChainJson.h"

#include <algorithm>
#include <span>
#include <utility>

namespace veltrane::ffi {

namespace {

constexpr std::string_view kOptionsChainV2Prefix = "options_chain_v2: ";

// Rows close each side with iv after last and open interest before volume.
OptionsChainV2Row toRow(const ChainJsonEntry& e) {
    // Designated initializers must follow the declaration order of OptionsChainV2Row, so
    // reordering its fields means reordering this list as well.
    return OptionsChainV2Row{
        .strike = e.strike,
        .call_bid = e.call_bid,
        .call_ask = e.call_ask,
        .call_last = e.call_last,
        .call_iv = e.call_iv,
        .call_delta = e.call_delta,
        .call_gamma = e.call_gamma,
        .call_theta = e.call_theta,
        .call_vega = e.call_vega,
        .call_oi = e.call_oi,
        .call_volume = e.call_volume,
        .put_bid = e.put_bid,
        .put_ask = e.put_ask,
        .put_last = e.put_last,
        .put_iv = e.put_iv,
        .put_delta = e.put_delta,
        .put_gamma = e.put_gamma,
        .put_theta = e.put_theta,
        .put_vega = e.put_vega,
        .put_oi = e.put_oi,
        .put_volume = e.put_volume,
    };
}

// Sorts the caller's entries in place and copies them into an engine array of the same length. The
// ascending order is what lets atmImpliedVol settle ties on the lower strike.
EngineArray<OptionsChainV2Row> rowsByStrike(std::vector<ChainJsonEntry>& entries) {
    // Stable: entries of equal strike keep the document's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChainJsonEntry& a, const ChainJsonEntry& b) { return a.strike < b.strike; });
    EngineArray<OptionsChainV2Row> rows(entries.size());
    std::transform(entries.begin(), entries.end(), rows.data(), toRow);
    return rows;
}

// Checks both texts, reads the document, builds the rows and label in engine memory, and only then
// allocates the record that takes them over. A failure leaves by exception, which the exported
// function's guard turns into a null result.
OptionsChainV2Result* computeOptionsChain(const char* symbol, const char* chainJson) {
    const std::string_view symbolText =
        requireText(kOptionsChainV2Prefix, symbol, "symbol");
    const std::string_view json =
        requireText(kOptionsChainV2Prefix, chainJson, "chain_json");
    ChainJsonRoot root = readDocument<ChainJsonRoot>(kOptionsChainV2Prefix, json);
    if (root.entries.empty()) fail(kInvalidArgument, "options_chain_v2: chain has zero strike entries");

    // An underlying named in the document wins over the `symbol` argument, which must still be a
    // valid text even when it goes unused. The label is only a view here, so it has to be copied
    // before `root` goes away.
    const std::string_view label = root.underlying ? std::string_view(*root.underlying) : symbolText;
    // The label ends up as a C string in the result, where a NUL inside it would cut the name
    // short.
    refuseInteriorNul(label, kOptionsChainV2Prefix);

    const std::size_t count = root.entries.size();
    auto rows = rowsByStrike(root.entries);
    // Has to run before the move below, which gives the row array away.
    const double atmIv = atmImpliedVol(std::span(rows.data(), count), root.underlying_price);
    // From here `result` is a raw pointer that no guard object owns, so a step added below that
    // can throw would leak the record and both arrays.
    auto* result = newTailedResult<OptionsChainV2Result>(std::move(rows), copyToEngine(label));
    // `underlying` and `rows` are second pointers to memory the tail owns; the release frees it
    // through the tail alone, so they must not be freed separately.
    result->underlying = result->engine_private.text_start;
    result->expiry_unix_s = selectedExpiryUnixSeconds(root.expiries, root.selected_expiry);
    result->underlying_price = root.underlying_price;
    result->atm_iv = atmIv;
    result->rows = static_cast<const OptionsChainV2Row*>(result->engine_private.array_start);
    result->row_count = count;
    result->last_updated_ms = root.last_updated_ms;
    return result;
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

OptionsChainV2Result* veltrane_options_chain_v2_compute(const char* symbol, const char* chain_json) {
    return ffi::guarded<OptionsChainV2Result*>(
        nullptr, [&] { return ffi::computeOptionsChain(symbol, chain_json); }, ffi::kOptionsChainV2Prefix);
}

// Also receives time-and-sales results: both kinds end with the same tail.
void veltrane_options_chain_v2_free(OptionsChainV2Result* result) { ffi::releaseTailedResult(result); }

}  // extern "C"
