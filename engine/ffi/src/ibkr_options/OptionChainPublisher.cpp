/*
 * Turns a held chain into one published event. All contracts and quote fields go out in a single
 * snapshot request, the answer is indexed by conid, and each strike becomes a row whose call and
 * put sides are looked up in that index. A contract the answer leaves out does not remove its row.
 * No state is kept between calls, and a failed request or payload ends in an options error instead
 * of the event.
 */
#include "ibkr_options/OptionChainPublisher.h"

#include "BrokerEvents.h"
#include "events/EventChannel.h"
#include "events/OptionChainPayload.h"
#include "ibkr/IbkrEvents.h"
#include "ibkr_options/OptionsHelpers.h"
#include "veltrane/core/json/Reader.h"

#include <cmath>
#include <exception>

namespace veltrane::ffi {

namespace {

constexpr uint16_t kLast = 31;
constexpr uint16_t kBid = 84;
constexpr uint16_t kAsk = 86;
constexpr uint16_t kVolume = 87;
constexpr uint16_t kImpliedVol = 7289;
constexpr uint16_t kDelta = 7291;
constexpr uint16_t kGamma = 7292;
constexpr uint16_t kTheta = 7293;
constexpr uint16_t kVega = 7294;
constexpr uint16_t kOpenInterest = 7311;

// Null both for a leg that never resolved and for a conid the answer lacks. The pointer leads into
// the index and must not outlive it.
const SnapshotRecord* recordFor(const SnapshotIndex& index, const std::optional<int64_t>& conid) {
    if (!conid) return nullptr;
    const auto it = index.find(*conid);
    return it == index.end() ? nullptr : &it->second;
}

// The ten members of one side; all 0 without a record.
OptionChainSide sideFrom(const SnapshotRecord* record) {
    static const SnapshotRecord kNone;
    const SnapshotRecord& r = record ? *record : kNone;
    OptionChainSide side;
    side.bid = snapshot_number(r, kBid);
    side.ask = snapshot_number(r, kAsk);
    side.last = snapshot_number(r, kLast);
    // Volume has its own reader because its text may end in K or M: "1.2K" gives 1200 here, where
    // snapshot_number would drop the letter and give 1.2.
    side.volume = whole_number(snapshot_volume(r, kVolume));
    side.oi = whole_number(snapshot_number(r, kOpenInterest));
    side.iv = percent_value(snapshot_number(r, kImpliedVol));
    side.delta = snapshot_number(r, kDelta);
    side.gamma = snapshot_number(r, kGamma);
    side.theta = snapshot_number(r, kTheta);
    side.vega = snapshot_number(r, kVega);
    return side;
}

OptionChainRow rowFor(const ResolvedStrike& strike, const SnapshotIndex& index) {
    return {strike.strike, sideFrom(recordFor(index, strike.call_conid)), sideFrom(recordFor(index, strike.put_conid))};
}

}  // namespace

std::vector<int64_t> chain_contract_list(const ResolvedChain& chain) {
    std::vector<int64_t> conids;
    // Two legs for each strike and one underlying, so 17 strikes need room for at most 35 conids.
    conids.reserve(chain.strikes.size() * 2 + 1);
    for (const ResolvedStrike& row : chain.strikes) {
        if (row.call_conid) conids.push_back(*row.call_conid);
        if (row.put_conid) conids.push_back(*row.put_conid);
    }
    conids.push_back(chain.underlying_conid);
    return conids;
}

std::string build_option_chain_payload(std::string_view snapshotAnswer, const ResolvedChain& chain,
                                       int64_t lastUpdatedMs) {
    const SnapshotIndex index = index_snapshot(snapshotAnswer);
    const SnapshotRecord* underlying = recordFor(index, chain.underlying_conid);

    OptionChainEvent event;
    event.underlying = chain.underlying;
    // A missing underlying gives a price of 0.0 and does not hold back the rows.
    event.underlying_price = underlying ? snapshot_number(*underlying, kLast) : 0.0;
    event.expiries = expiries_for(chain.expiry);
    event.last_updated_ms = lastUpdatedMs;
    event.entries.reserve(chain.strikes.size());
    for (const ResolvedStrike& strike : chain.strikes) event.entries.push_back(rowFor(strike, index));
    return write_option_chain_event(event);
}

void publish_option_chain(const ibkr::RestClient& client, net::EventLoop& loop, const ResolvedChain& chain,
                          std::chrono::system_clock::time_point now) {
    const std::vector<uint16_t> fields(CHAIN_QUOTE_FIELDS.begin(), CHAIN_QUOTE_FIELDS.end());
    const auto answer = client.snapshot(loop, chain_contract_list(chain), fields);
    if (!answer) {
        emit_ibkr_options_error("snapshot failed: " + answer.error().display());
        return;
    }
    // The caller took this time before the request went out, so the stamp marks the start of the
    // publication, not the arrival of the answer.
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::string payload;
    try {
        // The emit stays outside this try, so the "serialize chain failed" text covers the
        // building of the payload alone.
        payload = build_option_chain_payload(answer->text, chain, nowMs);
    } catch (const std::exception& e) {
        emit_ibkr_options_error(std::string("serialize chain failed: ") + e.what());
        return;
    }
    emitEvent("ibkr.option_chain", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

}  // namespace veltrane::ffi
