#include "ibkr_options/OptionChainPublisher.h"

#include "BrokerEvents.h"
#include "events/EventChannel.h"
#include "ibkr/IbkrEvents.h"
#include "ibkr_options/OptionsHelpers.h"
#include "veltrane/core/json/Reader.h"
#include "veltrane/core/json/Writer.h"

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

class PayloadWriter {
public:
    explicit PayloadWriter(std::string& out) : out_(out) {}

    void key(std::string_view name) {
        if (needComma_) out_ += ',';
        json::appendString(out_, name);
        out_ += ':';
        needComma_ = true;
    }
    void number(std::string_view name, double value) {
        key(name);
        out_ += std::isfinite(value) ? json::formatPlainDouble(value) : std::string("null");
    }
    void integer(std::string_view name, uint64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void integer(std::string_view name, int64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        json::appendString(out_, value);
    }
    void open(char bracket) {
        out_ += bracket;
        needComma_ = false;
    }
    void close(char bracket) {
        out_ += bracket;
        needComma_ = true;
    }
    void element() {
        if (needComma_) out_ += ',';
        needComma_ = false;
    }

private:
    std::string& out_;
    bool needComma_ = false;
};

const SnapshotRecord* recordFor(const SnapshotIndex& index, const std::optional<int64_t>& conid) {
    if (!conid) return nullptr;
    const auto it = index.find(*conid);
    return it == index.end() ? nullptr : &it->second;
}

// The ten members of one side, in the record's order; all 0 without a record.
void writeSide(PayloadWriter& w, std::string_view prefix, const SnapshotRecord* record) {
    static const SnapshotRecord kNone;
    const SnapshotRecord& r = record ? *record : kNone;
    std::string name(prefix);
    const auto member = [&](std::string_view suffix) -> std::string_view {
        name.resize(prefix.size());
        name += suffix;
        return name;
    };
    w.number(member("bid"), snapshot_number(r, kBid));
    w.number(member("ask"), snapshot_number(r, kAsk));
    w.number(member("last"), snapshot_number(r, kLast));
    w.integer(member("volume"), whole_number(snapshot_volume(r, kVolume)));
    w.integer(member("oi"), whole_number(snapshot_number(r, kOpenInterest)));
    w.number(member("iv"), percent_value(snapshot_number(r, kImpliedVol)));
    w.number(member("delta"), snapshot_number(r, kDelta));
    w.number(member("gamma"), snapshot_number(r, kGamma));
    w.number(member("theta"), snapshot_number(r, kTheta));
    w.number(member("vega"), snapshot_number(r, kVega));
}

}  // namespace

std::vector<int64_t> chain_contract_list(const ResolvedChain& chain) {
    std::vector<int64_t> conids;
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

    std::string out;
    out.reserve(512 + chain.strikes.size() * 420);
    PayloadWriter w(out);
    w.open('{');
    w.text("underlying", chain.underlying);
    w.number("underlying_price", underlying ? snapshot_number(*underlying, kLast) : 0.0);
    w.key("expiries");
    w.open('[');
    if (!chain.expiry.empty()) {
        w.element();
        json::appendString(out, chain.expiry);
    }
    w.close(']');
    w.integer("selected_expiry", int64_t{0});
    w.integer("last_updated_ms", lastUpdatedMs);
    w.text("data_state", "live");
    w.key("entries");
    w.open('[');
    for (const ResolvedStrike& row : chain.strikes) {
        w.element();
        w.open('{');
        w.number("strike", row.strike);
        writeSide(w, "call_", recordFor(index, row.call_conid));
        writeSide(w, "put_", recordFor(index, row.put_conid));
        w.close('}');
    }
    w.close(']');
    w.close('}');
    return out;
}

void publish_option_chain(const ibkr::RestClient& client, net::EventLoop& loop, const ResolvedChain& chain,
                          std::chrono::system_clock::time_point now) {
    const std::vector<uint16_t> fields(CHAIN_QUOTE_FIELDS.begin(), CHAIN_QUOTE_FIELDS.end());
    const auto answer = client.snapshot(loop, chain_contract_list(chain), fields);
    if (!answer) {
        emit_ibkr_options_error("snapshot failed: " + answer.error().display());
        return;
    }
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::string payload;
    try {
        payload = build_option_chain_payload(answer->text, chain, nowMs);
    } catch (const std::exception& e) {
        emit_ibkr_options_error(std::string("serialize chain failed: ") + e.what());
        return;
    }
    emitEvent("ibkr.option_chain", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

}  // namespace veltrane::ffi
